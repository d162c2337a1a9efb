// The modifier keys held now, as the key handlers of the main window and of the result
// table record them: bit 0 Ctrl, bit 1 Shift. Read by table clicks and by the measurement
// manager's Ctrl-click. GUI thread only.
#pragma once

enum KeyModifierBit { KeyModifierCtrl = 0x1, KeyModifierShift = 0x2 };

extern unsigned int keyModifierFlags;
void setKeyModifierFlags(unsigned int flags);
