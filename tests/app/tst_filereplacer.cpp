// The write-beside-and-rename helper and the image writer on it, under the faults a user
// meets: a disk full at any byte, a small file system, a read-only folder, an annotation
// step that fails; and what a replaced file keeps (its permissions, the link to it); new
// files that never replace one that took their name; long names; what a killed save leaves.
#include "diskfaults.h"
#include "filereplacer.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QtTest>

#include <csignal>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FileTarget)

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
    void pixelsAloneCarryNoOldAnnotation_data();
    void pixelsAloneCarryNoOldAnnotation();
    void newFileKeepsOneThatTookItsName();
    void writersRacingForOneName();
    void nextFreeName_data();
    void nextFreeName();
    void longestNameSaves_data();
    void longestNameSaves();
    void killedSaveLeavesNothingForLong();
    void cleanupGoesByTheWritersLock_data();
    void cleanupGoesByTheWritersLock();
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
        QCOMPARE(writeImageFile(path, image, {}, FileTarget::Replace, nullptr, bytes), ImageFileWrite::Failed);
        QCOMPARE(fileBytes(path), original);
    }
    QCOMPARE(writeImageFile(path, image, [](const QString& file) { return appendNote(file, 10); },
                            FileTarget::Replace, nullptr, bytes),
             ImageFileWrite::Written);
    QCOMPARE(fileBytes(path), bytes + QByteArray(10, 'n'));
    QCOMPARE(writeImageFile(source, image, {}, FileTarget::Replace, nullptr, bytes), ImageFileWrite::Written);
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
    // 0 stores, 1 stores nothing on any file, 2 only on a one-pixel one, 3 spoils the file,
    // 4 finds the file removed by another program
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");
    QTest::newRow("stored") << 0 << int(ImageFileWrite::Written);
    QTest::newRow("format holds none") << 1 << int(ImageFileWrite::WrittenWithoutAnnotation);
    QTest::newRow("fails on this file only") << 2 << int(ImageFileWrite::Failed);
    QTest::newRow("spoils the file, holds none") << 3 << int(ImageFileWrite::WrittenWithoutAnnotation);
    QTest::newRow("temporary file removed meanwhile") << 4 << int(ImageFileWrite::Failed);
}

// An annotation step that cannot store its data on any image of the format leaves the
// pixels alone in the file; one that fails on this file only fails the write, and so does
// one that failed because the temporary file was gone (that says nothing of the format).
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
        case 4:
            QFile::remove(file);
            return false;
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

void TestFileReplacer::pixelsAloneCarryNoOldAnnotation_data()
{
    // -1 no annotation step, 0 one that stores, 1 one the format refuses on any file
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("cleaned"); // what the step for the pixels alone answers
    QTest::addColumn<int>("expected");
    QTest::newRow("no annotation, cleaned") << -1 << true << int(ImageFileWrite::Written);
    QTest::newRow("no annotation, not cleaned") << -1 << false << int(ImageFileWrite::Failed);
    QTest::newRow("format holds none, cleaned") << 1 << true << int(ImageFileWrite::WrittenWithoutAnnotation);
    QTest::newRow("format holds none, not cleaned") << 1 << false << int(ImageFileWrite::Failed);
    QTest::newRow("annotation stored") << 0 << false << int(ImageFileWrite::Written);
}

// Unchanged bytes whose metadata holds an older annotation (here a note after the end of
// the JPEG): a file that gets the pixels alone goes through the step that takes it out,
// and replaces the target only when the step says it holds none. A stored annotation
// replaces the old one itself.
void TestFileReplacer::pixelsAloneCarryNoOldAnnotation()
{
    QFETCH(int, step);
    QFETCH(bool, cleaned);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString source = dir.filePath("source.jpg");
    QVERIFY(pattern(QSize(64, 48)).save(source, "JPG", 80));
    const QByteArray jpeg = fileBytes(source);
    const QImage image(source);
    const QByteArray oldNote("old note");
    const QString path = dir.filePath("work.jpg");
    const QByteArray original = writeOriginal(path);
    const auto withoutOldNote = [&](const QString& file) {
        QFile f(file);
        return fileBytes(file).endsWith(oldNote) && f.resize(f.size() - oldNote.size());
    };
    const auto annotate = [&](const QString& file) {
        if (step != 0 || !withoutOldNote(file))
            return false;
        return appendNote(file, 10);
    };
    QStringList cleanedFiles;
    const auto unannotated = [&](const QString& file) {
        cleanedFiles << file;
        return withoutOldNote(file) && cleaned;
    };
    QCOMPARE(int(writeImageFile(path, image, step < 0 ? std::function<bool(const QString&)>() : annotate,
                                FileTarget::Replace, nullptr, jpeg + oldNote, nullptr, unannotated)),
             expected);
    QCOMPARE(cleanedFiles.size(), step == 0 ? 0 : 1);
    QVERIFY(!cleanedFiles.contains(path));
    if (expected == int(ImageFileWrite::Failed))
        QCOMPARE(fileBytes(path), original);
    else
        QCOMPARE(fileBytes(path), step == 0 ? jpeg + QByteArray(10, 'n') : jpeg);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"source.jpg", "work.jpg"}));
}

