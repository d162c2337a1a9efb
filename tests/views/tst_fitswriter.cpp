// The FITS writer: layout of the planes, sample types and axes read back through
// CFITSIO, literal file names, existing files, that failures leave no file, and that the
// file made in memory is the one made on disk.
#include "fitswriter.h"

#include <fitsio.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace {

// Writes images with writeFits() and reads them back through CFITSIO, so the writer is judged by
// an independent reader and not by its own code. makePixels() lays samples out as the writer takes
// them, interleaved with padded rows, and expectedPlanes() lays the same samples out as the file
// must hold them; roundTrip() compares the two. Files that pass are gathered in a list for the
// standard checker, which fills the list itself when run alone. The remaining tests cover names,
// refusals, the in-memory form and a write that breaks off.
struct FitsImage {
    int status = 0;
    int bitpix = 0;
    int naxis = 0;
    // Three places, matching the 3 passed to fits_get_img_param(); an axis the file lacks stays 0.
    long axes[3] = {0, 0, 0};
    QStringList keywords; // header keyword names in order
};

FitsImage readHeader(const QString& path)
{
    FitsImage image;
    fitsfile* f = nullptr;
    // The diskfile form takes the name literally. The usual open call would read brackets in a
    // name as CFITSIO's own syntax.
    fits_open_diskfile(&f, QFile::encodeName(path).constData(), READONLY, &image.status);
    if (!f)
        return image;
    fits_get_img_param(f, 3, &image.bitpix, &image.naxis, image.axes, &image.status);
    int count = 0;
    fits_get_hdrspace(f, &count, nullptr, &image.status);
    // Header records count from 1. The loop stops at the first error, which stays in status for
    // the caller to check.
    for (int i = 1; i <= count && image.status == 0; ++i) {
        char name[FLEN_KEYWORD], value[FLEN_VALUE];
        fits_read_keyn(f, i, name, value, nullptr, &image.status);
        image.keywords << QString::fromLatin1(name);
    }
    fits_close_file(f, &image.status);
    return image;
}

// All samples of the file, read as dataType into n elements of elementSize bytes.
QByteArray readSamples(const QString& path, int dataType, int elementSize, long long n)
{
    QByteArray out(int(n * elementSize), '\0');
    int status = 0;
    fitsfile* f = nullptr;
    fits_open_diskfile(&f, QFile::encodeName(path).constData(), READONLY, &status);
    if (!f)
        return QByteArray();
    // The first sample has number 1, not 0. CFITSIO converts to dataType and applies BZERO on the
    // way, so unsigned samples come back with their original values.
    fits_read_img(f, dataType, 1, n, nullptr, out.data(), nullptr, &status);
    fits_close_file(f, &status);
    // A failed read gives an empty array, which cannot equal the samples expected, so callers need
    // no check of their own.
    return status == 0 ? out : QByteArray();
}

QStringList entries(const QString& folder)
{
    // Hidden entries are listed too, so a leftover temporary file with a leading point would be
    // noticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Interleaved, row-padded pixels whose every sample is distinct: sample k of pixel
// (x, y) is built from the three indices.
template <typename T>
QByteArray makePixels(int width, int height, int channels, T (*sample)(int x, int y, int k))
{
    // Rounds each row up to a multiple of 4 bytes: three RGB pixels of 8 bits take 9 bytes and get
    // 12, four take 12 and get no filler.
    const int rowBytes = (width * channels * int(sizeof(T)) + 3) & ~3;
    QByteArray data(rowBytes * height, char(0xEE)); // filler bytes stand out
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k) {
                const T v = sample(x, y, k);
                std::memcpy(data.data() + y * rowBytes + (x * channels + k) * int(sizeof(T)), &v, sizeof(T));
            }
    return data;
}

// The planes the file must hold: channel 0 first, top row first.
template <typename T>
QByteArray expectedPlanes(int width, int height, int channels, T (*sample)(int x, int y, int k))
{
    QByteArray data;
    // The channel loop is outermost here and innermost in makePixels(); that difference is the
    // reordering the writer has to do. No filler is added.
    for (int k = 0; k < channels; ++k)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const T v = sample(x, y, k);
                data.append(reinterpret_cast<const char*>(&v), sizeof(T));
            }
    return data;
}

