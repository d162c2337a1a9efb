// The header every camera panel builds in initTitle: icon path and looked-up title kept on
// the panel (the dock bar reads them) and a navigation bar owned by the panel's owner.
#pragma once

#include "textdictionary.h"
#include "ztnavbar.h"
#include "ztpanel.h"

inline void makePanelHeader(ZtPanel* panel, const char* iconPath, const char* titleKey, QWidget* owner)
{
    panel->iconPath = QString::fromLatin1(iconPath);
    panel->title = lookupString(titleKey);
    panel->header = new ZtNavBar(ZtPanel::makeIcon(panel->iconPath), panel->title, owner);
}