// Another program writes the chosen name while the new file is being written: its file
// stays, and the new one takes the next free name.
void TestFileReplacer::newFileKeepsOneThatTookItsName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("0001.png");
    const QImage image = pattern(QSize(30, 20));
    FileReplacer file(path, FileTarget::NewFile);
    QVERIFY(file.open());
    QVERIFY(QImageWriter(file.device(), "png").write(image));
    const QByteArray other = writeOriginal(path);
    QVERIFY(file.commit());
    QCOMPARE(file.target(), dir.filePath("0001(1).png"));
    QCOMPARE(fileBytes(path), other);
    QCOMPARE(QImage(file.target()), image.convertToFormat(QImage(file.target()).format()));

    QString written;
    QCOMPARE(writeImageFile(path, image, {}, FileTarget::NewFile, &written), ImageFileWrite::Written);
    QCOMPARE(written, dir.filePath("0001(2).png"));
    QCOMPARE(fileBytes(path), other);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"0001(1).png", "0001(2).png", "0001.png"}));
    // A file saved over on purpose is replaced, as before.
    QCOMPARE(writeImageFile(path, image), ImageFileWrite::Written);
    QCOMPARE(QImage(path).size(), image.size());
}

// Writers that chose the same free name at once (two instances, or a time-lapse series and
// another program) all keep their files.
void TestFileReplacer::writersRacingForOneName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("race.png");
    constexpr int writers = 4;
    constexpr int saves = 15;
    QVector<QStringList> names(writers);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            QImage image(8, 8, QImage::Format_RGB888);
            image.fill(QColor(40 * w, 0, 0));
            for (int i = 0; i < saves; ++i) {
                QString written;
                if (writeImageFile(path, image, {}, FileTarget::NewFile, &written) == ImageFileWrite::Written)
                    names[w] << written;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(folderEntries(dir.path()).size(), writers * saves);
    for (int w = 0; w < writers; ++w) {
        QCOMPARE(names[w].size(), saves);
        for (const QString& name : names[w])
            QCOMPARE(QImage(name).pixelColor(3, 3).red(), 40 * w);
    }
}

void TestFileReplacer::nextFreeName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("next");
    QTest::newRow("plain") << "/d/a.png" << "/d/a(1).png";
    QTest::newRow("counted") << "/d/a(2).png" << "/d/a(3).png";
    QTest::newRow("two dots") << "/d/a.b.tif" << "/d/a.b(1).tif";
    QTest::newRow("no suffix") << "/d/a" << "/d/a(1)";
    QTest::newRow("not a count") << "/d/a(x).png" << "/d/a(x)(1).png";
}
void TestFileReplacer::nextFreeName()
{
    QFETCH(QString, path);
    QFETCH(QString, next);
    QCOMPARE(FileReplacer::nextFreeName(path), next);
}

void TestFileReplacer::longestNameSaves_data()
{
    QTest::addColumn<FileTarget>("kind");
    QTest::newRow("replace") << FileTarget::Replace;
    QTest::newRow("new file") << FileTarget::NewFile;
}

// A name of 255 bytes, the most a Linux file system allows, saves and is replaced.
void TestFileReplacer::longestNameSaves()
{
    QFETCH(FileTarget, kind);
    QTemporaryDir dir;
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".png");
    const QString path = dir.filePath(name);
    const QImage image = pattern(QSize(12, 10));
    QCOMPARE(writeImageFile(path, image, {}, kind), ImageFileWrite::Written);
    QCOMPARE(QImage(path).size(), image.size());
    QCOMPARE(writeImageFile(path, pattern(QSize(14, 10)), {}, FileTarget::Replace), ImageFileWrite::Written);
    QCOMPARE(QImage(path).size(), QSize(14, 10));
    QCOMPARE(folderEntries(dir.path()), QStringList{name});
    QCOMPARE(writeImageFile(dir.filePath(name + QStringLiteral("x")), image), ImageFileWrite::Failed);
}

