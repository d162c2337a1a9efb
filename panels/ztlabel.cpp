// The clickable camera name, its keys and its accessibility interface.
#include "ztlabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>

#include <algorithm>

namespace {

// A camera name is a button to assistive technology: its text as name and a press action
// that opens the camera; the placeholder is plain text.
class ZtLabelAccessible : public QAccessibleWidget
{
public:
    // The accessible role is fixed here, when the interface is built. That holds because ZtLabel
    // sets its kind once, in its constructor, and has no setter for it.
    explicit ZtLabelAccessible(ZtLabel* label)
        : QAccessibleWidget(label, label->kind() != 0 ? QAccessible::Button : QAccessible::StaticText)
    {}

    QString text(QAccessible::Text t) const override
    {
        // A name set through setAccessibleName() wins. Without one the visible text is read at the
        // time of the query, so a changed label text needs no extra call here.
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? label()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The press action goes in front of the actions the base class offers, and the placeholder
        // gets none.
        if (label()->kind() != 0)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        // Actions other than press, such as setting the focus, are left to the base class.
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        // Opening a camera may show a message box: not from inside the client's call.
        QPointer<ZtLabel> target = label();
        // The zero timer runs the call from the event loop, by which time the label may be gone;
        // the QPointer is then null. activate() does its own test for the placeholder and for a
        // retired label.
        QTimer::singleShot(0, target, [target] {
            if (target)
                target->activate();
        });
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        // These keys must stay in step with keyPressEvent(), which is where they take effect.
        if (actionName == pressAction())
            return {QStringLiteral("Space"), QStringLiteral("Return")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    // The cast holds because the constructor accepts nothing but a ZtLabel.
    ZtLabel* label() const { return static_cast<ZtLabel*>(widget()); }
};

QAccessibleInterface* labelAccessible(const QString& className, QObject* object)
{
    // Qt offers the factory objects of other classes too. Null leaves those to the other factories
    // and to Qt's own interfaces.
    if (className == QLatin1String("ZtLabel") && object && object->isWidgetType())
        return new ZtLabelAccessible(static_cast<ZtLabel*>(object));
    return nullptr;
}

} // namespace

ZtLabel::ZtLabel(const QString& text, int kind, int row, QWidget* parent)
    : QLabel(parent), entryKind(kind), entryRow(row)
{
    // One factory serves the labels of the whole process, so the first label built installs it and
    // the later ones skip this.
    static bool factoryInstalled = false;
    if (!factoryInstalled) {
        QAccessible::installFactory(labelAccessible);
        factoryInstalled = true;
    }
    setText(text);
    // The placeholder keeps QLabel's default of no focus, so Tab passes over it.
    if (kind != 0)
        setFocusPolicy(Qt::StrongFocus);
}

void ZtLabel::retire()
{
    // A deleteLater() called inside a message box's own event loop can be carried out by that
    // loop, while activate() is still on the stack below it. During a click only the flag is set,
    // and activate() does the deletion afterwards.
    if (inClick)
        retired = true;
    else
        deleteLater();
}

void ZtLabel::activate()
{
    // A label retired during its click stays alive for a while; it must not report a row of a list
    // that has since been emptied.
    if (entryKind == 0 || retired)
        return;
    // Opening the camera may run a message box, during which a hot plug can empty the
    // list and retire this label: it must outlive this call.
    inClick = true;
    emit onCamClicked(entryRow);
    inClick = false;
    if (retired)
        deleteLater();
}

void ZtLabel::enterEvent(QEvent* event)
{
    if (entryKind != 0) {
        setStyleSheet(QStringLiteral("QLabel{color:rgb(0, 100, 255); text-decoration: underline}"));
        setCursor(Qt::PointingHandCursor);
    }
    QLabel::enterEvent(event);
}

void ZtLabel::leaveEvent(QEvent* event)
{
    if (entryKind != 0) {
        // Leaving sets a fixed dark grey instead of clearing the style sheet, so a name keeps this
        // colour from its first hover on.
        setStyleSheet(QStringLiteral("color:rgb(38, 38, 38);"));
        setCursor(Qt::ArrowCursor);
    }
    QLabel::leaveEvent(event);
}

void ZtLabel::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, so the event stays accepted and a press on the label does not
    // travel on to the parent widget.
    if (entryKind == 0 || event->button() != Qt::LeftButton)
        return;
    activate();
}

void ZtLabel::keyPressEvent(QKeyEvent* event)
{
    if (entryKind != 0 && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            activate();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (ZtLabel* next = neighbour(event->key() == Qt::Key_Down ? 1 : -1)) {
                // At either end of the list neighbour() gives null and the focus stays where it
                // is.
                next->setFocus(Qt::TabFocusReason);
                // The list sits in the scrolled camera dock, which follows Tab but not
                // a focus set here.
                for (QWidget* w = next->parentWidget(); w; w = w->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(w)) {
                        area->ensureWidgetVisible(next);
                        // Only the nearest enclosing scroll area is moved.
                        break;
                    }
            }
            // The arrow key counts as handled even when there was no neighbour, so the scroll area
            // does not receive it as a scroll command.
            return;
        default:
            break;
        }
    }
    QLabel::keyPressEvent(event);
}

ZtLabel* ZtLabel::neighbour(int step) const
{
    if (!parentWidget())
        return nullptr;
    QList<ZtLabel*> names;
    // isHidden() tells whether the label itself was hidden; names inside a parent that is not on
    // screen still count.
    for (ZtLabel* label : parentWidget()->findChildren<ZtLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->entryKind != 0 && !label->retired && !label->isHidden())
            names.append(label);
    // Children come in the order of the parent's child list, which need not be the order of the
    // rows.
    std::sort(names.begin(), names.end(),
              [](const ZtLabel* a, const ZtLabel* b) { return a->entryRow < b->entryRow; });
    const int self = names.indexOf(const_cast<ZtLabel*>(this));
    const int at = self + step;
    // With rows 0, 1 and 2, a step of 1 from row 1 gives row 2, and from row 2 it gives index 3
    // and so null. The test of self matters when this label was filtered out: self is then -1, and
    // a step of 1 would otherwise give the first name.
    return self >= 0 && at >= 0 && at < names.size() ? names.at(at) : nullptr;
}

void ZtLabel::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    // The focus frame is drawn in paintEvent(), so a change of focus needs a repaint.
    update();
}

void ZtLabel::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    update();
}

void ZtLabel::paintEvent(QPaintEvent* event)
{
    // The base class must finish first: it paints with its own painter on this widget, and the
    // frame belongs on top of the text.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
