// In-place conversions of a camera frame: 24-bit pixels, rows padded to a multiple of
// 4 bytes. They run on every live frame, so each is one pass over the buffer without
// allocation, and none touches the row padding.
#pragma once

#include <QtGlobal>

// Bytes per row of a 24-bit frame of the given width: 3 x width rounded up to 4.
qint64 frameStride(int width);

// Exchanges row i and row height - 1 - i for every i below height / 2.
void flipVertical(uchar* frame, int width, int height);
// In every row exchanges pixel j and pixel width - 1 - j for every j below width / 2.
void mirrorRows(uchar* frame, int width, int height);
// In every pixel exchanges the first and the third byte (BGR to RGB and back).
void swapRedBlue(uchar* frame, int width, int height);
// flipVertical then swapRedBlue, done two rows at a time while they are in the cache:
// a bottom-up BGR frame becomes top-down RGB in one pass over memory.
void flipVerticalSwapRedBlue(uchar* frame, int width, int height);
