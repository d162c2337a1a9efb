// The write-beside-and-rename helper and the image writer on it, under the faults a user
// meets: a disk full at any byte, a small file system, a read-only folder, an annotation
// step that fails; and what a replaced file keeps (its permissions, the link to it).
#include "diskfaults.h"
#include "filereplacer.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

QImage pattern(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    return image;
}

// An image file that stands for the user's work: its bytes must survive every fault.
QByteArray writeOriginal(const QString& path)
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkGreen);
    image.save(path);
    return fileBytes(path);
}

// The size the new file has when nothing goes wrong.
qint64 writtenSize(const QString& suffix, const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probe.") + suffix);
    return writeImageFile(path, image) == ImageFileWrite::Written ? QFileInfo(path).size() : -1;
}

// Appends bytes to the file, as an annotation step does.
bool appendNote(const QString& file, int bytes)
{
    QFile f(file);
    return f.open(QIODevice::Append) && f.write(QByteArray(bytes, 'n')) == bytes && f.flush();
}

} // namespace

class TestFileReplacer : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskAtAnyByte_data();
    void fullDiskAtAnyByte();
    void annotationOnFullDisk();
    void unchangedFileIsCopied();
    void smallFileSystem();
    void readOnlyFolder();
    void targetThatMayNotBeReplaced();
    void keepsPermissionsAndLinks();
    void keepsOwner();
    void annotationStep_data();
    void annotationStep();
};

void TestFileReplacer::fullDiskAtAnyByte_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("png") << "png";
    QTest::newRow("jpg") << "jpg";
    QTest::newRow("tif") << "tif";
    QTest::newRow("upper-case suffix") << "PNG";
}

// Whatever byte the disk fills at, the old file keeps every byte and nothing else is left.
void TestFileReplacer::fullDiskAtAnyByte()
{
    QFETCH(QString, suffix);
    const QImage image = pattern(QSize(64, 48));
    const qint64 size = writtenSize(suffix, image);
    QVERIFY(size > 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("work.") + suffix);
    const QByteArray original = writeOriginal(path);
    QVERIFY(!original.isEmpty());
    // Every byte of a small file, then every 97th of a larger one.
    for (qint64 limit = 0; limit < size; limit += limit < 600 ? 1 : 97) {
        ImageFileWrite result;
        {
            DiskFullAt full(limit);
            result = writeImageFile(path, image);
        }
        if (result != ImageFileWrite::Failed || fileBytes(path) != original ||
            folderEntries(dir.path()) != QStringList{QFileInfo(path).fileName()})
            QFAIL(qPrintable(QStringLiteral("disk full at byte %1 of %2").arg(limit).arg(size)));
    }
    QCOMPARE(writeImageFile(path, image), ImageFileWrite::Written);
    QCOMPARE(QImage(path).size(), image.size());
}

// A disk that fills while the annotation is added fails the write as a whole.
void TestFileReplacer::annotationOnFullDisk()
{
    const QImage image = pattern(QSize(64, 48));
    const qint64 size = writtenSize("png", image);
    QTemporaryDir dir;
    const QString path = dir.filePath("work.png");
    const QByteArray original = writeOriginal(path);
    for (qint64 limit = size; limit < size + 300; limit += 7) {
        DiskFullAt full(limit);
        QCOMPARE(writeImageFile(path, image, [](const QString& file) { return appendNote(file, 300); }),
                 ImageFileWrite::Failed);
        QCOMPARE(fileBytes(path), original);
        QCOMPARE(folderEntries(dir.path()), QStringList{"work.png"});
    }
}

// A file that holds the image as it is gives its bytes instead of a new encoding, also
// over itself; a disk that fills during the copy leaves the old file as it was.
void TestFileReplacer::unchangedFileIsCopied()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.jpg");
    QVERIFY(pattern(QSize(64, 48)).save(source, "JPG", 80));
    const QByteArray bytes = fileBytes(source);
    const QImage image(source);
    const QString path = dir.filePath("work.jpg");
    const QByteArray original = writeOriginal(path);
    for (qint64 limit = 0; limit < bytes.size(); limit += 61) {
        DiskFullAt full(limit);
        QCOMPARE(writeImageFile(path, image, {}, source), ImageFileWrite::Failed);
        QCOMPARE(fileBytes(path), original);
    }
    QCOMPARE(writeImageFile(path, image, [](const QString& file) { return appendNote(file, 10); }, source),
             ImageFileWrite::Written);
    QCOMPARE(fileBytes(path), bytes + QByteArray(10, 'n'));
    QCOMPARE(writeImageFile(source, image, {}, source), ImageFileWrite::Written);
    QCOMPARE(fileBytes(source), bytes);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"source.jpg", "work.jpg"}));
}

