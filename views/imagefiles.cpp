// Suffix check for save paths and the JPEG-in-TIFF fallback loader.
#include "imagefiles.h"

#include "tiffreader.h"

#include <QFile>

#include <climits>
#include <new>
#include <vector>

bool imageFilterForFile(const QString& path, QString* filter)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QString suffix = path.mid(dot + 1);
    static const char* const supported[] = {"jpg", "jpeg", "png", "tiff", "tif"};
    for (const char* s : supported) {
        if (suffix == QLatin1String(s))
            return true;
    }
    if (filter)
        *filter = QStringLiteral("*.") + suffix;
    return false;
}

QImage loadJpegTiff(const QString& path)
{
    TiffReaderPtr reader(tiffReaderOpen(QFile::encodeName(path).constData()));
    if (tiffReaderWasError(reader.get()))
        return {};
    if (tiffReaderCountFrames(reader.get()) == 0 || tiffReaderWasError(reader.get()))
        return {};
    const std::uint64_t size = tiffReaderRawSize(reader.get());
    if (size == 0 || size > std::uint64_t(INT_MAX))
        return {};
    std::vector<uchar> bytes;
    try {
        bytes.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!tiffReaderReadRaw(reader.get(), bytes.data()))
        return {};
    return QImage::fromData(bytes.data(), int(bytes.size()), "JPG");
}
