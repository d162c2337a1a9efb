// The title button of a panel header: icon and text side by side, never taking the focus
// and letting mouse events through to the header; the header can drop the icon while the
// panel sits folded beside the dock bar and give it back later.
#pragma once

#include <QIcon>
#include <QToolButton>

class QToolBar;

class ZtToolButton : public QToolButton
{
    Q_OBJECT
public:
    ZtToolButton(QIcon icon, QString text, QToolBar* parent);

    // true shows no icon, false the icon given at construction.
    void setIconHidden(bool hide);

private:
    QIcon originalIcon;
};
