// Small image-file helpers of the views: the check of a save path's suffix against the
// raster formats the save dialog offers, the FITS form of a save, the loader of opened
// images (which refuses a picture too large for the memory available) and its fallback
// for TIFF files whose strips hold a JPEG stream.
#pragma once

#include "filereplacer.h"
#include "systemmemory.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

// True when the path ends in ".jpg", ".jpeg", ".png", ".tiff" or ".tif" (lower case).
// For any other suffix the filter becomes "*." and that suffix and the result is false;
// a path without a suffix leaves the filter unchanged.
bool imageFilterForFile(const QString& path, QString* filter);

// Writes the image as an 8-bit RGB FITS file (converted to 24-bit RGB first) beside the
// path and renames it over the path once complete; false leaves the path as it was. A new
// file takes the next free name when the path was taken meanwhile; writtenPath gets it.
bool writeFitsFile(const QString& path, const QImage& image, FileTarget kind = FileTarget::Replace,
                   QString* writtenPath = nullptr);

// Bytes of a decoded picture of that size and pixel format, rows padded to 4 bytes; an
// unknown format counts 8 bytes a pixel. 0 for an empty size.
std::int64_t decodedImageBytes(const QSize& size, QImage::Format format);
// Whether a decoded picture of that many bytes may be made: at most half of the memory
// available.
bool decodedImageFits(std::int64_t bytes, std::int64_t available);

// One version of a file: its identity, size and modification time. A file that cannot
// be found has size -1.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp fileStamp(const QString& path);

// What was read of an opened image file: the file's stamp, taken before the read and
// kept only when the file was still the same once it had been decoded (size -1 when
// not), and, for a JPEG, the digest (fileDigest) of the very bytes that were decoded.
struct ImageFileSource {
    FileStamp stamp;
    QByteArray jpegDigest;
};

enum class ImageOpen { Opened, Unreadable, TooLarge, Fits };
// The image in the file (format from the content, then the JPEG-in-TIFF fallback). Its
// declared size is read first: a picture larger than decodedImageFits allows with the
// available memory is refused before anything is decoded. A file that opens as no image
// is Fits when its name ends in ".fits", ".fit" or ".fts" or its content starts as a FITS
// header does. Anything but a regular file (a FIFO, a device, a folder) is Unreadable
// and never opened.
// source, when given, gets what was read (see ImageFileSource). A JPEG is read into
// memory once and decoded from there.
QImage loadImageFile(const QString& path, ImageOpen* outcome = nullptr,
                     std::int64_t available = availableMemory(), ImageFileSource* source = nullptr);
// Runs after every image loadImageFile decoded, before its file is looked at again; for
// tests of files that change while they are opened. An empty function removes it.
void setImageReadHookForTesting(std::function<void(const QString& path)> hook);
// The one sentence that tells the user why the file did not open, naming it: a message
// box text, the name shown as it is.
QString imageOpenFailureText(const QString& path, ImageOpen outcome);

// How many images (pages) the file holds as its format's reader counts them; 1 when it
// cannot tell. Only the first one is opened and shown. Anything but a regular file counts
// 1 and is never opened, as in loadImageFile.
int imageFilePages(const QString& path);

// The first image of a TIFF file whose strips, joined, form one JPEG stream; a null
// image when the file is no such TIFF or the stream does not decode. The strips and the
// picture the stream declares must fit decodedImageFits with the available memory.
QImage loadJpegTiff(const QString& path, bool* tooLarge = nullptr,
                    std::int64_t available = availableMemory());
