// The naming rules with a fixed clock: every naming and sub-folder rule, the extensions,
// clashes, the counter shared by images and videos, numbers past 9999, and folders that
// cannot be made.
#include "savenamer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The digits are chosen to show the formats: month 06, minute 05 and second 09 prove the zero
// padding, and hour 13 proves the 24-hour clock.
const QDateTime fixedTime(QDate(2025, 6, 24), QTime(13, 5, 9));

// Makes an empty file, or empties one already there; the destructor closes it. It fails where the
// parent folder is missing, so callers check the result.
bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

class TestSaveNamer : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so what one test leaves is there for the next. Only
    // file.txt is ever put in it; tests that depend on which files or folders exist use a
    // QTemporaryDir of their own.
    QTemporaryDir dir;
    SaveNamer namer;

private slots:
    // Qt Test runs this before every test function and every data row, so counter, records and
    // clock never carry over.
    void init()
    {
        QVERIFY(dir.isValid());
        namer = SaveNamer();
        namer.setClock([] { return fixedTime; });
    }

    void defaults()
    {
        const SaveSettings s;
        QCOMPARE(s.path, QString());
        QCOMPARE(s.subPath, 0);
        QCOMPARE(s.prefix, QString());
        QCOMPARE(s.rules, 4);
        QCOMPARE(s.type, 0);
        QCOMPARE(SaveNamer().counter(), 0);
    }

    void rules_data()
    {
        QTest::addColumn<int>("subPath");
        QTest::addColumn<int>("rules");
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected"); // below the base folder
        QTest::newRow("stamp yyMMddHHmmss") << 0 << 0 << false << 0 << "/p_250624130509.jpg";
        QTest::newRow("stamp yyyyMMddHHmmss") << 0 << 1 << false << 1 << "/p_20250624130509.png";
        QTest::newRow("stamp yy-MM-dd-HH-mm-ss") << 0 << 2 << false << 2 << "/p_25-06-24-13-05-09.tif";
        QTest::newRow("stamp yyyy-MM-dd-HH-mm-ss") << 0 << 3 << false << 3 << "/p_2025-06-24-13-05-09.fits";
        QTest::newRow("sequence number") << 0 << 4 << false << 0 << "/p_0001.jpg";
        // A rule outside 0 to 4 adds neither stamp nor number, and the counter stays at 0.
        QTest::newRow("stored rule 7: prefix alone") << 0 << 7 << false << 0 << "/p_.jpg";
        QTest::newRow("stored rule -1: prefix alone") << 0 << -1 << false << 0 << "/p_.jpg";
        QTest::newRow("day folder") << 1 << 0 << false << 0 << "/250624/p_250624130509.jpg";
        QTest::newRow("nested year month day") << 2 << 4 << false << 1 << "/25/06/24/p_0001.png";
        // An unknown sub-folder rule means no sub-folder: the file goes straight into the base
        // folder.
        QTest::newRow("stored sub-folder rule 5") << 5 << 4 << false << 0 << "/p_0001.jpg";
        // Image types outside 0 to 3 fall back to jpg.
        QTest::newRow("stored image type 9") << 0 << 4 << false << 9 << "/p_0001.jpg";
        QTest::newRow("stored image type -1") << 0 << 4 << false << -1 << "/p_0001.jpg";
        QTest::newRow("video mp4") << 1 << 3 << true << 0 << "/250624/p_2025-06-24-13-05-09.mp4";
        QTest::newRow("video ser") << 2 << 4 << true << 1 << "/25/06/24/p_0001.ser";
        // For videos an unknown type ends up as ser, not as type 0's mp4, so the fallback differs
        // from that of images.
        QTest::newRow("video type -1") << 0 << 4 << true << -1 << "/p_0001.ser";
    }
    void rules()
    {
        QFETCH(int, subPath);
        QFETCH(int, rules);
        QFETCH(bool, video);
        QFETCH(int, type);
        QFETCH(QString, expected);
        // A new folder for each row: a day folder left by an earlier row would otherwise satisfy
        // the check that this call made it.
        QTemporaryDir base;
        namer.record(video) = SaveSettings{base.path(), subPath, "p_", rules, type};
        const QString name = namer.generateFileName(video);
        QCOMPARE(name, base.path() + expected);
        QVERIFY(QFileInfo(name).dir().exists());
        QVERIFY(!QFileInfo::exists(name)); // the name is made, not the file
        // Only rule 4 uses up a number; stamped names and bare prefixes leave the counter alone.
        QCOMPARE(namer.counter(), rules == 4 ? 1 : 0);
    }

    void counterSharedByImagesAndVideos()
    {
        namer.record(false) = SaveSettings{dir.path(), 0, "img_", 4, 1};
        namer.record(true) = SaveSettings{dir.path(), 0, "vid_", 4, 0};
        QCOMPARE(namer.generateFileName(false), dir.filePath("img_0001.png"));
        QCOMPARE(namer.generateFileName(false), dir.filePath("img_0002.png"));
        QCOMPARE(namer.generateFileName(true), dir.filePath("vid_0003.mp4"));
        QCOMPARE(namer.generateFileName(false), dir.filePath("img_0004.png"));
        QCOMPARE(namer.counter(), 4);
    }

    void numbersPastFourDigits()
    {
        namer.record(false) = SaveSettings{dir.path(), 0, "n", 4, 0};
        // The counter holds the last number used, so 9998 makes the next name 9999. Four digits
        // are a minimum width: 10000 is neither cut nor wrapped.
        namer.setCounter(9998);
        QCOMPARE(namer.generateFileName(false), dir.filePath("n9999.jpg"));
        QCOMPARE(namer.generateFileName(false), dir.filePath("n10000.jpg"));
        QCOMPARE(namer.generateFileName(false), dir.filePath("n10001.jpg"));
    }

    void clashesGetANumber()
    {
        // Two saves within one second: the second gets (1), the third (2).
        QTemporaryDir base;
        namer.record(false) = SaveSettings{base.path(), 0, QString(), 0, 0};
        const QString first = namer.generateFileName(false);
        QCOMPARE(first, base.filePath("250624130509.jpg"));
        QVERIFY(touch(first));
        // The suffix depends on what is on the disk, not on names handed out before, so each name
        // must be touched before the next call can clash with it.
        const QString second = namer.generateFileName(false);
        QCOMPARE(second, base.filePath("250624130509(1).jpg"));
        QVERIFY(touch(second));
        QCOMPARE(namer.generateFileName(false), base.filePath("250624130509(2).jpg"));
        // A folder of that name counts as taken too.
        QVERIFY(QDir(base.path()).mkdir("250624130509(2).jpg"));
        QCOMPARE(namer.generateFileName(false), base.filePath("250624130509(3).jpg"));
    }

    void restartMeetsEarlierFiles()
    {
        // No counter is stored: after a restart 0001 exists, so the first name is 0001(1).
        QTemporaryDir base;
        QVERIFY(touch(base.filePath("0001.png")));
        namer.record(false) = SaveSettings{base.path(), 0, QString(), 4, 1};
        QCOMPARE(namer.generateFileName(false), base.filePath("0001(1).png"));
        // The clash still used up number 1, so the next name is 0002 and not 0001(2).
        QCOMPARE(namer.generateFileName(false), base.filePath("0002.png"));
    }

    void rootLikePath()
    {
        // A base folder that ends in a separator keeps it: the folder string doubles it,
        // and the folder is made all the same.
        QTemporaryDir base;
        namer.record(false) = SaveSettings{base.path() + "/", 1, QString(), 4, 0};
        QCOMPARE(namer.saveFolder(false, fixedTime.date()), base.path() + "//250624");
        const QString name = namer.generateFileName(false);
        QCOMPARE(name, base.path() + "//250624/0001.jpg");
        // Checked through the path with a single separator: the file system reads the doubled one
        // as the same folder.
        QVERIFY(QFileInfo(base.filePath("250624")).isDir());
    }

    void folderCannotBeMade_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("subPath");
        // An empty base folder is refused even when no sub-folder has to be made, rather than
        // giving a name relative to the current directory.
        QTest::newRow("empty path, no sub-folder") << QString() << 0;
        QTest::newRow("empty path, day folder") << QString() << 1;
        QTest::newRow("empty path, nested folders") << QString() << 2;
        QTest::newRow("below a file") << QStringLiteral("file.txt/sub") << 0;
        QTest::newRow("day folder below a file") << QStringLiteral("file.txt") << 1;
    }
    void folderCannotBeMade()
    {
        QFETCH(QString, path);
        QFETCH(int, subPath);
        QVERIFY(touch(dir.filePath("file.txt")));
        // An empty path must stay empty; filePath would turn it into the existing temporary
        // folder.
        if (!path.isEmpty())
            path = dir.filePath(path);
        namer.record(false) = SaveSettings{path, subPath, QString(), 4, 0};
        // Starting from 7 shows both a number used up by the failed call (8) and a counter reset
        // (0).
        namer.setCounter(7);
        QCOMPARE(namer.generateFileName(false), QString());
        QCOMPARE(namer.counter(), 7);
    }

    void oneClockReadingPerName()
    {
        // The day folder and the stamp come from the same moment, also at midnight.
        QTemporaryDir base;
        int calls = 0;
        namer.setClock([&calls] {
            // A second reading would fall on the next day and give a mixed path such as
            // 250624/250625000000.jpg.
            return ++calls == 1 ? QDateTime(QDate(2025, 6, 24), QTime(23, 59, 59, 999))
                                : QDateTime(QDate(2025, 6, 25), QTime(0, 0, 0));
        });
        namer.record(false) = SaveSettings{base.path(), 1, QString(), 0, 0};
        QCOMPARE(namer.generateFileName(false), base.filePath("250624/250624235959.jpg"));
        QCOMPARE(calls, 1);
    }

    void digitsWhateverTheSystemLocale()
    {
        // Stamps and day folders are written with ASCII digits also where the system
        // locale writes numbers with other digits. The system locale is read once per
        // process, so the name tests run again in a child process under such a locale.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ar_EG.UTF-8"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Function names as arguments limit the child to these three; this test is not among them,
        // so the child starts no further process.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("rules"), QStringLiteral("rootLikePath"), QStringLiteral("preview")});
        QVERIFY(child.waitForFinished(60000));
        // A Qt Test program's exit code counts its failures, and a crash shows only in the exit
        // status, so both are checked. The child's merged output becomes the failure message.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
    }

    void preview()
    {
        // With rule 7 the preview shows 0001, where generateFileName gives the prefix alone.
        namer.record(false) = SaveSettings{"/nowhere/img", 2, "x_", 7, 3};
        namer.record(true) = SaveSettings{"/nowhere/vid", 0, QString(), 2, 0};
        QCOMPARE(namer.previewPath(false), QDir::toNativeSeparators("/nowhere/img/25/06/24/x_0001.fits"));
        QCOMPARE(namer.previewPath(true), QDir::toNativeSeparators("/nowhere/vid/25-06-24-13-05-09.mp4"));
        // A preview makes no folder and uses up no number, so it can be asked for repeatedly.
        QVERIFY(!QFileInfo::exists("/nowhere"));
        QCOMPARE(namer.counter(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSaveNamer)
#include "tst_savenamer.moc"
