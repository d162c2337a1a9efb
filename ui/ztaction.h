// A tool action that stands for one tool id. The variant form carries a drop-down menu of
// related tools (icons only); choosing one makes it the action's tool and fires the action
// as a click would.
#pragma once

#include <QAction>
#include <QIcon>
#include <QList>

class QMenu;

class ZtAction : public QAction
{
    Q_OBJECT
public:
    // icons: one per variant id, in the same order.
    ZtAction(int id, QList<int> variantIds, QList<QIcon> icons, QObject* parent);
    ZtAction(int id, QObject* parent);
    ~ZtAction() override;

    int id = 0;

public slots:
    void onTriggered(QAction* action);

private:
    QMenu* variantMenu = nullptr; // no parent (a menu needs a widget parent); deleted here
};
