// Process-wide values that start-up sets once and every widget reads: the screen DPI
// with the sizes scaled from it, the row counts of the language and zoom tables, and
// the placement of the main window.
#pragma once

class QWidget;
class QPoint;
class QSize;

extern int screenDpi;            // horizontal logical DPI of the screen
extern int toolIconSize;         // edge of the square tool-bar icons, scaled
extern int captureButtonHeight;  // height of the large capture buttons, scaled
extern int languageCount;        // rows of the language table
extern int zoomStepCount;        // steps of the view zoom table

// Sets screenDpi and rescales toolIconSize and captureButtonHeight from it.
void applyScreenDpi(int dpi);

// value * numerator / denominator rounded to nearest (halves away from zero);
// -1 when the denominator is 0 or the result does not fit an int.
int mulDiv(int value, int numerator, int denominator);

// A pixel size given at 96 DPI, scaled to the screen.
int dpiScaled(int pixels);

// Where a 1000 x 800 window is centred on a desktop of the given size.
QPoint centredWindowPosition(const QSize& desktop);
// Moves the window there on the primary desktop, then maximises it.
void placeMainWindow(QWidget* window);

// A file-size limit (ulimit -f) ends a process with SIGXFSZ by default: ignored, the write
// that would pass the limit fails instead and is handled like one on a full disk.
void ignoreFileSizeSignal();
