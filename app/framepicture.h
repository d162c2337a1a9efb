// The picture a canvas paints: 32-bit pixels, which Qt scales several times faster than
// 24-bit ones. A live frame is written into it straight from the camera's 24-bit rows.
#pragma once

#include <QImage>

// Writes a frame of 24-bit RGB pixels (top row first, rows frameStride bytes apart) into
// a Format_RGB32 picture of the same size. Nothing is allocated while the picture's data
// is not shared. With `half` (Format_RGB32, half the width and height, rounded down) it
// also writes the half-size picture in the same pass: every other pixel of every other
// row, which a zoomed-out view draws from at half the memory traffic.
void copyFrameToPicture(const uchar* frame, qint64 frameStride, QImage& picture, QImage* half = nullptr);
// The same from a frame as the devices deliver it: 24-bit B, G, R, bottom row first.
void copyDeviceFrameToPicture(const uchar* frame, qint64 frameStride, QImage& picture,
                              QImage* half = nullptr);

// Where a frame's rows go: the pixels of a picture and of its half-size version (none when
// the half is missing or of another size). Made once on one thread (it takes the
// pictures' bits); then bands of rows can be written on several threads at once.
struct PictureTarget {
    uchar* bits = nullptr;
    qint64 stride = 0;
    int width = 0;
    int height = 0;
    uchar* halfBits = nullptr;
    qint64 halfStride = 0;
};
PictureTarget pictureTarget(QImage& picture, QImage* half);
// Picture rows firstRow..endRow - 1 (and the half-size rows they give) from a frame of
// either layout (deviceLayout: B, G, R, bottom row first).
void copyFrameRows(const uchar* frame, qint64 frameStride, bool deviceLayout, const PictureTarget& target,
                   int firstRow, int endRow);

// A live picture with its half-size version (null when it has none).
struct LivePicture {
    QImage picture;
    QImage half;
    bool isNull() const { return picture.isNull(); }
};

// The picture of an image in any format: the image itself when Qt draws its format fast,
// otherwise a 32-bit copy.
QImage pictureOf(const QImage& image);
