// The text dialog: a text box without wrapping and Cancel / OK.
#include "texteditdialog.h"

#include "dialogbuttons.h"
#include "textdictionary.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// Builds the dialog around one plain-text box, fills it with the given text and leaves the focus
// there; onAccept then decides between accepting and rejecting.
TextEditDialog::TextEditDialog(const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(lookupString("ids_text"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);
    auto* box = new QGroupBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    m_edit = new QTextEdit(box);
    m_edit->setMaximumHeight(80);
    m_edit->setMinimumWidth(120);
    m_edit->setLineWrapMode(QTextEdit::NoWrap);
    m_edit->setAcceptRichText(false);
    boxLayout->addWidget(m_edit);
    // Passes the focus on to the text box, so the setFocus call on the group box below lets the
    // user type at once.
    box->setFocusProxy(m_edit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    connect(addCancelOkRow(this, layout), &QPushButton::released, this, &TextEditDialog::onAccept);
    // Comes after the button row is added, so that the fixed size has room for it.
    setFixedSize(sizeHint());
    m_edit->setPlainText(text);
    box->setFocus();
}

QString TextEditDialog::text() const
{
    return m_edit->toPlainText();
}

// Nothing is trimmed: a single space counts as text, while an empty box closes the dialog as
// Cancel would.
void TextEditDialog::onAccept()
{
    if (m_edit->toPlainText().isEmpty())
        reject();
    else
        accept();
}
