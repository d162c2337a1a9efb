// Suffix check for save paths, the FITS save, and the loaders of opened images.
#include "imagefiles.h"

#include "filereplacer.h"
#include "fitswriter.h"
#include "regularfile.h"
#include "textdictionary.h"
#include "textformat.h"
#include "tiffreader.h"
#include "ztmessagebox.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include <sys/stat.h>

// Reads pictures from files and writes them as FITS, keeping each load within the memory
// available. loadImageFile tries Qt's readers first and loadJpegTiff when they yield no image, and
// asks isFitsFile only to name the reason for a failure. Sizes that a file declares go through
// decodedImageBytes and decodedImageFits before the decode. Stamps taken before and after a read
// tell whether the picture still belongs to the file at that path.
bool imageFilterForFile(const QString& path, QString* filter)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // An index of 0 is refused as well, so a bare ".png" counts as a name without a suffix.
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

bool writeFitsFile(const QString& path, const QImage& image, FileTarget kind, QString* writtenPath)
{
    const QImage rgb =
        image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return false;
    // The file is made in memory and written into the temporary file, which stays locked
    // while it is written (the FITS writer would make a file of its own).
    FileReplacer file(path, kind);
    if (!file.open())
        return false;
    const auto write = [&](const unsigned char* bytes, std::size_t size) {
        // A device may take fewer bytes than asked or return -1, and both count as a failed write.
        return file.device()->write(reinterpret_cast<const char*>(bytes), qint64(size)) == qint64(size);
    };
    // Rows of a 24-bit image are padded to 4 bytes, as the writer takes them.
    if (!writeFitsThrough(write, rgb.width(), rgb.height(), rgb.constBits(), 3, 8) || !file.commit())
        return false;
    if (writtenPath)
        *writtenPath = file.target();
    return true;
}

std::int64_t decodedImageBytes(const QSize& size, QImage::Format format)
{
    if (size.isEmpty())
        return 0;
    const int depth = format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    // The width is widened to 64 bits before the product, so large sizes do not overflow. Three
    // pixels of 24 bits give (72 + 31) / 32 = 3 words, which is 12 bytes for 9 bytes of pixels.
    const std::int64_t rowBytes = (std::int64_t(size.width()) * depth + 31) / 32 * 4;
    return rowBytes * size.height();
}

bool decodedImageFits(std::int64_t bytes, std::int64_t available)
{
    // Halving the available amount avoids doubling bytes, which could overflow. With 1000
    // available, 500 passes and 501 does not.
    return bytes <= available / 2;
}

namespace {

bool isFitsFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("fits") || suffix == QLatin1String("fit") || suffix == QLatin1String("fts"))
        return true;
    QFile file(path);
    // The content is looked at only when the suffix did not decide, which finds FITS files under
    // other names.
    return file.open(QIODevice::ReadOnly) && file.read(10) == QByteArray("SIMPLE  = ");
}

} // namespace

int imageFilePages(const QString& path)
{
    if (isNoRegularFile(path))
        return 1;
    // The reader returns 0 when the format cannot count its images and -1 on an error, and both
    // become 1.
    return std::max(QImageReader(path).imageCount(), 1);
}

