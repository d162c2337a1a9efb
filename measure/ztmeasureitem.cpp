// The property editor items and their wrapper.
#include "ztmeasureitem.h"

#include "shapenames.h"
#include "textdictionary.h"
#include "texteditdialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// Builds the resource path from the bare name: "lock" becomes ":/images/lock.png". The names
// passed in must match the resource files exactly, as nothing here checks that the image was
// found.
QIcon resourceIcon(const char* name)
{
    return QIcon(QStringLiteral(":/images/") + QLatin1String(name) + QStringLiteral(".png"));
}

// The label flags that get an entry, highest first, with their texts.
struct LabelEntry {
    int flag;
    const char* key;
    // A second text key, or null for an entry with one text; setAvailableFlags joins the two with
    // " & ".
    const char* second;
};
// The order here is the order of the choices in the box. entryFlags and setAvailableFlags both
// walk this table, and an entry's place in it decides its index, so the two must go on using the
// same order.
const LabelEntry labelEntries[] = {
    {0x100, "ids_sheet5", "ids_width"}, {0x80, "ids_sheet3", nullptr}, {0x40, "ids_sheet9", nullptr},
    {0x20, "ids_angle", nullptr},       {0x10, "ids_position", nullptr}, {0x8, "ids_sheet5", nullptr},
    {0x4, "ids_labelaxis", nullptr},    {0x2, "ids_sheet4", nullptr},  {0x1, "ids_perimeter", nullptr},
};

QString numberText(double value)
{
    return value < 0.0 ? QStringLiteral("--") : QString::number(value, 'f', 2);
}

} // namespace

// ---- Buttons ----

CButtonItem::CButtonItem(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
    setStyleSheet(QStringLiteral("background-color:transparent"));
    // No icon is set here: a virtual call from this constructor would not reach the derived class.
    // The creator calls setButtonState once to show the first icon.
    connect(this, &QPushButton::clicked, this, &CButtonItem::onClicked);
}

void CButtonItem::onClicked()
{
    // The virtual call swaps the icon along with the state, and it comes before the signal so that
    // listeners read the new state. setButtonState itself emits nothing, so only clicks are
    // reported.
    setButtonState(!m_state);
    emit buttonStateDidChange();
}

void VisibleItem::setButtonState(const bool& state)
{
    m_state = state;
    setIcon(resourceIcon(state ? "visible" : "unvisible"));
}

void LockItem::setButtonState(const bool& state)
{
    m_state = state;
    setIcon(resourceIcon(state ? "lock" : "unlock"));
}

// ---- Label choice ----

LabelItem::LabelItem(QWidget* parent)
    : QComboBox(parent)
{
    addItem(QStringLiteral("None"));
    setCurrentIndex(0);
    // Connected after the first entry is in place, so filling the box reports no change.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LabelItem::onCurrentIndexChanged);
}

// Gives the available flags in the order of their entries in the box: element n belongs to index 2
// + n, after "None" and "All support". With 0x28 available the list is 0x20, 0x8, at indices 2 and
// 3.
QList<int> LabelItem::entryFlags() const
{
    QList<int> flags;
    for (const LabelEntry& entry : labelEntries) {
        if (m_available & entry.flag)
            flags.append(entry.flag);
    }
    return flags;
}

void LabelItem::setAvailableFlags(const int& flags)
{
    // A box that never got a nonzero set holds just "None". An unchanged set skips the rebuild.
    if (flags == 0 || flags == m_available)
        return;
    // Removing the selected entry moves the current index. Unblocked, that would run
    // onCurrentIndexChanged, overwrite m_shown and report a choice nobody made.
    const QSignalBlocker blocker(this);
    // Removes from the end and stops at "None", which stays at index 0.
    while (count() > 1)
        removeItem(count() - 1);
    addItem(QStringLiteral("All support"));
    m_available = flags;
    for (const LabelEntry& entry : labelEntries) {
        if (!(flags & entry.flag))
            continue;
        QString text = lookupString(entry.key);
        if (entry.second)
            text += QStringLiteral(" & ") + lookupString(entry.second);
        addItem(text);
    }
    // The entries changed under the stored shown flags: show them again, so that the box
    // and the value agree (a later equal value then has nothing to change).
    showShownFlags();
}

void LabelItem::setShownFlags(int flags)
{
    if (flags == m_shown)
        return;
    // Stored as given, even when no entry matches the value exactly; the box shows the nearest
    // choice and shownFlags still returns the full value.
    m_shown = flags;
    showShownFlags();
}

