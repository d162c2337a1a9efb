// The program as a whole: without both camera libraries (each exporting "DllPrefix") it
// ends at once with -1 (status 255); with both it starts and stays up, and SIGTERM ends
// it normally with its settings written; a second program on the same settings store
// starts as the first did, whatever an earlier run left beside the store.
#include "appidentity.h"
#include "diskfaults.h"
#include "testsupport.h"

#include <QProcess>

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace TestSupport;

namespace {

// A copy of the program in a fresh folder holding exactly the given libraries.
bool makeAppDir(const QTemporaryDir& dir, const QStringList& libraries)
{
    return copyInto(dir.path(), QStringList{appDirectory() + QStringLiteral("/mirelva")} + libraries);
}

void startProgram(QProcess& process, const QString& dir)
{
    process.setProgram(dir + QStringLiteral("/mirelva"));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
    process.setProcessEnvironment(env);
    process.start();
}

// Whether the process has a handler for SIGTERM (its bit in the SigCgt mask of
// /proc/<pid>/status).
bool catchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// The settings store of a program started by startProgram in dir.
QString storeFile(const QString& dir)
{
    return dir + QStringLiteral("/config/") + QString::fromLatin1(makerName()) + QLatin1Char('/') +
           QString::fromLatin1(productName()) + QStringLiteral(".conf");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

const QByteArray storedCalibration = "[General]\nCalibrationIndex=1\n\n[Calibration]\n1\\Magnification=100X\n"
                                     "1\\Resolution=2500000\n1\\Unit=0\nsize=1\n";

} // namespace

class TestProgramExit : public QObject
{
    Q_OBJECT

private slots:
    void exitsWithoutLibraries_data()
    {
        QTest::addColumn<QStringList>("libraries");
        const QString raverad = libraryFile(appDirectory(), "raverad");
        const QString kestnam = libraryFile(appDirectory(), "kestnam");
        QTest::newRow("neither") << QStringList();
        QTest::newRow("no camera library") << QStringList{kestnam};
        QTest::newRow("no network library") << QStringList{raverad};
        QTest::newRow("camera library without prefix")
            << QStringList{libraryFile(sdkVariantDirectory("raverad_noprefix"), "raverad"), kestnam};
        QTest::newRow("network library without prefix")
            << QStringList{raverad, libraryFile(sdkVariantDirectory("kestnam_noprefix"), "kestnam")};
    }
    void exitsWithoutLibraries()
    {
        QFETCH(QStringList, libraries);
        QTemporaryDir dir;
        QVERIFY(makeAppDir(dir, libraries));
        QProcess process;
        startProgram(process, dir.path());
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 255);
    }

    void staysUpWithBothLibraries()
    {
        QTemporaryDir dir;
        QVERIFY(makeAppDir(dir, {libraryFile(appDirectory(), "raverad"), libraryFile(appDirectory(), "kestnam")}));
        QProcess process;
        startProgram(process, dir.path());
        QVERIFY(process.waitForStarted());
        QVERIFY(!process.waitForFinished(3000));
        QCOMPARE(process.state(), QProcess::Running);
        // SIGTERM, once the program handles it, ends it as closing its window does: a
        // normal exit.
        QVERIFY(QTest::qWaitFor([&] { return catchesSigterm(process.processId()); }, 120000));
        process.terminate();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QFileInfo(QDir(dir.path() + QStringLiteral("/config")).filePath(QString::fromLatin1(makerName()) + "/" +
                                                                         QString::fromLatin1(productName()) + ".conf"))
                    .isFile());
    }

    // A second program on the store of a running one starts as the first did (a user
    // with two cameras runs one program per camera): it comes up, and at SIGTERM it
    // closes normally, storing the keys the store still lacked. The first keeps running
    // and the calibration stored before both stays.
    void secondProgramOnOneStoreStarts()
    {
        QTemporaryDir dir;
        QVERIFY(makeAppDir(dir, {libraryFile(appDirectory(), "raverad"), libraryFile(appDirectory(), "kestnam")}));
        const QString store = storeFile(dir.path());
        QVERIFY(writeFile(store, storedCalibration));
        QProcess first;
        startProgram(first, dir.path());
        QVERIFY(first.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return catchesSigterm(first.processId()); }, 120000));

        QProcess second;
        startProgram(second, dir.path());
        QVERIFY(second.waitForStarted());
        QVERIFY(QTest::qWaitFor(
            [&] { return second.state() != QProcess::Running || catchesSigterm(second.processId()); }, 120000));
        second.terminate();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // Only a window that came up writes what the store lacks.
        QVERIFY2(fileBytes(store).contains("PanelWidth"), fileBytes(store).constData());
        QVERIFY(fileBytes(store).contains("100X"));

        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(fileBytes(store).contains("100X"));
    }

    // Nothing an earlier run left beside the store stops the next start: a lock file that
    // is empty, names a process that lives (the pid a sandboxed run's successor gets) or
    // comes from another computer with the home folder.
    void leftoversOfEarlierRunsDoNotStopAStart_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("living pid") << QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                           QCoreApplication::applicationName().toUtf8() + '\n' +
                                           QSysInfo::machineHostName().toUtf8() + "\n";
        QTest::newRow("other computer") << QByteArray("4242\nmirelva\nanother-computer.example\n");
    }
    void leftoversOfEarlierRunsDoNotStopAStart()
    {
        QFETCH(QByteArray, lock);
        QTemporaryDir dir;
        QVERIFY(makeAppDir(dir, {libraryFile(appDirectory(), "raverad"), libraryFile(appDirectory(), "kestnam")}));
        const QString store = storeFile(dir.path());
        QVERIFY(writeFile(store, storedCalibration));
        QVERIFY(writeFile(store + QStringLiteral(".instance.lock"), lock));
        QProcess process;
        startProgram(process, dir.path());
        QVERIFY(process.waitForStarted());
        QVERIFY(QTest::qWaitFor(
            [&] { return process.state() != QProcess::Running || catchesSigterm(process.processId()); }, 120000));
        process.terminate();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(fileBytes(store).contains("PanelWidth"), fileBytes(store).constData());
        QVERIFY(fileBytes(store).contains("100X"));
    }
};

QTEST_GUILESS_MAIN(TestProgramExit)
#include "tst_programexit.moc"
