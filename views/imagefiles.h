// Small image-file helpers of the views: the check of a save path's suffix against the
// raster formats the save dialog offers, and the fallback loader for TIFF files whose
// strips hold a JPEG stream.
#pragma once

#include <QImage>
#include <QString>

// True when the path ends in ".jpg", ".jpeg", ".png", ".tiff" or ".tif" (lower case).
// For any other suffix the filter becomes "*." and that suffix and the result is false;
// a path without a suffix leaves the filter unchanged.
bool imageFilterForFile(const QString& path, QString* filter);

// The first image of a TIFF file whose strips, joined, form one JPEG stream; a null
// image when the file is no such TIFF or the stream does not decode.
QImage loadJpegTiff(const QString& path);
