// The program as a whole: without both camera libraries (each exporting "DllPrefix") it
// ends at once with -1 (status 255); with both it starts and stays up, and SIGTERM ends
// it normally with its settings written.
#include "appidentity.h"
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
};

QTEST_GUILESS_MAIN(TestProgramExit)
#include "tst_programexit.moc"