void LabelItem::showShownFlags()
{
    // Blocks the box's own change signal, which would lead back into onCurrentIndexChanged and
    // replace m_shown with the flag of the selected entry.
    const QSignalBlocker blocker(this);
    if (m_shown == 0) {
        setCurrentIndex(0);
    } else if (m_shown == m_available) {
        setCurrentIndex(1);
    } else {
        // Several flags that are not the full set show as the first entry among them. With 0x29
        // available and 0x9 shown, the entries are 0x20, 0x8, 0x1; the loop stops at n = 1 and
        // index 3 is selected, while m_shown stays 0x9.
        const QList<int> entries = entryFlags();
        int n = 0;
        while (n < entries.size() && !(m_shown & entries.at(n)))
            ++n;
        // Flags of no entry select none, so that choosing any entry, "None" too, is a change.
        setCurrentIndex(n < entries.size() ? 2 + n : -1);
    }
}

void LabelItem::onCurrentIndexChanged(int index)
{
    // Index -1, no selection, counts as "None".
    if (index <= 0) {
        m_shown = 0;
    } else if (index == 1) {
        m_shown = m_available;
    } else {
        // The reverse of showShownFlags: a choice replaces all shown flags with one. With 0x28
        // available, index 3 reads element 1, which is 0x8.
        const QList<int> entries = entryFlags();
        m_shown = index - 2 < entries.size() ? entries.at(index - 2) : 0;
    }
    emit labelStatesDidChange();
}

// ---- Line items ----

PenWidthItem::PenWidthItem(int width, QWidget* parent)
    : QSpinBox(parent)
{
    // The range comes first because the spin box limits every value to it: a width of 12 becomes
    // 8.
    setRange(0, 8);
    setValue(width);
    // Connected after the starting value is set, so construction sends no signal. A later setValue
    // that changes the number does send one.
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, &PenWidthItem::penWidthDidChange);
}

// The one list behind the swatches, the search in setColor and the lookup in penColor, so an index
// means the same colour in all three. Entry 0 is also the fallback of setColor.
const QStringList& PenColorItem::colorNames()
{
    static const QStringList names = {
        QStringLiteral("red"),       QStringLiteral("brown"),      QStringLiteral("darkred"),
        QStringLiteral("orangered"), QStringLiteral("pink"),       QStringLiteral("deeppink"),
        QStringLiteral("purple"),    QStringLiteral("indigo"),     QStringLiteral("yellow"),
        QStringLiteral("gold"),      QStringLiteral("darkgreen"),  QStringLiteral("forestgreen"),
        QStringLiteral("green"),     QStringLiteral("lime"),       QStringLiteral("darkblue"),
        QStringLiteral("blue"),      QStringLiteral("mediumblue"), QStringLiteral("lightblue"),
        QStringLiteral("gray"),      QStringLiteral("black"),      QStringLiteral("white")};
    return names;
}

PenColorItem::PenColorItem(const QColor& color, QWidget* parent)
    : QComboBox(parent)
{
    setIconSize(QSize(64, 16));
    // The entries carry a swatch and no text, so the index is the only link back to a colour name.
    for (const QString& name : colorNames()) {
        QPixmap swatch(64, 14);
        swatch.fill(QColor(name));
        addItem(QIcon(swatch), QString());
    }
    setColor(color);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PenColorItem::penColorDidChange);
}

void PenColorItem::setColor(const QColor& color)
{
    const QStringList& names = colorNames();
    for (int i = 0; i < names.size(); ++i) {
        const QColor named(names.at(i));
        // An invalid colour has red, green and blue of 0 and would match "black" without the
        // validity test. Alpha is not compared, so a translucent colour reads back opaque. Pure
        // green (0, 255, 0) matches "lime" at index 13, not "green", which is (0, 128, 0).
        if (color.isValid() && named.red() == color.red() && named.green() == color.green() &&
            named.blue() == color.blue()) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(0);
}

QColor PenColorItem::penColor() const
{
    const int index = currentIndex();
    // With nothing selected the result is an invalid colour.
    return index >= 0 && index < colorNames().size() ? QColor(colorNames().at(index)) : QColor();
}

PenStyleItem::PenStyleItem(int style, QWidget* parent)
    : QComboBox(parent)
{
    setIconSize(QSize(64, 16));
    // The position in this list is the style number that is read and written, 0 to 4, so the order
    // must not change.
    for (const char* name : {"line_solid", "line_dashed", "line_dotted", "line_dash_dot", "line_dash_dot_dot"})
        addItem(resourceIcon(name), QString());
    // A style outside 0 to 4 selects nothing and then reads back as -1.
    setCurrentIndex(style >= 0 && style < 5 ? style : -1);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PenStyleItem::penStyleDidChange);
}