template <typename T> T patterned(int x, int y, int k)
{
    // Distinct as long as x and y stay below 10. In 8 bits the fourth channel wraps, 301 becoming
    // 45 and 312 becoming 56, which still meets no value of the other channels in a 2 x 2 picture.
    return T(x + 10 * y + 100 * k + 1);
}
template <> short patterned<short>(int x, int y, int k)
{
    return short(-1000 * k - 10 * y - x - 1); // negative samples survive
}
template <> double patterned<double>(int x, int y, int k)
{
    // Quarter steps along x give values that an integer conversion on the way would spoil: the
    // three pixels tested are -0.5, -0.25 and 0.
    return -0.5 + x * 0.25 + y * 1e10 + k * 1e-300;
}

} // namespace

class TestFitsWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Grows as tests pass, so the checker's test depends on those declared before it; Qt Test runs
    // the slots in order of declaration.
    QStringList written; // files of every sample type, for the standard checker

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Writes, then checks header, axes and every sample against the planes expected.
    template <typename T>
    void roundTrip(int bitpix, int dataType, int width, int height, int channels, int expectedBitpix)
    {
        // The name holds type and size because the writer refuses existing files: two calls with
        // the same four numbers would make the second one fail.
        const QString file = dir.filePath(
            QStringLiteral("rt_%1_%2x%3x%4.fits").arg(bitpix).arg(width).arg(height).arg(channels));
        const QByteArray pixels = makePixels<T>(width, height, channels, &patterned<T>);
        QVERIFY(writeFits(QFile::encodeName(file).constData(), width, height, pixels.constData(), channels,
                          bitpix));

        const FitsImage header = readHeader(file);
        QCOMPARE(header.status, 0);
        QCOMPARE(header.bitpix, expectedBitpix);
        // A single channel must give a plain two-axis image and not a third axis of length 1.
        QCOMPARE(header.naxis, channels == 1 ? 2 : 3);
        QCOMPARE(header.axes[0], long(width));
        QCOMPARE(header.axes[1], long(height));
        if (channels > 1)
            QCOMPARE(header.axes[2], long(channels));

        const long long n = (long long)width * height * channels;
        QCOMPARE(readSamples(file, dataType, sizeof(T), n),
                 expectedPlanes<T>(width, height, channels, &patterned<T>));
        // Reached just when all checks above passed, so the standard checker never sees a file
        // already known to be wrong.
        written << file;
    }

