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
    setEnabled(false);
}

void ZtToolButton::setIconHidden(bool hide)
{
    setIcon(hide ? QIcon() : originalIcon);
}
