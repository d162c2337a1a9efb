// The status bar label.
#include "ztstatusbaritem.h"

// Text and visibility change together in setItemText, which the constructor also calls, so a label
// built with an empty text starts hidden.
ZtStatusBarItem::ZtStatusBarItem(QString text, QWidget* parent) : QLabel(parent)
{
    setContentsMargins(10, 0, 10, 0);
    setItemText(text);
}

void ZtStatusBarItem::setItemText(QString text)
{
    if (text.isEmpty()) {
        hide();
    } else {
        setText(text);
        show();
    }
    repaint();
}

void ZtStatusBarItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit itemDoubleClicked();
}
