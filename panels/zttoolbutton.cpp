// The title button of a panel header.
#include "zttoolbutton.h"

#include <QToolBar>

ZtToolButton::ZtToolButton(QIcon icon, QString text, QToolBar* parent)
    : QToolButton(parent), originalIcon(icon)
{
    // 300 plain pixels: the panel's own maximum width limits it on any screen.
    setFixedWidth(300);
    setIcon(icon);
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    // The title works (a click folds the panel), so it says it is enabled; it takes no
    // focus and leaves the mouse to the header, which handles every click on it alike.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZtToolButton::setIconHidden(bool hide)
{
    setIcon(hide ? QIcon() : originalIcon);
}