namespace {

std::function<void(const QString&)> imageReadHook;

FileStamp stampOf(const struct stat& st)
{
    FileStamp stamp;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    // Seconds and nanoseconds are joined in one number, so two writes within the same second can
    // still differ: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// Decodes the reader's image unless its declared size does not fit the memory available.
QImage readWithin(QImageReader& reader, std::int64_t available, ImageOpen& result)
{
    const QSize size = reader.size();
    // A reader that cannot tell the size beforehand gives an invalid one. Such an image is decoded
    // without the check.
    if (size.isValid() && !decodedImageFits(decodedImageBytes(size, reader.imageFormat()), available)) {
        result = ImageOpen::TooLarge;
        return QImage();
    }
    return reader.read();
}

} // namespace

void setImageReadHookForTesting(std::function<void(const QString& path)> hook)
{
    imageReadHook = std::move(hook);
}

QImage loadImageFile(const QString& path, ImageOpen* outcome, std::int64_t available, ImageFileSource* source)
{
    ImageOpen result = ImageOpen::Unreadable;
    QImage image;
    if (isNoRegularFile(path)) {
        if (outcome)
            *outcome = result;
        if (source)
            *source = ImageFileSource();
        return image;
    }
    FileStamp before;
    QByteArray jpegDigest;
    {
        // The file is opened once: another one renamed over its name meanwhile is not read.
        QFile file(path);
        struct stat st;
        // The stamp is taken from the open handle and not from the path, so it describes the very
        // file that is read below even if the name moves to another one.
        if (file.open(QIODevice::ReadOnly) && ::fstat(file.handle(), &st) == 0) {
            before = stampOf(st);
            // Finding the format may move the read position, so both branches go back to the start
            // before they decode.
            if (QImageReader::imageFormat(&file) == "jpeg" && file.seek(0)) {
                // Decoded from its bytes in memory, so that their digest tells whether a
                // later copy of the file holds this very picture.
                if (!decodedImageFits(file.size(), available)) {
                    result = ImageOpen::TooLarge;
                } else {
                    const QByteArray bytes = file.readAll();
                    QBuffer buffer;
                    buffer.setData(bytes);
                    // readAll has no failure result of its own. The error state is what separates
                    // a complete read from one that broke off, whose bytes must not be decoded or
                    // digested.
                    if (file.error() == QFileDevice::NoError && buffer.open(QIODevice::ReadOnly)) {
                        QImageReader reader(&buffer, "jpeg");
                        image = readWithin(reader, available, result);
                        if (!image.isNull())
                            jpegDigest = fileDigest(bytes);
                    }
                }
            } else if (file.seek(0)) {
                QImageReader reader(&file);
                image = readWithin(reader, available, result);
            }
        }
    }
    // The fallback opens the path anew and also runs when the block above could not open the file.
    // A picture already refused for its size is not tried again.
    if (image.isNull() && result != ImageOpen::TooLarge) {
        bool tooLarge = false;
        image = loadJpegTiff(path, &tooLarge, available);
        if (tooLarge)
            result = ImageOpen::TooLarge;
    }
    if (!image.isNull()) {
        result = ImageOpen::Opened;
        if (imageReadHook)
            imageReadHook(path);
    } else if (result == ImageOpen::Unreadable && isFitsFile(path)) {
        // Reached only while the result is still Unreadable, so a refusal for size is never
        // reported as Fits.
        result = ImageOpen::Fits;
    }
    if (outcome)
        *outcome = result;
    // The path is looked up again here, after the decode and the hook. A file renamed over it has
    // another inode and a rewritten one another size or time, so the stamps differ. The digest is
    // kept even then, because it describes the decoded bytes and not the path.
    if (source) {
        // A file that changed while it was read: its stamp stands for no picture.
        source->stamp = fileStamp(path) == before ? before : FileStamp();
        source->jpegDigest = jpegDigest;
    }
    return image;
}

QString imageOpenFailureText(const QString& path, ImageOpen outcome)
{
    const char* key = "ids_openunreadable";
    if (outcome == ImageOpen::TooLarge)
        key = "ids_openimagefail";
    else if (outcome == ImageOpen::Fits)
        key = "ids_openfitsfail";
    return formatMessage(lookupString(key), QDir::toNativeSeparators(path));
}

FileStamp fileStamp(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileStamp();
    return stampOf(st);
}

QImage loadJpegTiff(const QString& path, bool* tooLarge, std::int64_t available)
{
    if (tooLarge)
        *tooLarge = false;
    TiffReaderPtr reader(tiffReaderOpen(QFile::encodeName(path).constData()));
    if (tiffReaderWasError(reader.get()))
        return {};
    // Counting walks the whole directory chain and sets the error on a loop. This has to be
    // checked before tiffReaderReadRaw, which clears the error when it starts.
    if (tiffReaderCountFrames(reader.get()) == 0 || tiffReaderWasError(reader.get()))
        return {};
    const std::uint64_t size = tiffReaderRawSize(reader.get());
    // The upper limit keeps the cast to int below exact, as the byte array is given its length as
    // an int.
    if (size == 0 || size > std::uint64_t(INT_MAX))
        return {};
    if (!decodedImageFits(std::int64_t(size), available)) {
        if (tooLarge)
            *tooLarge = true;
        return {};
    }
    std::vector<char> bytes;
    try {
        bytes.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!tiffReaderReadRaw(reader.get(), bytes.data()))
        return {};
    // fromRawData does not copy, so bytes must outlive stored, stream and decoder. Being declared
    // first, it is destroyed last.
    QByteArray stored = QByteArray::fromRawData(bytes.data(), int(bytes.size()));
    QBuffer stream(&stored);
    QImageReader decoder(&stream, "JPG");
    // The strips passed their own check, but a small stream can declare a huge picture: 20000 by
    // 20000 at 32 bits needs 1.6 GB.
    const QSize declared = decoder.size();
    if (declared.isValid() &&
        !decodedImageFits(decodedImageBytes(declared, decoder.imageFormat()), available)) {
        if (tooLarge)
            *tooLarge = true;
        return {};
    }
    return decoder.read();
}