void TestFileReplacer::smallFileSystem()
{
    SmallFileSystem disk(64 * 1024);
    if (!disk.isValid())
        QSKIP(qPrintable(QStringLiteral("no tmpfs: ") + mountUnavailableReason()));
    const QString path = disk.path() + QStringLiteral("/work.png");
    const QByteArray original = writeOriginal(path);
    QVERIFY(!original.isEmpty());
    // Uncompressed, 400 x 300 pixels take 360 kB.
    const QImage large = pattern(QSize(400, 300));
    QCOMPARE(writeImageFile(path, large), ImageFileWrite::Failed);
    QCOMPARE(fileBytes(path), original);
    QCOMPARE(folderEntries(disk.path()), QStringList{"work.png"});

    const QImage small = pattern(QSize(50, 40));
    QCOMPARE(writeImageFile(path, small), ImageFileWrite::Written);
    QCOMPARE(QImage(path).size(), small.size());
    QCOMPARE(folderEntries(disk.path()), QStringList{"work.png"});
}

void TestFileReplacer::readOnlyFolder()
{
    QByteArray original;
    ReadOnlyFolder folder([&](const QString& path) { original = writeOriginal(path + "/work.jpg"); });
    if (!folder.isValid())
        QSKIP(qPrintable(QStringLiteral("no read-only folder: ") + mountUnavailableReason()));
    const QString path = folder.path() + QStringLiteral("/work.jpg");
    FileReplacer file(path);
    QVERIFY(!file.open());
    QVERIFY(!file.commit());
    QCOMPARE(writeImageFile(path, pattern(QSize(20, 20))), ImageFileWrite::Failed);
    QCOMPARE(writeImageFile(folder.path() + QStringLiteral("/new.png"), pattern(QSize(20, 20))),
             ImageFileWrite::Failed);
    QCOMPARE(fileBytes(path), original);
    QCOMPARE(folderEntries(folder.path()), QStringList{"work.jpg"});
}

void TestFileReplacer::targetThatMayNotBeReplaced()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder.png"));
    QCOMPARE(writeImageFile(dir.filePath("folder.png"), pattern(QSize(8, 8))), ImageFileWrite::Failed);
    QVERIFY(QFileInfo(dir.filePath("folder.png")).isDir());
    QCOMPARE(writeImageFile(dir.filePath("missing/x.png"), pattern(QSize(8, 8))), ImageFileWrite::Failed);
    QCOMPARE(writeImageFile(dir.filePath("x.unknown"), pattern(QSize(8, 8))), ImageFileWrite::Failed);
    QCOMPARE(folderEntries(dir.path()), QStringList{"folder.png"});
    if (geteuid() != 0) {
        // A file the user made read-only stays as it is; root may write it anyway.
        const QString locked = dir.filePath("locked.png");
        const QByteArray original = writeOriginal(locked);
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner));
        QCOMPARE(writeImageFile(locked, pattern(QSize(8, 8))), ImageFileWrite::Failed);
        QCOMPARE(fileBytes(locked), original);
    }
}

