// Two programs on one settings store, as a user with two cameras runs them: each writes
// back only what it changed itself, so a calibration the other stored meanwhile is never
// replaced by a copy read at the start. The programs run as children: this executable
// started with "--child" and what the child does (choose no calibration over a captured
// picture, or rename a calibration in the settings dialog), then waits to be ended.
#include "appidentity.h"
#include "mainwindow.h"
#include "modalanswers.h"
#include "raveradtestsupport.h"
#include "simulatedprogram.h"
#include "terminationwatch.h"
#include "testsupport.h"
#include "windowbuttons.h"
#include "ztcalibmanagerpanel.h"
#include "ztimageview.h"
#include "ztmeasurebar.h"
#include "ztsetdlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <signal.h>

using namespace TestSupport;

namespace {

const char childArgument[] = "--child";
const char uncalibratedChild[] = "uncalibrated";
const char calibrationChild[] = "calibration";

// Renames the stored calibration "100X" to "40X" in the settings dialog and presses OK.
bool renameCalibration(MainWindow& window)
{
    ModalAnswers answers;
    answers.add([](QWidget* w) {
        auto* dialog = qobject_cast<ZtSetDlg*>(w);
        if (!dialog)
            return;
        // Later than the answerer's own turn, so that it answers the nested dialog too.
        QTimer::singleShot(0, dialog, [dialog] {
            QTest::mouseClick(dialog->pageButtons->button(4), Qt::LeftButton);
            QTableWidget* list = dialog->calibrationPage->table;
            const QList<QTableWidgetItem*> found = list->findItems(QStringLiteral("100X"), Qt::MatchExactly);
            if (found.size() == 1) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualItemRect(found.first()).center());
                QTest::mouseClick(dialog->calibrationPage->editButton, Qt::LeftButton);
            }
            QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok"), true), Qt::LeftButton);
        });
    });
    answers.add([](QWidget* w) {
        auto* dialog = qobject_cast<ZtCalibEditDlg*>(w);
        if (!dialog)
            return;
        QLineEdit* name = dialog->magnificationCombo->lineEdit();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("40X"));
        QTest::mouseClick(buttonWithText(dialog, lookupString("ids_ok"), true), Qt::LeftButton);
    });
    QTest::mouseClick(actionButton(&window, window.optionAction), Qt::LeftButton);
    return answers.unexpected() == 0 && answers.pending() == 0;
}

int runChild(int argc, char** argv)
{
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QApplication app(argc, argv);
    SdkFunctionTable table;
    TextDictionary dictionary;
    const QString missing = startWithSimulatedCameras(table, dictionary);
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "child: cannot start: %s\n", qPrintable(missing));
        return 3;
    }
    TerminationWatch termination;
    MainWindow window;
    window.closeWithoutAskingAtSessionEnd(termination);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 4;
    if (mode == uncalibratedChild) {
        // A captured picture, so that the measurement bar takes clicks.
        ZtImageView* capture = window.createImageView(true);
        window.addView(capture, QString(), 64, 48, 0.0, false);
        QImage picture(64, 48, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        capture->setImage(picture);
        QComboBox* magnifications = window.measureBar->magnificationCombo;
        if (!QTest::qWaitFor([&] { return magnifications->isEnabled(); }, 30000) ||
            magnifications->currentIndex() != 1)
            return 7;
        // From the stored calibration back to none.
        magnifications->setFocus(Qt::TabFocusReason);
        QTest::keyClick(magnifications, Qt::Key_Up);
        if (magnifications->currentIndex() != 0)
            return 5;
    } else if (mode == calibrationChild) {
        if (!renameCalibration(window))
            return 6;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// Starts this executable as a child of the mode given on the settings folder given and
// waits until it says it is ready.
bool startChild(QProcess& child, const char* mode, const QString& settingsFolder, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", settingsFolder);
    env.insert("HOME", home);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setReadChannel(QProcess::StandardOutput);
    child.start(QCoreApplication::applicationFilePath(), {childArgument, mode});
    if (!child.waitForStarted(30000))
        return false;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (child.canReadLine())
            return child.readLine().trimmed() == "ready";
        if (!child.waitForReadyRead(1000) && child.state() != QProcess::Running)
            return false;
    }
    return false;
}

void terminateAndExpectExit(QProcess& child)
{
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QVERIFY2(child.waitForFinished(60000), "the child still runs after SIGTERM");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("status %1, code %2: %3")
                            .arg(child.exitStatus())
                            .arg(child.exitCode())
                            .arg(QString::fromUtf8(child.readAllStandardError()))));
}

QString storedMagnification()
{
    QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
    store.beginReadArray(QStringLiteral("Calibration"));
    store.setArrayIndex(0);
    const QString name = store.value(QStringLiteral("Magnification")).toString();
    store.endArray();
    return name;
}

} // namespace

class TestSharedStore : public QObject
{
    Q_OBJECT

private slots:
    // A starts and chooses no calibration, B starts and renames the stored calibration,
    // B ends, then A ends: the store keeps B's calibration and A's own choice.
    void closingKeepsWhatAnotherProgramStored()
    {
        TemporarySettings settings;
        QTemporaryDir home;
        {
            QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
            store.setValue("CalibrationIndex", 1);
            store.beginWriteArray("Calibration", 1);
            store.setArrayIndex(0);
            store.setValue("Magnification", "100X");
            store.setValue("Resolution", 2500000.0);
            store.setValue("Unit", 0);
            store.endArray();
        }
        QProcess first;
        QVERIFY2(startChild(first, uncalibratedChild, settings.path(), home.path()), first.readAllStandardError().constData());
        QProcess second;
        QVERIFY2(startChild(second, calibrationChild, settings.path(), home.path()),
                 second.readAllStandardError().constData());
        QCOMPARE(storedMagnification(), QStringLiteral("40X"));

        terminateAndExpectExit(second);
        terminateAndExpectExit(first);
        QCOMPARE(storedMagnification(), QStringLiteral("40X"));
        const QSettings store(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        QCOMPARE(store.value("CalibrationIndex").toInt(), 0);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], childArgument) == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestSharedStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedstore.moc"
