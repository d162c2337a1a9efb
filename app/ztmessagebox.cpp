// The message box: layout, buttons by flag bits in a fixed order, and the result.
#include "ztmessagebox.h"

#include "appidentity.h"
#include "textdictionary.h"
#include "textformat.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Ties a button's flag bit to the key of its caption, which is looked up when the button is made.
struct ButtonKind {
    int flag;
    const char* textKey;
};

// Left to right, whatever order the caller names them in.
const ButtonKind buttonOrder[] = {
    {ZtMessageBox::Yes, "ids_yes"},
    {ZtMessageBox::No, "ids_no"},
    {ZtMessageBox::YesToAll, "IDD_PROMTSAVE.yes"},
    {ZtMessageBox::NoToAll, "IDD_PROMTSAVE.no"},
    {ZtMessageBox::Continue, "IDD_SFT.con"},
    {ZtMessageBox::Cancel, "ids_cancel"},
    {ZtMessageBox::Ok, "ids_ok"},
    {ZtMessageBox::Reselect, "IDD_SFT.res"},
};

} // namespace

QString plainMessage(const QString& text)
{
    // Text the label would not take as markup already shows as it is; any other shows as
    // one paragraph of escaped text that keeps its spaces and line breaks.
    if (!Qt::mightBeRichText(text))
        return text;
    // Markup folds runs of spaces and line breaks, hence pre-wrap. The paragraph tag makes the
    // label read the text as markup and so turn the escapes back into the characters.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// The template is tested before any value goes in. A plain one is filled first and then judged as
// a whole, so a file name that looks like markup gets the entire message escaped. In a markup
// template each string is escaped on its own, which leaves the template's tags working.
QString formatMessage(const QString& text, const QVariantList& values)
{
    if (!Qt::mightBeRichText(text))
        return plainMessage(formatText(text, values));
    QVariantList escaped;
    escaped.reserve(values.size());
    for (const QVariant& value : values) {
        // Other types pass unchanged, because %d and %.Nf must still find a number to convert.
        if (value.userType() == QMetaType::QString)
            escaped << QStringLiteral("<span style=\"white-space:pre-wrap\">") + value.toString().toHtmlEscaped() +
                           QStringLiteral("</span>");
        else
            escaped << value;
    }
    return formatText(text, escaped);
}

ZtMessageBox::ZtMessageBox(QWidget* parent, const QString& text, int buttons, int defaultButton)
    : QDialog(parent), defaultButton(defaultButton)
{
    setWindowTitle(QString::fromUtf8(productName()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);

    // The label tells markup from plain text; outside text came in escaped.
    auto* label = new QLabel(text);
    label->setMinimumWidth(320);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
    label->setContentsMargins(4, 0, 4, 4);
    label->setIndent(2);

    auto* messageRow = new QHBoxLayout;
    messageRow->addWidget(label);

    buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // The stretch comes before the buttons and pushes them to the right edge.
    buttonRow->addStretch(1);
    // Needs buttonRow, created just above, and defaultButton, which addButton compares with each
    // flag.
    addButtons(buttons);

    auto* separator = new QFrame;
    separator->setContentsMargins(4, 4, 4, 4);
    separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    auto* mainLayout = new QVBoxLayout;
    mainLayout->setContentsMargins(10, 10, 10, 8);
    mainLayout->setSpacing(4);
    mainLayout->addLayout(messageRow);
    mainLayout->addStretch(1);
    mainLayout->addWidget(separator);
    mainLayout->addLayout(buttonRow);
    setLayout(mainLayout);

    // Comes last, since the size hint must include the text and the buttons; a button added later
    // does not enlarge the box.
    setFixedSize(sizeHint());
}

namespace {
// One flag for all boxes, atomic so that it may be set and read on different threads.
std::atomic<bool> dismissingQuestions{false};
} // namespace

void ZtMessageBox::setQuestionsDismissed(bool dismissed)
{
    dismissingQuestions = dismissed;
}

bool ZtMessageBox::questionsDismissed()
{
    return dismissingQuestions;
}

int ZtMessageBox::execute()
{
    // Checked only on entry: a box already open stays until it is answered.
    if (questionsDismissed()) {
        result = Cancel;
        return result;
    }
    // Closing or Escape rejects the dialog and exec gives 0; Cancel then replaces whatever result
    // held. After a click exec is nonzero and result is the button's flag.
    if (exec() == 0)
        result = Cancel;
    return result;
}

void ZtMessageBox::addButton(int flag, const QString& text)
{
    auto* button = new ZtMessageButton;
    button->flag = flag;
    button->setMinimumWidth(80);
    // Push buttons in a dialog are auto-default unless told otherwise, so the others must be
    // switched off for Enter to reach the chosen one.
    button->setAutoDefault(flag == defaultButton);
    button->setText(text);
    connect(button, &QPushButton::clicked, this, &ZtMessageBox::messageBtnClicked);
    buttonRow->addWidget(button);
}

void ZtMessageBox::addButtons(int buttons)
{
    // The table sets the order and bits without an entry are ignored: 66 (64 + 2) gives Yes, then
    // Cancel.
    for (const ButtonKind& kind : buttonOrder) {
        if (buttons & kind.flag)
            addButton(kind.flag, lookupString(kind.textKey));
    }
}

void ZtMessageBox::messageBtnClicked()
{
    // All buttons share this slot, so the sender tells which was clicked. The flag is stored
    // before accept ends the exec that execute waits in.
    if (auto* button = qobject_cast<ZtMessageButton*>(sender()))
        result = button->flag;
    accept();
}
