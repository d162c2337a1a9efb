// The screen's horizontal logical DPI, read the way the desktop reports it.
#pragma once

// Logical DPI of the primary screen; 96 when there is no screen.
int platformScreenDpi();
