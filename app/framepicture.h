// The picture a canvas paints: 32-bit pixels, which Qt scales several times faster than
// 24-bit ones. A live frame is written into it straight from the camera's 24-bit rows.
#pragma once

#include <QImage>

// Writes a frame of 24-bit RGB pixels (top row first, rows frameStride bytes apart) into
// a Format_RGB32 picture of the same size. Nothing is allocated while the picture's data
// is not shared.
void copyFrameToPicture(const uchar* frame, qint64 frameStride, QImage& picture);
// The same from a frame as the devices deliver it: 24-bit B, G, R, bottom row first.
void copyDeviceFrameToPicture(const uchar* frame, qint64 frameStride, QImage& picture);

// The picture of an image in any format: the image itself when Qt draws its format fast,
// otherwise a 32-bit copy.
QImage pictureOf(const QImage& image);