void TestFileReplacer::keepsPermissionsAndLinks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.png");
    writeOriginal(path);
    const QFileDevice::Permissions shared =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, shared));
    QCOMPARE(writeImageFile(path, pattern(QSize(10, 10))), ImageFileWrite::Written);
    QCOMPARE(QFile::permissions(path), shared);

    // A new file gets what the user's mask allows, not the temporary file's 0600.
    const mode_t mask = umask(022);
    QCOMPARE(writeImageFile(dir.filePath("new.png"), pattern(QSize(10, 10))), ImageFileWrite::Written);
    umask(mask);
    QVERIFY(QFile::permissions(dir.filePath("new.png")) & QFile::ReadOther);

    // Saving through a link replaces the file it names; the link stays a link.
    QVERIFY(QFile::link(path, dir.filePath("link.png")));
    QCOMPARE(writeImageFile(dir.filePath("link.png"), pattern(QSize(12, 9))), ImageFileWrite::Written);
    QVERIFY(QFileInfo(dir.filePath("link.png")).isSymLink());
    QCOMPARE(QImage(path).size(), QSize(12, 9));
    // Through a link to a link: the file at the end of the chain is replaced.
    QVERIFY(QFile::link(dir.filePath("link.png"), dir.filePath("link2.png")));
    QCOMPARE(writeImageFile(dir.filePath("link2.png"), pattern(QSize(14, 7))), ImageFileWrite::Written);
    QVERIFY(QFileInfo(dir.filePath("link2.png")).isSymLink());
    QVERIFY(QFileInfo(dir.filePath("link.png")).isSymLink());
    QCOMPARE(QImage(path).size(), QSize(14, 7));
    QCOMPARE(QFile::permissions(path), shared);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"link.png", "link2.png", "new.png", "shared.png"}));
}

// A file of another user that root saves over stays that user's, with its group and
// permissions; an ordinary user cannot give a file away, so this is root's case.
void TestFileReplacer::keepsOwner()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("theirs.png");
    writeOriginal(path);
    const QByteArray name = QFile::encodeName(path);
    // Root in a user namespace of the test's own has no other user either.
    if (geteuid() != 0 || chown(name.constData(), 65534, 65534) != 0)
        QSKIP("only root may save over a file of another user");
    QVERIFY(chmod(name.constData(), 0664) == 0);
    QCOMPARE(writeImageFile(path, pattern(QSize(10, 10))), ImageFileWrite::Written);
    struct stat info;
    QVERIFY(stat(name.constData(), &info) == 0);
    QCOMPARE(int(info.st_uid), 65534);
    QCOMPARE(int(info.st_gid), 65534);
    QCOMPARE(int(info.st_mode & 07777), 0664);
    QCOMPARE(QImage(path).size(), QSize(10, 10));
}

void TestFileReplacer::annotationStep_data()
{
    // 0 stores, 1 stores nothing on any file, 2 only on a one-pixel one, 3 spoils the file
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");
    QTest::newRow("stored") << 0 << int(ImageFileWrite::Written);
    QTest::newRow("format holds none") << 1 << int(ImageFileWrite::WrittenWithoutAnnotation);
    QTest::newRow("fails on this file only") << 2 << int(ImageFileWrite::Failed);
    QTest::newRow("spoils the file, holds none") << 3 << int(ImageFileWrite::WrittenWithoutAnnotation);
}

// An annotation step that cannot store its data on any image of the format leaves the
// pixels alone in the file; one that fails on this file only fails the write.
void TestFileReplacer::annotationStep()
{
    QFETCH(int, step);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("work.png");
    const QByteArray original = writeOriginal(path);
    const QImage image = pattern(QSize(30, 20));
    QStringList seen;
    const auto annotate = [&](const QString& file) {
        seen << file;
        if (QFileInfo(file).absolutePath() != dir.path() || QImageReader(file).size().isEmpty())
            return false;
        switch (step) {
        case 0:
            return appendNote(file, 10);
        case 2:
            return QImageReader(file).size() == QSize(1, 1);
        case 3: {
            QFile f(file);
            f.resize(5);
            return false;
        }
        default:
            return false;
        }
    };
    QCOMPARE(int(writeImageFile(path, image, annotate)), expected);
    QVERIFY(!seen.isEmpty());
    QVERIFY(!seen.contains(path));
    if (expected == int(ImageFileWrite::Failed)) {
        QCOMPARE(fileBytes(path), original);
    } else {
        QCOMPARE(QImage(path).size(), image.size());
        QCOMPARE(fileBytes(path).endsWith("nnnnnnnnnn"), step == 0);
    }
    QCOMPARE(folderEntries(dir.path()), QStringList{"work.png"});
}

MIRELVA_TEST_MAIN_WITH_MOUNTS(TestFileReplacer)
#include "tst_filereplacer.moc"
