// The suffix check of save paths, the FITS save over an existing file, the loader's
// budget for the pictures files declare, and names that are no regular file.
#include "fifounblocker.h"
#include "imagefiles.h"
#include "tifffixture.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

constexpr qint64 GB = qint64(1) << 30;

} // namespace

class TestImageFiles : public QObject
{
    Q_OBJECT

private slots:
    void imageFilter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("filter");
        const QString kept = QStringLiteral("*.png");
        QTest::newRow("jpg") << "/a/b.jpg" << true << kept;
        QTest::newRow("jpeg") << "/a/b.jpeg" << true << kept;
        QTest::newRow("tif") << "b.tif" << true << kept;
        QTest::newRow("tiff") << "b.tiff" << true << kept;
        QTest::newRow("png") << "b.x.png" << true << kept;
        QTest::newRow("fits") << "/a/b.fits" << false << "*.fits";
        QTest::newRow("capitals") << "/a/b.JPG" << false << "*.JPG";
        QTest::newRow("bmp") << "/a/b.bmp" << false << "*.bmp";
        QTest::newRow("trailing point") << "/a/b." << false << "*.";
        QTest::newRow("no point") << "/a/b" << false << kept;
        QTest::newRow("point first") << ".jpg" << false << kept;
        QTest::newRow("empty") << "" << false << kept;
    }
    void imageFilter()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QString filter = QStringLiteral("*.png");
        QCOMPARE(imageFilterForFile(path, &filter), accepted);
        QTEST(filter, "filter");
        QCOMPARE(imageFilterForFile(path, nullptr), accepted);
    }

    void pictureBudget_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<bool>("fits");
        // The largest mosaic the program saves, four frames of 5496 x 3672 each way, decoded
        // to 32 bits, with what an 8 GB machine has free.
        QTest::newRow("largest mosaic, 8 GB machine")
            << QSize(21984, 14688) << int(QImage::Format_RGB32) << qint64(21984) * 14688 * 4 << 5 * GB << true;
        QTest::newRow("largest mosaic, 2 GB free")
            << QSize(21984, 14688) << int(QImage::Format_RGB32) << qint64(21984) * 14688 * 4 << 2 * GB << false;
        QTest::newRow("20000 x 20000, 8 GB machine")
            << QSize(20000, 20000) << int(QImage::Format_RGB32) << qint64(20000) * 20000 * 4 << 5 * GB << true;
        QTest::newRow("65000 x 65000, 23 GB free")
            << QSize(65000, 65000) << int(QImage::Format_RGB32) << qint64(65000) * 65000 * 4 << 23 * GB << false;
        QTest::newRow("16-bit colour") << QSize(1000, 1000) << int(QImage::Format_RGBA64) << qint64(8000000)
                                       << qint64(16000000) << true;
        QTest::newRow("16-bit colour, one byte short") << QSize(1000, 1000) << int(QImage::Format_RGBA64)
                                                       << qint64(8000000) << qint64(15999999) << false;
        QTest::newRow("rows padded to 4 bytes")
            << QSize(5, 3) << int(QImage::Format_RGB888) << qint64(16 * 3) << qint64(96) << true;
        QTest::newRow("format not known: 8 bytes a pixel")
            << QSize(10, 10) << int(QImage::Format_Invalid) << qint64(800) << qint64(1599) << false;
        QTest::newRow("nothing free") << QSize(1, 1) << int(QImage::Format_RGB32) << qint64(4) << qint64(0)
                                      << false;
    }
    void pictureBudget()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        QFETCH(qint64, bytes);
        QFETCH(qint64, available);
        QFETCH(bool, fits);
        QCOMPARE(qint64(decodedImageBytes(size, QImage::Format(format))), bytes);
        QCOMPARE(decodedImageFits(bytes, available), fits);
    }

    // Files whose declared picture is too large are refused before anything is decoded,
    // the JPEG stream inside TIFF strips included; what fits opens.
    void loaderRefusesBeforeDecoding()
    {
        QTemporaryDir dir;
        const auto file = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        TiffFixture strips;
        strips.strips = {jpegDeclaring(20000, 20000)};
        TiffFixture small;
        small.strips = {jpegBytes(fixturePicture())};
        const QString jpeg = file("declared.jpg", jpegDeclaring(20000, 20000));
        const QString tiff = file("declared.tif", strips.build());
        const QString fine = file("fine.tif", small.build());
        const QString junk = file("junk.png", QByteArray(100, 'j'));
        ImageOpen outcome = ImageOpen::Opened;
        QVERIFY(loadImageFile(jpeg, &outcome, GB).isNull());
        QCOMPARE(outcome, ImageOpen::TooLarge);
        QVERIFY(loadImageFile(tiff, &outcome, GB).isNull());
        QCOMPARE(outcome, ImageOpen::TooLarge);
        bool tooLarge = false;
        QVERIFY(loadJpegTiff(tiff, &tooLarge, GB).isNull());
        QVERIFY(tooLarge);
        // The strips themselves must fit before they are read.
        QVERIFY(loadJpegTiff(fine, &tooLarge, 100).isNull());
        QVERIFY(tooLarge);
        QCOMPARE(loadImageFile(fine, &outcome, GB).size(), fixturePicture().size());
        QCOMPARE(outcome, ImageOpen::Opened);
        QVERIFY(loadImageFile(junk, &outcome, GB).isNull());
        QCOMPARE(outcome, ImageOpen::Unreadable);
    }

    void readersRefuseWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO nobody writes into") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("symlink loop") << "loop";
        QTest::newRow("link to /dev/zero") << "device";
    }

    // A name with an image suffix that is no regular file is refused as unreadable and
    // counts one page (as a save in its place asks), and nothing waits on it: a FIFO
    // nobody writes into is let go after a while by the test, which then fails.
    void readersRefuseWhatIsNoFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.jpg");
        std::unique_ptr<TestSupport::FifoUnblocker> fifo;
        if (kind == "fifo") {
            fifo = std::make_unique<TestSupport::FifoUnblocker>(path, std::chrono::seconds(2));
            QVERIFY(fifo->isValid());
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("picture.jpg"));
        } else if (kind == "loop") {
            QVERIFY(QFile::link(path, path));
        } else {
            QVERIFY(QFile::link("/dev/zero", path));
        }
        ImageOpen outcome = ImageOpen::Opened;
        QVERIFY(loadImageFile(path, &outcome, GB).isNull());
        QCOMPARE(outcome, ImageOpen::Unreadable);
        QCOMPARE(imageFilePages(path), 1);
        if (fifo)
            QVERIFY2(!fifo->unblocked(), "a reader waited for a writer");
    }

    // A FITS file saved over one the user keeps private stays private, and one saved
    // through a chain of links replaces the file at its end, the links staying links.
    void fitsSaveOverAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("private.fits");
        QVERIFY(writeFitsFile(path, fixturePicture(8, 6)));
        const auto mode = [](const QString& file) {
            struct stat info {};
            return stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        QVERIFY(chmod(QFile::encodeName(path).constData(), 0600) == 0);
        const mode_t mask = umask(022);
        const bool written = writeFitsFile(path, fixturePicture(20, 10));
        umask(mask);
        QVERIFY(written);
        QCOMPARE(mode(path), 0600);
        const qint64 size = QFileInfo(path).size();

        QVERIFY(QFile::link(path, dir.filePath("link.fits")));
        QVERIFY(QFile::link(dir.filePath("link.fits"), dir.filePath("link2.fits")));
        QVERIFY(writeFitsFile(dir.filePath("link2.fits"), fixturePicture(200, 100)));
        QVERIFY(QFileInfo(dir.filePath("link2.fits")).isSymLink());
        QVERIFY(QFileInfo(dir.filePath("link.fits")).isSymLink());
        QVERIFY(QFileInfo(path).size() > size);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
    }
};

QTEST_MAIN(TestImageFiles)
#include "tst_imagefiles.moc"