// A save killed half-way leaves its temporary file; the next save into that folder removes
// it, and keeps the temporary file of a save under way in another process.
void TestFileReplacer::killedSaveLeavesNothingForLong()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("work.png");
    const QByteArray original = writeOriginal(path);
    // Two children stop in the middle of a save: one is killed, one still runs.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            FileReplacer file(path);
            if (file.open() && file.device()->write(QByteArray(5000, 'x')) == 5000 && file.device()->flush()) {
                const char done = 1;
                if (::write(ready[1], &done, 1) == 1)
                    ::pause();
            }
            ::_exit(1);
        }
    }
    char done;
    for (int i = 0; i < 2; ++i)
        QCOMPARE(::read(ready[0], &done, 1), ssize_t(1));
    ::close(ready[0]);
    ::close(ready[1]);
    ::kill(children[0], SIGKILL);
    QCOMPARE(::waitpid(children[0], nullptr, 0), children[0]);
    QCOMPARE(folderEntries(dir.path()).size(), 3);

    QCOMPARE(writeImageFile(dir.filePath("next.png"), pattern(QSize(8, 8))), ImageFileWrite::Written);
    const QStringList left = folderEntries(dir.path());
    ::kill(children[1], SIGKILL);
    QCOMPARE(::waitpid(children[1], nullptr, 0), children[1]);
    QCOMPARE(left.size(), 3); // the running one's temporary file, next.png and work.png
    QVERIFY(left.contains("next.png") && left.contains("work.png"));
    QCOMPARE(fileBytes(path), original);
    QCOMPARE(writeImageFile(dir.filePath("last.png"), pattern(QSize(8, 8))), ImageFileWrite::Written);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"last.png", "next.png", "work.png"}));
}

void TestFileReplacer::cleanupGoesByTheWritersLock_data()
{
    // The process id in the temporary file's name: one no process here has (a writer in
    // another process namespace or on another computer), this process's, or the parent's.
    QTest::addColumn<QString>("pid");
    QTest::addColumn<bool>("writing"); // a writer holds it open, else it was left behind
    QTest::newRow("writing, a pid unknown here") << "elsewhere" << true;
    QTest::newRow("writing, this process's pid") << "own" << true;
    QTest::newRow("left behind, a pid unknown here") << "elsewhere" << false;
    QTest::newRow("left behind, a pid alive here") << "parent" << false;
    QTest::newRow("left behind, this process's pid") << "own" << false;
}

// The next save into a folder removes a temporary file only when nobody writes it,
// whatever process id its name carries: a writer's temporary file stays and its save
// completes; one left behind goes, also when a process of its pid runs here.
void TestFileReplacer::cleanupGoesByTheWritersLock()
{
    QFETCH(QString, pid);
    QFETCH(bool, writing);
    const qint64 id = pid == "own" ? qint64(::getpid()) : pid == "parent" ? qint64(::getppid()) : 0x7ffffffe;
    QVERIFY(pid != "elsewhere" || ::kill(pid_t(id), 0) != 0);
    QTemporaryDir dir;
    const QString path = dir.filePath("work.png");
    const QByteArray original = writeOriginal(path);
    const QByteArray written(5000, 'w');

    // Both writers' temporary files carry that pid, as two programs in two sandboxes may.
    FileReplacer::setProcessIdForTesting(id);
    const auto realPid = qScopeGuard([] { FileReplacer::setProcessIdForTesting(0); });
    std::unique_ptr<FileReplacer> writer;
    if (writing) {
        // A writer of its own, with the lock it takes, as another program's would be.
        writer = std::make_unique<FileReplacer>(path);
        QVERIFY(writer->open());
        QCOMPARE(writer->device()->write(written), qint64(written.size()));
        QVERIFY(writer->device()->flush());
    } else {
        QFile left(dir.filePath(QStringLiteral(".mirelva-%1-leftbhnd").arg(uint(id), 8, 16, QLatin1Char('0'))));
        QVERIFY(left.open(QIODevice::WriteOnly) && left.write(written) == written.size());
    }
    const QStringList before = folderEntries(dir.path());
    QCOMPARE(before.size(), 2);

    QCOMPARE(writeImageFile(dir.filePath("next.png"), pattern(QSize(8, 8))), ImageFileWrite::Written);
    const QStringList after = folderEntries(dir.path());
    if (!writing) {
        QCOMPARE(after, (QStringList{"next.png", "work.png"}));
        QCOMPARE(fileBytes(path), original);
        return;
    }
    QStringList kept = before + QStringList{"next.png"};
    kept.sort();
    QCOMPARE(after, kept);
    QVERIFY(writer->commit());
    QCOMPARE(fileBytes(path), written);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"next.png", "work.png"}));
}

MIRELVA_TEST_MAIN_WITH_MOUNTS(TestFileReplacer)
#include "tst_filereplacer.moc"
