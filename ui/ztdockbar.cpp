// The dock bar: panel actions, the pop-up that shows one panel, and its placement.
#include "ztdockbar.h"

#include "startup.h"
#include "ztpanel.h"

#include <QActionGroup>
#include <QVBoxLayout>

// Keeps two lists in step: the actions of an exclusive group and the panels they stand for, so an
// action's position finds its panel. Triggering an action moves that panel into one shared pop-up,
// which is then placed beside the bar. currentPanel records what is open, and hiding the bar,
// clearing the panels or triggering the same action again resets it to null.
ZtDockBar::ZtDockBar(QWidget* parent) : QToolBar(parent)
{
    panelGroup = new QActionGroup(this);
    panelGroup->setExclusive(true);
    connect(panelGroup, &QActionGroup::triggered, this, &ZtDockBar::onActionTriggered);

    setIconSize(QSize(dpiScaled(20), dpiScaled(20)));
    setFloatable(false);
    setMovable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    setOrientation(Qt::Vertical);

    QAction* show = addAction(QIcon(QStringLiteral(":/images/show.png")), QString());
    connect(show, &QAction::triggered, this, &ZtDockBar::onHide);
    addSeparator();
    anchor = addAction(QString());
    anchor->setVisible(false);

    popup = new QWidget(parent);
    popupLayout = new QVBoxLayout(popup);
    popupLayout->setSizeConstraint(QLayout::SetFixedSize);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popup->hide();

    setStyleSheet(QStringLiteral(";border-bottom: none;"));
}

QList<QAction*> ZtDockBar::panelActions() const
{
    return panelGroup->actions();
}

void ZtDockBar::addPanelAction(ZtPanel* panel)
{
    if (!panel)
        return;
    auto* action = new QAction(QIcon(panel->iconPath), panel->title, this);
    action->setCheckable(true);
    action->setChecked(false);
    panelGroup->addAction(action);
    panels.append(panel);
    insertAction(anchor, action);
}

void ZtDockBar::clearPanels()
{
    popup->hide();
    // actions() returns a copy of the list, so removing entries inside the loop is fine. The
    // panels are only forgotten, not deleted.
    for (QAction* action : panelGroup->actions()) {
        panelGroup->removeAction(action);
        removeAction(action);
        delete action;
    }
    panels.clear();
    currentPanel = nullptr;
}

void ZtDockBar::onActionTriggered(QAction* a)
{
    const int c = panelGroup->actions().indexOf(a);
    if (c < 0 || c >= panels.size())
        return;
    for (ZtPanel* panel : panels)
        panel->hide();
    // An exclusive group does not let a click uncheck its checked action, though the click still
    // triggers; closing therefore unchecks it in code.
    a->setChecked(false);
    popup->hide();

    ZtPanel* panel = panels.at(c);
    if (panel != currentPanel) {
        a->setChecked(true);
        popup->show();
        popupLayout->addWidget(panel);
        panel->show();
        placePopup(a);
        popup->raise();
        currentPanel = panel;
    } else {
        currentPanel = nullptr;
    }

    // The histogram panel asks the control panel to switch histogram delivery to match.
    if (panel->metaObject()->indexOfSignal("histPanelHideStatusChanged(int)") >= 0)
        QMetaObject::invokeMethod(panel, "histPanelHideStatusChanged", Qt::DirectConnection, Q_ARG(int, 9));
}

void ZtDockBar::placePopup(QAction* a)
{
    popup->adjustSize();
    const int top = actionGeometry(a).top();
    // Shifts the pop-up up when it would pass the bar's lower edge: with a bar 600 high, a pop-up
    // of 250 and an action at 400, 650 exceeds 600 and y becomes 350.
    const int y = top + popup->height() > height() ? height() - popup->height() : top;
    const QPoint inBar(width() + 2, y);
    QWidget* host = parentWidget();
    popup->move(host ? mapTo(host, inBar) : mapToGlobal(inBar));
}

void ZtDockBar::onHide()
{
    for (QAction* action : panelGroup->actions())
        action->setChecked(false);
    hide();
    // The pop-up is the main window's child, not the bar's: it would stay behind empty.
    popup->hide();
    currentPanel = nullptr;
    emit sideBarHidden(false);
}
