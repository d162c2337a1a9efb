// Tool actions with and without a menu of variants.
#include "ztaction.h"

#include "iconproxystyle.h"

#include <QActionGroup>
#include <QMenu>

ZtAction::ZtAction(int id, QList<int> variantIds, QList<QIcon> icons, QObject* parent)
    : QAction(parent), id(id)
{
    variantMenu = new QMenu;
    auto* style = new IconProxyStyle;
    // setStyle does not take ownership of a style, so the menu is made its parent and frees it
    // when the destructor deletes the menu.
    style->setParent(variantMenu);
    variantMenu->setStyle(style);

    auto* group = new QActionGroup(this);
    for (int i = 0; i < variantIds.size(); ++i) {
        auto* variant = new ZtAction(variantIds.at(i), group);
        variant->setCheckable(true);
        // value() gives an empty icon when the list is shorter than the ids, where at() would
        // fail.
        variant->setIcon(icons.value(i));
        variant->setChecked(variantIds.at(i) == id);
        group->addAction(variant);
    }
    variantMenu->addActions(group->actions());
    connect(group, &QActionGroup::triggered, this, &ZtAction::onTriggered);
    setMenu(variantMenu);
}

ZtAction::ZtAction(int id, QObject* parent) : QAction(parent), id(id) {}

ZtAction::~ZtAction()
{
    delete variantMenu;
}

void ZtAction::onTriggered(QAction* action)
{
    if (auto* chosen = qobject_cast<ZtAction*>(action))
        id = chosen->id;
    setChecked(true);
    // Emitted directly because trigger() would flip a checkable action off again. The new id is
    // already in place, so slots can read it.
    emit triggered(false);
}