// ---- Text, long text and number ----

InfoBaseItem::InfoBaseItem(int kind, QWidget* parent)
    : QLabel(parent)
    , m_kind(kind)
{
    setAlignment(Qt::AlignCenter);
    // The line edit lies in a layout on the label itself, so it covers the shown text while
    // editing and takes no room while hidden.
    m_edit = new QLineEdit(this);
    m_edit->hide();
    m_edit->setReadOnly(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    connect(m_edit, &QLineEdit::editingFinished, this, &InfoBaseItem::onEditingFinish);
}

// Hides QLabel's setText, which is not virtual: a call through QLabel changes the display but not
// m_text. A null text shows "--" unless the item is editable. The flag is read at this moment, so
// set editable before the text; an empty but non-null text shows as empty.
void InfoBaseItem::setText(const QString& text)
{
    m_text = text;
    QLabel::setText(!text.isNull() || editable ? text : QStringLiteral("--"));
}

void InfoBaseItem::setValue(double value)
{
    // The full value is kept and only the display is rounded. No signal is sent, so callers can
    // fill the item freely.
    m_number = value;
    QLabel::setText(numberText(value));
}

bool InfoBaseItem::isEditing() const
{
    // Asks for the edit's own hidden flag, because isVisible would also be false whenever a parent
    // is not on screen.
    return !m_edit->isHidden();
}

// Starts or ends an edit. The lock and editable flags are tested only at the start, so an edit
// already open can still finish after they change.
void InfoBaseItem::setEditing(bool editing)
{
    if (editing) {
        if (!editable || locked)
            return;
        if (m_kind == ColumnText) {
            // Long text never uses the line edit: the modal dialog runs the whole edit here, and
            // the signal goes out only for an accepted, different text.
            TextEditDialog dialog(QLabel::text(), this);
            if (dialog.exec() == QDialog::Accepted && dialog.text() != QLabel::text()) {
                setText(dialog.text());
                emit contentDidChange();
            }
            return;
        }
        m_edit->show();
        m_edit->setReadOnly(false);
        m_edit->setText(QLabel::text());
        m_edit->selectAll();
        // Focus is needed for the end of the edit too: editingFinished comes from Enter or from
        // losing the focus.
        m_edit->setFocus();
        return;
    }
    // Hiding the edit below can take its focus away and raise editingFinished again. That second
    // call ends here, so one edit is applied once.
    if (m_edit->isHidden())
        return;
    m_edit->hide();
    m_edit->setReadOnly(true);
    const QString entered = m_edit->text();
    // Compares with the shown text, not the stored value: a stored 12.3456 shows "12.35", and
    // leaving that untouched keeps 12.3456 instead of rounding it.
    if (entered == QLabel::text())
        return;
    if (m_kind == ColumnNumber) {
        bool ok = false;
        const double number = toHalfWidthText(entered).trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            setValue(number);
    } else {
        setText(entered);
    }
    emit contentDidChange();
}

void InfoBaseItem::onEditingFinish()
{
    setEditing(false);
}

// ---- Point ----

InfoPointItem::InfoPointItem(QWidget* parent)
    : QWidget(parent)
{
    m_open = new QLabel(QStringLiteral("("), this);
    m_open->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_comma = new QLabel(QStringLiteral(","), this);
    m_comma->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_close = new QLabel(QStringLiteral(")"), this);
    m_close->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_x = new InfoBaseItem(ColumnNumber, this);
    m_y = new InfoBaseItem(ColumnNumber, this);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->addWidget(m_open, 1);
    layout->addWidget(m_x, 4);
    layout->addWidget(m_comma, 0);
    layout->addWidget(m_y, 4);
    layout->addWidget(m_close, 1);
    connect(m_x, &InfoBaseItem::contentDidChange, this, &InfoPointItem::onBaseContentChanged);
    connect(m_y, &InfoBaseItem::contentDidChange, this, &InfoPointItem::onBaseContentChanged);
    setPoint(QPointF());
}

void InfoPointItem::setPoint(QPointF point)
{
    m_point = point;
    // The point (0, 0) stands for "no point": the x item alone stays visible and shows "--", by
    // way of the value -1.
    const bool absent = point.x() == 0.0 && point.y() == 0.0;
    for (QWidget* part : {static_cast<QWidget*>(m_open), static_cast<QWidget*>(m_comma),
                          static_cast<QWidget*>(m_y), static_cast<QWidget*>(m_close)})
        part->setVisible(!absent);
    if (absent) {
        m_x->setValue(-1.0);
        m_y->setValue(-1.0);
        return;
    }
    m_x->setValue(point.x());
    m_y->setValue(point.y());
}

void InfoPointItem::onBaseContentChanged()
{
    // Either half can report the edit, so the point is put together from both items' stored
    // values.
    const QPointF point(m_x->value(), m_y->value());
    // A typed (0, 0) would mean "no point", so it is neither stored nor reported.
    if (point.x() == 0.0 && point.y() == 0.0)
        return;
    // Stored before the signal so that listeners read the new point. The setValue calls inside
    // send no contentDidChange, so this does not loop.
    setPoint(point);
    emit pointChannged();
}

// ---- The wrapper ----

ZtMeasureItem::ZtMeasureItem(int kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
{
    // The kind fixes the inner widget for the item's whole life, and each widget's own change
    // signal is passed on as contentChanged. The listener gets no value and reads it through the
    // getter of the kind.
    switch (kind) {
    case ColumnVisible:
    case ColumnLock: {
        CButtonItem* button = kind == ColumnVisible ? static_cast<CButtonItem*>(new VisibleItem(this))
                                                    : static_cast<CButtonItem*>(new LockItem(this));
        // Gives the button its first icon: a shape starts as visible and unlocked.
        button->setButtonState(kind == ColumnVisible);
        connect(button, &CButtonItem::buttonStateDidChange, this, &ZtMeasureItem::contentChanged);
        m_inner = button;
        break;
    }
    case ColumnLabel: {
        auto* label = new LabelItem(this);
        connect(label, &LabelItem::labelStatesDidChange, this, &ZtMeasureItem::contentChanged);
        m_inner = label;
        break;
    }
    case ColumnLineWidth: {
        auto* width = new PenWidthItem(0, this);
        connect(width, &PenWidthItem::penWidthDidChange, this, &ZtMeasureItem::contentChanged);
        m_inner = width;
        break;
    }
    case ColumnLineColor: {
        auto* color = new PenColorItem(QColor(Qt::red), this);
        connect(color, &PenColorItem::penColorDidChange, this, &ZtMeasureItem::contentChanged);
        m_inner = color;
        break;
    }
    case ColumnLineStyle: {
        auto* style = new PenStyleItem(0, this);
        connect(style, &PenStyleItem::penStyleDidChange, this, &ZtMeasureItem::contentChanged);
        m_inner = style;
        break;
    }
    case ColumnPoint: {
        auto* point = new InfoPointItem(this);
        connect(point, &InfoPointItem::pointChannged, this, &ZtMeasureItem::contentChanged);
        m_inner = point;
        break;
    }
    default: {
        auto* base = new InfoBaseItem(kind, this);
        // Calls QLabel directly to start blank; InfoBaseItem's setText would show "--" for a null
        // text, as the item is not editable yet.
        base->QLabel::setText(QString());
        connect(base, &InfoBaseItem::contentDidChange, this, &ZtMeasureItem::contentChanged);
        m_inner = base;
        break;
    }
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_inner);
    setMinimumWidth(minimumItemWidth());
}

int ZtMeasureItem::minimumItemWidth() const
{
    switch (m_kind) {
    case ColumnVisible:
    case ColumnLock:
        return 60;
    case ColumnLabel:
    case ColumnLineWidth:
    case ColumnLineColor:
    case ColumnLineStyle:
        return 90;
    case ColumnPoint:
        return 140;
    default:
        return 100;
    }
}

void ZtMeasureItem::buttonState(bool& out) const
{
    if (auto* button = qobject_cast<CButtonItem*>(m_inner))
        out = button->buttonState();
}

void ZtMeasureItem::setButtonState(bool state)
{
    if (auto* button = qobject_cast<CButtonItem*>(m_inner))
        button->setButtonState(state);
}

void ZtMeasureItem::labelFlags(int& out) const
{
    if (auto* label = qobject_cast<LabelItem*>(m_inner))
        out = label->shownFlags();
}

void ZtMeasureItem::setLabelFlags(int flags)
{
    if (auto* label = qobject_cast<LabelItem*>(m_inner))
        label->setShownFlags(flags);
}

void ZtMeasureItem::setAvailableLabels(int flags)
{
    if (auto* label = qobject_cast<LabelItem*>(m_inner))
        label->setAvailableFlags(flags);
}

void ZtMeasureItem::penWidth(int& out) const
{
    if (auto* width = qobject_cast<PenWidthItem*>(m_inner))
        out = width->value();
}

void ZtMeasureItem::setPenWidth(const int& width)
{
    // A width that differs sends contentChanged just like a user's edit, and so do a new colour or
    // style. setLabelFlags, setButtonState and the text, number and point setters stay silent.
    if (auto* item = qobject_cast<PenWidthItem*>(m_inner))
        item->setValue(width);
}

void ZtMeasureItem::penColor(QColor& out) const
{
    if (auto* color = qobject_cast<PenColorItem*>(m_inner))
        out = color->penColor();
}

void ZtMeasureItem::setPenColor(const QColor& color)
{
    if (auto* item = qobject_cast<PenColorItem*>(m_inner))
        item->setColor(color);
}

void ZtMeasureItem::penStyle(int& out) const
{
    if (auto* style = qobject_cast<PenStyleItem*>(m_inner))
        out = style->currentIndex();
}

void ZtMeasureItem::setPenStyle(const int& style)
{
    if (auto* item = qobject_cast<PenStyleItem*>(m_inner))
        item->setCurrentIndex(style >= 0 && style < item->count() ? style : -1);
}

void ZtMeasureItem::text(QString& out) const
{
    auto* base = qobject_cast<InfoBaseItem*>(m_inner);
    // One widget class serves both texts and the number, so the cast alone does not tell them
    // apart and the kind is tested too.
    if (base && (m_kind == ColumnPlainText || m_kind == ColumnText))
        out = base->text();
}

void ZtMeasureItem::setText(const QString& text)
{
    auto* base = qobject_cast<InfoBaseItem*>(m_inner);
    if (base && (m_kind == ColumnPlainText || m_kind == ColumnText))
        base->setText(text);
}

void ZtMeasureItem::value(double& out) const
{
    auto* base = qobject_cast<InfoBaseItem*>(m_inner);
    if (base && m_kind == ColumnNumber)
        out = base->value();
}

void ZtMeasureItem::setValue(double value)
{
    auto* base = qobject_cast<InfoBaseItem*>(m_inner);
    if (base && m_kind == ColumnNumber)
        base->setValue(value);
}

void ZtMeasureItem::point(QPointF& out) const
{
    if (auto* point = qobject_cast<InfoPointItem*>(m_inner))
        out = point->point();
}

void ZtMeasureItem::setPoint(const QPointF& point)
{
    if (auto* item = qobject_cast<InfoPointItem*>(m_inner))
        item->setPoint(point);
}

void ZtMeasureItem::setEditable(bool editable)
{
    m_editable = editable;
    if (auto* base = qobject_cast<InfoBaseItem*>(m_inner)) {
        // Sets only the flag and does not redraw the text, so a null text already shown as "--"
        // stays so until setText runs again.
        base->editable = editable;
    } else if (auto* point = qobject_cast<InfoPointItem*>(m_inner)) {
        point->xItem()->editable = editable;
        point->yItem()->editable = editable;
    } else {
        applyWidgetEnabled();
    }
}

void ZtMeasureItem::setLocked(bool locked)
{
    m_locked = locked;
    if (auto* base = qobject_cast<InfoBaseItem*>(m_inner)) {
        base->locked = locked;
    } else if (auto* point = qobject_cast<InfoPointItem*>(m_inner)) {
        // Both halves get the flag, since each checks it for itself when its edit starts.
        point->xItem()->locked = locked;
        point->yItem()->locked = locked;
    } else {
        applyWidgetEnabled();
    }
}

void ZtMeasureItem::applyWidgetEnabled()
{
    // The buttons, the label choice and the line items take input while editable and,
    // all but the lock button (which unlocks), while not locked. Whichever of the two
    // setters runs last, the widget shows both.
    m_inner->setEnabled(m_editable && (m_kind == ColumnLock || !m_locked));
}

// Button, label and line items match neither cast and ignore the call, as their widgets handle
// input themselves. Whether an edit really opens is decided in setEditing. In a point item 140
// wide, x = 69 edits x and x = 70 edits y.
void ZtMeasureItem::beginEdit(int x)
{
    if (auto* base = qobject_cast<InfoBaseItem*>(m_inner)) {
        base->setEditing(true);
    } else if (auto* point = qobject_cast<InfoPointItem*>(m_inner)) {
        // An absent point has its y item hidden and shows only "--", so there is nothing to edit.
        if (point->point().isNull() && point->point().x() == 0.0)
            return;
        (x < width() / 2 ? point->xItem() : point->yItem())->setEditing(true);
    }
}
