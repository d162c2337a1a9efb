// The program as a whole: without both camera libraries (each exporting "DllPrefix") it
// ends at once with -1 (status 255); with both it starts and stays up; a second start on
// the same settings store ends at once and leaves the store to the first.
#include "appidentity.h"
#include "diskfaults.h"
#include "singleinstance.h"
#include "testsupport.h"

#include <QProcess>
#include <QSignalSpy>

#include <memory>
#include <QTemporaryDir>
#include <QtTest>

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
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
    }

    // The second start asks the first to come forward and ends at once; the store keeps
    // what the first has (a calibration), untouched by the second.
    void secondStartOnOneStoreEnds()
    {
        QTemporaryDir dir;
        QVERIFY(makeAppDir(dir, {libraryFile(appDirectory(), "raverad"), libraryFile(appDirectory(), "kestnam")}));
        const QString store = dir.path() + QStringLiteral("/config/") + QString::fromLatin1(makerName()) +
                              QLatin1Char('/') + QString::fromLatin1(productName()) + QStringLiteral(".conf");
        QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
        {
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nCalibrationIndex=1\n\n[Calibration]\n1\\Magnification=100X\n"
                       "1\\Resolution=2500000\n1\\Unit=0\nsize=1\n");
        }
        QProcess first;
        startProgram(first, dir.path());
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(store + QStringLiteral(".lock")), 30000);
        const QByteArray stored = fileBytes(store);

        QProcess second;
        startProgram(second, dir.path());
        QVERIFY(second.waitForStarted());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(fileBytes(store), stored);
        QVERIFY(stored.contains("100X"));
        first.terminate();
        QVERIFY(first.waitForFinished(30000));
    }

    // In one process: the second object on a store is not the first, and its call reaches
    // the first; another store has a first of its own; a lock given up is free again.
    void oneRunnerPerStore()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath("maker/product.conf");
        auto first = std::make_unique<SingleInstance>(store);
        QVERIFY(first->isFirst());
        QSignalSpy asked(first.get(), &SingleInstance::activationRequested);
        SingleInstance second(store);
        QVERIFY(!second.isFirst());
        QVERIFY(second.activateRunning());
        QTRY_COMPARE(asked.count(), 1);
        SingleInstance other(dir.filePath("maker/other.conf"));
        QVERIFY(other.isFirst());
        first.reset();
        SingleInstance after(store);
        QVERIFY(after.isFirst());
    }
};

QTEST_GUILESS_MAIN(TestProgramExit)
#include "tst_programexit.moc"
