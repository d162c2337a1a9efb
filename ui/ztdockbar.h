// The narrow vertical bar that stands in for the hidden camera dock: one checkable action
// per camera panel; triggering one shows that panel alone in a pop-up beside the bar,
// triggering it again closes the pop-up. The top action brings the dock back.
#pragma once

#include <QToolBar>
#include <QVector>

class QActionGroup;
class QVBoxLayout;
class ZtPanel;

class ZtDockBar : public QToolBar
{
    Q_OBJECT
public:
    explicit ZtDockBar(QWidget* parent);

    void addPanelAction(ZtPanel* panel);
    void clearPanels();

    ZtPanel* shownPanel() const { return currentPanel; }
    QWidget* popupWidget() const { return popup; }
    QList<QAction*> panelActions() const;

signals:
    void sideBarHidden(bool bFolder);

public slots:
    void onHide();
    void onActionTriggered(QAction* a);

private:
    void placePopup(QAction* a);

    QAction* anchor = nullptr; // invisible, always last: panel actions go in front of it
    QWidget* popup = nullptr;
    ZtPanel* currentPanel = nullptr;
    QActionGroup* panelGroup = nullptr;
    QVBoxLayout* popupLayout = nullptr;
    QVector<ZtPanel*> panels;
};