private slots:
    // A failure here makes Qt Test skip the remaining tests, which all could need the folder.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void sampleTypes()
    {
        roundTrip<quint8>(8, TBYTE, 3, 2, 3, 8); // RGB rows of 9 bytes, 12 apart
        roundTrip<quint8>(8, TBYTE, 4, 4, 3, 8); // rows without filler
        roundTrip<quint8>(8, TBYTE, 5, 3, 1, 8); // grey
        roundTrip<quint8>(8, TBYTE, 3, 3, 2, 8); // two channels
        roundTrip<quint8>(8, TBYTE, 2, 2, 4, 8); // RGBA
        roundTrip<quint8>(7, TBYTE, 3, 2, 3, 8); // unlisted value: 8-bit
        roundTrip<short>(16, TSHORT, 3, 3, 1, 16);
        roundTrip<quint16>(USHORT_IMG, TUSHORT, 3, 2, 3, 16);
        roundTrip<qint32>(32, TINT, 3, 2, 1, 32);
        roundTrip<quint32>(ULONG_IMG, TUINT, 3, 2, 1, 32);
        roundTrip<qint64>(64, TLONGLONG, 2, 2, 2, 64);
        roundTrip<float>(-32, TFLOAT, 3, 2, 3, -32);
        roundTrip<double>(-64, TDOUBLE, 3, 1, 1, -64);
    }

    void rgbPlaneOrder()
    {
        // 3 x 2 RGB: red, green and blue planes, top row first, no filler byte.
        const unsigned char pixels[24] = {
            1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE, // top row
            10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE, // bottom row
        };
        const QString file = path("order.fits");
        QVERIFY(writeFits(QFile::encodeName(file).constData(), 3, 2, pixels, 3, 8));
        const QByteArray planes = readSamples(file, TBYTE, 1, 18);
        // Each line is one plane: red takes the first byte of each pixel, 1, 4 and 7 from the top
        // row, then 10, 13 and 16 from the bottom row. An 0xEE among them would mean that row
        // filler was copied.
        QCOMPARE(planes, QByteArray("\x01\x04\x07\x0a\x0d\x10"
                                    "\x02\x05\x08\x0b\x0e\x11"
                                    "\x03\x06\x09\x0c\x0f\x12",
                                    18));
    }

    void unsigned16BitValues()
    {
        // 0, 32767, 32768 and 65535 come back unchanged, with exactly one BZERO card.
        const quint16 pixels[4] = {0, 32767, 32768, 65535};
        const QString file = path("grey16.fits");
        QVERIFY(writeFits(QFile::encodeName(file).constData(), 2, 2, pixels, 1, USHORT_IMG));
        const QByteArray back = readSamples(file, TUSHORT, 2, 4);
        // FITS has no unsigned 16-bit type, so values are stored less 32768: 0 as -32768 and 65535
        // as 32767. Two samples fill a row of 4 bytes, so the input has no filler and can be
        // compared directly.
        QCOMPARE(back, QByteArray(reinterpret_cast<const char*>(pixels), 8));
        const FitsImage header = readHeader(file);
        QCOMPARE(header.bitpix, 16);
        QCOMPARE(header.keywords.count(QStringLiteral("BZERO")), 1);
        QVERIFY(!header.keywords.contains(QStringLiteral("BSCALE")) ||
                header.keywords.count(QStringLiteral("BSCALE")) == 1);
        written << file;
    }

    // Every kind of file the tests above wrote passes the standard FITS checker, where it
    // is installed.
    void standardCheckerAcceptsEverySampleType()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("fitsverify"));
        if (tool.isEmpty())
            QSKIP("fitsverify is not installed: the files were not checked against the standard");
        if (written.isEmpty()) { // run on its own
            sampleTypes();
            unsigned16BitValues();
            // A failed check inside the two calls returns from them only, so the failure has to be
            // asked for here before going on.
            if (QTest::currentTestFailed())
                return;
        }
        // Guards against a loop over too few files: the 13 types and the grey file make 14 when
        // everything passed.
        QVERIFY(written.size() >= 10);
        for (const QString& file : qAsConst(written)) {
            QProcess p;
            p.start(tool, {QStringLiteral("-q"), file});
            QVERIFY(p.waitForFinished(30000));
            const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
            QVERIFY2(out.contains("verification OK"), qPrintable(file + QLatin1String(": ") + out));
            QCOMPARE(p.exitCode(), 0);
        }
    }

    void headerHoldsOnlyTheAxes()
    {
        // Apart from CFITSIO's own comment cards.
        const unsigned char pixels[16] = {};
        // A row of two RGB pixels is 6 bytes padded to 8, so two rows use the 16 bytes exactly.
        const QString file = path("plain.fits");
        QVERIFY(writeFits(QFile::encodeName(file).constData(), 2, 2, pixels, 3, 8));
        QStringList keywords = readHeader(file).keywords;
        keywords.removeAll(QStringLiteral("COMMENT"));
        // Compared as an ordered list, so an extra card, a missing one or a changed order fails.
        QCOMPARE(keywords,
                 QStringList({"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "NAXIS3", "EXTEND"}));
    }

    void literalNames_data()
    {
        // CFITSIO gives most of these names a meaning of its own: brackets and parentheses select
        // or copy, a leading bang overwrites, .gz compresses and a dash is standard output. The
        // writer must take each as an ordinary file name.
        QTest::addColumn<QString>("name");
        QTest::newRow("clash suffix") << "0001(1).fits";
        QTest::newRow("brackets") << "img[1].fits";
        QTest::newRow("leading bang") << "!bang.fits";
        QTest::newRow("compressed suffix") << "plain.fits.gz";
        QTest::newRow("dash") << "-";
        QTest::newRow("non-ASCII") << "Bild-äöü.fits";
    }
    void literalNames()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString file = folder.filePath(name);
        const unsigned char pixels[8] = {1, 2, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE};
        QVERIFY(writeFits(file.toUtf8().constData(), 2, 2, pixels, 1, 8));
        // The folder is new for each row, so this one entry proves both the exact name and that
        // nothing else was left beside it.
        QCOMPARE(entries(folder.path()), QStringList(name));
        QCOMPARE(readSamples(file, TBYTE, 1, 4), QByteArray("\x01\x02\x03\x04", 4));
    }

    void existingFileStays()
    {
        const QString file = path("exists.fits");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        // Closed first, so that the bytes are in the file before the writer meets it.
        f.close();
        const unsigned char pixels[8] = {};
        QVERIFY(!writeFits(QFile::encodeName(file).constData(), 2, 2, pixels, 1, 8));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    void failuresLeaveNoFile()
    {
        QTemporaryDir folder;
        const unsigned char pixels[12] = {};
        const QByteArray file = QFile::encodeName(folder.filePath("x.fits"));
        QVERIFY(
            !writeFits(QFile::encodeName(folder.filePath("missing/x.fits")).constData(), 2, 2, pixels, 1, 8));
        // From here each call breaks one argument and keeps the path valid where it can, so that a
        // file created before the arguments were checked would show up in the listing at the end.
        QVERIFY(!writeFits(file.constData(), 2, 2, nullptr, 3, 8));
        QVERIFY(!writeFits(file.constData(), 0, 2, pixels, 3, 8));
        QVERIFY(!writeFits(file.constData(), 2, -1, pixels, 3, 8));
        QVERIFY(!writeFits(file.constData(), 2, 2, pixels, 0, 8));
        QVERIFY(!writeFits(nullptr, 2, 2, pixels, 1, 8));
        QVERIFY(!writeFits("", 2, 2, pixels, 1, 8));
        QCOMPARE(entries(folder.path()), QStringList());
    }

    // The same image made in memory gives the disk file's bytes, also when the buffer had
    // to grow several times; a sink that fails fails the write.
    void memoryFormIsTheDiskFile_data()
    {
        QTest::addColumn<int>("bitpix");
        QTest::addColumn<int>("sampleSize");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("channels");
        // Sizes on both sides of FITS's 2880-byte blocks: this row has 18 bytes of samples, the
        // next one 301 * 411 * 3 = 371133.
        QTest::newRow("8-bit RGB, one block") << 8 << 1 << 3 << 2 << 3;
        QTest::newRow("8-bit RGB, buffer grown") << 8 << 1 << 301 << 411 << 3;
        QTest::newRow("16-bit grey") << 16 << 2 << 257 << 129 << 1;
        QTest::newRow("float RGB") << -32 << 4 << 33 << 17 << 3;
    }
    void memoryFormIsTheDiskFile()
    {
        QFETCH(int, bitpix);
        QFETCH(int, sampleSize);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, channels);
        // The same rounding to 4 bytes as in makePixels(): 257 grey pixels of 16 bits take 514
        // bytes and get 516.
        const int rowBytes = (width * channels * sampleSize + 3) / 4 * 4;
        QByteArray pixels(rowBytes * height, Qt::Uninitialized);
        for (int i = 0; i < pixels.size(); ++i)
            pixels[i] = char((i * 37 + i / 7) & 0x3f); // small values: valid floats too
        const QString file = path("memory.fits");
        // All rows use the same path and the writer refuses an existing file, so the previous
        // row's file has to go. On the first row there is none, and the failed removal does no
        // harm.
        QFile::remove(file);
        QVERIFY(writeFits(QFile::encodeName(file).constData(), width, height, pixels.constData(), channels, bitpix));
        QFile disk(file);
        QVERIFY(disk.open(QIODevice::ReadOnly));
        const QByteArray expected = disk.readAll();

        QByteArray made;
        int calls = 0;
        const auto collect = [&](const unsigned char* bytes, std::size_t size) {
            ++calls;
            made.append(reinterpret_cast<const char*>(bytes), int(size));
            return true;
        };
        QVERIFY(writeFitsThrough(collect, width, height, pixels.constData(), channels, bitpix));
        // The sink gets the finished file in one piece, so a caller need not join parts.
        QCOMPARE(calls, 1);
        QCOMPARE(made.size(), expected.size());
        // The size was compared before, which gives a readable message for the likelier
        // difference; a plain comparison avoids printing large arrays.
        QVERIFY(made == expected);
        // The arguments are the ones that just worked, so the sink's false is the sole reason for
        // this failure.
        QVERIFY(!writeFitsThrough([](const unsigned char*, std::size_t) { return false; }, width, height,
                                  pixels.constData(), channels, bitpix));
        QVERIFY(!writeFitsThrough(collect, width, height, nullptr, channels, bitpix));
    }

    void writeErrorRemovesPartialFile()
    {
        // A file-size limit makes the data writes fail after the file was created, as a
        // full disk would.
        QTemporaryDir folder;
        const QByteArray file = QFile::encodeName(folder.filePath("big.fits"));
        // Rows of 600 bytes need no filler, and the 120000 bytes of samples lie far above the
        // limit set below.
        std::vector<unsigned char> pixels(200 * 200 * 3);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write call return an error, so it must be set before the limit is.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered, because an ordinary process may raise that again. 6000
        // bytes hold the 2880-byte header and one block of data, so the failure comes midway.
        small.rlim_cur = 6000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // Kept in a variable and checked after the restoring calls: a failed QVERIFY returns at
        // once and would leave the limit in force for the rest of the run.
        const bool written = writeFits(file.constData(), 200, 200, pixels.data(), 3, 8);
        // Undone in reverse order, so that the signal is still ignored for as long as the small
        // limit holds.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!written);
        QCOMPARE(entries(folder.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFitsWriter)
#include "tst_fitswriter.moc"
