/*
 * Holds the single installed host as a plain pointer, null until set and not owned here.
 */
#include "ctrlpanelhost.h"

namespace {
CtrlPanelHost* installedHost = nullptr;
}

CtrlPanelHost::~CtrlPanelHost() = default;

CtrlPanelHost* ctrlPanelHost() { return installedHost; }

void setCtrlPanelHost(CtrlPanelHost* host) { installedHost = host; }
