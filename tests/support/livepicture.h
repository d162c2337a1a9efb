// What a fake host of a test reads from a live picture the camera hands it: a row as the
// frames hold it, 24-bit R, G, B.
#pragma once

#include <QByteArray>
#include <QImage>

namespace TestSupport {

inline QByteArray pictureRowRgb(const QImage& picture, int y)
{
    QByteArray row;
    if (picture.isNull() || y < 0 || y >= picture.height())
        return row;
    row.reserve(picture.width() * 3);
    const QRgb* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
        row.append(char(qRed(pixels[x])));
        row.append(char(qGreen(pixels[x])));
        row.append(char(qBlue(pixels[x])));
    }
    return row;
}

} // namespace TestSupport
