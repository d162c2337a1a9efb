// SIGTERM (a logout, `kill`) to the running program: it closes as its window does without
// asking anything, so the settings and the open camera's parameters are written, no
// image is saved, and it exits normally; also when the settings cannot be written and
// when a question or a menu is open while it closes. The program runs as a child: this
// executable started with "--child" and what the child does (open a simulated camera and
// move its exposure with the keyboard, run on an unwritable store, start a calibration,
// open a tab's context menu), then waits.
#include "appidentity.h"
#include "diskfaults.h"
#include "checkrow.h"
#include "mainwindow.h"
#include "modalanswers.h"
#include "raveradtestsupport.h"
#include "settingsaccess.h"
#include "childprogram.h"
#include "simulatedprogram.h"
#include "sliderrow.h"
#include "terminationwatch.h"
#include "testsupport.h"
#include "windowbuttons.h"
#include "ztcapturepanel.h"
#include "ztmeasurebar.h"
#include "ztmessagebox.h"
#include "ztview.h"
#include "zttabwidget.h"
#include "ztcamlistpanel.h"
#include "ztctrlpanel.h"
#include "ztexppanel.h"
#include "ztimageview.h"
#include "ztucamera.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QTabBar>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <signal.h>

using namespace TestSupport;
using RaveradTest::rvd;

namespace {

const char childArgument[] = "--child";

// What a child does before it waits to be ended.
const char exposureChild[] = "exposure";
const char unwritableChild[] = "unwritable";
const char toldChild[] = "told";
const char calibrationChild[] = "calibration";
const char menuChild[] = "menu";

void sayReady()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

// The colour camera of the simulated ones opened from the window's camera list; name
// takes its listed name.
ZtUCamera* openColourCamera(MainWindow& window, QString* name = nullptr)
{
    window.ctrlPanel->enumerateCameras(true);
    ZTCamList entry;
    for (const ZTCamList& listed : window.ctrlPanel->camListPanel->cameras())
        if (listed.kind == 1)
            entry = listed;
    window.ctrlPanel->onCamClicked(entry);
    if (name)
        *name = entry.name;
    return qobject_cast<ZtUCamera*>(window.ctrlPanel->currentCamera());
}

// The camera's exposure moved by two Page Up keys on the slider, and an unsaved capture.
// Prints "ready", the camera's settings group and the new exposure.
int moveExposure(QApplication& app, MainWindow& window)
{
    QString name;
    ZtUCamera* camera = openColourCamera(window, &name);
    if (!camera)
        return 5;
    ZtExpPanel* panel = window.ctrlPanel->expPanel;
    if (panel->isAEChecked())
        QTest::mouseClick(panel->autoExposureRow()->checkBox(), Qt::LeftButton);
    QSlider* slider = panel->exposureRow()->slider();
    const qint64 before = camera->currentParams[ParamExposureTime].value;
    slider->setFocus(Qt::TabFocusReason);
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTest::keyClick(slider, Qt::Key_PageUp);
    const auto exposure = [camera] { return camera->currentParams[ParamExposureTime].value; };
    if (!QTest::qWaitFor([&] { return exposure() != before; }, 30000))
        return 6;
    ZtImageView* capture = window.createImageView(true);
    window.addView(capture, QString(), 64, 48, 0.0, false);
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    capture->setImage(picture);
    std::printf("ready\n%s\n%lld\n", qPrintable(name), static_cast<long long>(exposure()));
    std::fflush(stdout);
    // Any question now would wait for nobody: count it and let it go.
    ModalAnswers answers;
    const int result = app.exec();
    if (answers.shown() > 0) {
        std::fprintf(stderr, "child: %d dialogs showed while closing\n", answers.shown());
        return 7;
    }
    return result;
}

// On a store that cannot be written: with told, a write failed during the run and its
// box is open.
int runOnUnwritableStore(QApplication& app, bool told)
{
    if (told) {
        writeCameraParam(cameraSettingsGroup(QStringLiteral("camera")), QStringLiteral("ExposureTime"), 1000);
        const auto boxShown = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<ZtMessageBox*>(widget) && widget->isVisible())
                    return true;
            return false;
        };
        if (!QTest::qWaitFor(boxShown, 30000))
            return 8;
    }
    sayReady();
    return app.exec();
}

// The camera at less than its largest size and the live view zoomed: the calibration
// button asks two questions in turn. The first is open when the child says it is ready;
// nobody answers either.
int askCalibrationQuestions(QApplication& app, MainWindow& window)
{
    ZtUCamera* camera = openColourCamera(window);
    if (!camera)
        return 5;
    QComboBox* sizes = window.ctrlPanel->capturePanel->previewList();
    sizes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sizes, Qt::Key_Down);
    if (!QTest::qWaitFor([&] { return camera->frameSize() != camera->maxResolution(); }, 30000))
        return 9;
    if (!QTest::qWaitFor([&] { return window.currentView != nullptr; }, 30000))
        return 10;
    window.zoomCombo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.zoomCombo, window.currentView->scale() > 1.0 ? Qt::Key_Up : Qt::Key_Down);
    if (window.currentView->scale() == 1.0)
        QTest::keyClick(window.zoomCombo, Qt::Key_Down);
    if (window.currentView->scale() == 1.0)
        return 11;
    QWidget* button = actionButton(&window, window.measureBar->calibrateAction);
    if (!button)
        return 12;
    // The click runs the first question's event loop: it comes from the event loop.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&watch] {
        if (qobject_cast<ZtMessageBox*>(QApplication::activeModalWidget())) {
            watch.stop();
            sayReady();
        }
    });
    watch.start(5);
    return app.exec();
}

// A captured picture's tab with its context menu open, from a right click on the tab
// through the window; the menu is open when the child says it is ready.
int openTabMenu(QApplication& app, MainWindow& window)
{
    ZtImageView* capture = window.createImageView(true);
    window.addView(capture, QString(), 64, 48, 0.0, false);
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    capture->setImage(picture);
    QTabBar* tabs = window.tabWidget->tabBar();
    if (tabs->count() != 1 ||
        !QTest::qWaitFor([tabs] { return tabs->isVisible() && !tabs->tabRect(0).isEmpty(); }, 30000))
        return 13;
    const QPoint onTab = tabs->mapTo(&window, tabs->tabRect(0).center());
    // The click runs the menu's event loop: it comes from the event loop.
    QTimer::singleShot(0, &window, [&window, onTab] {
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, onTab);
    });
    QTimer watch;
    QMenu* menu = window.tabWidget->contextMenu();
    QObject::connect(&watch, &QTimer::timeout, [&watch, menu] {
        if (menu->isVisible() && QApplication::activePopupWidget() == menu) {
            watch.stop();
            sayReady();
        }
    });
    watch.start(5);
    return app.exec();
}

int runChild(int argc, char** argv)
{
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray(exposureChild);
    QApplication app(argc, argv);
    SdkFunctionTable table;
    TextDictionary dictionary;
    const QString missing = startWithSimulatedCameras(table, dictionary);
    const QByteArray cameras = mode == calibrationChild ? "camera color resolution=640x480,320x240\n" : "camera color\n";
    if (!missing.isEmpty() || !rvd().configure(cameras)) {
        std::fprintf(stderr, "child: cannot start: %s\n", qPrintable(missing));
        return 3;
    }
    TerminationWatch termination;
    MainWindow window;
    if (!showChildWindow(window, termination))
        return 4;
    if (mode == unwritableChild || mode == toldChild)
        return runOnUnwritableStore(app, mode == toldChild);
    if (mode == calibrationChild)
        return askCalibrationQuestions(app, window);
    if (mode == menuChild)
        return openTabMenu(app, window);
    return moveExposure(app, window);
}

// Starts this executable as a child of the mode given, on the settings folder given, and
// waits for its first line; the lines it printed come back.
QStringList startChild(QProcess& child, const char* mode, const QString& settingsFolder, const QString& home,
                       int lineCount = 1)
{
    return startChildProgram(child, childArgument, mode, settingsFolder, home, lineCount);
}

// Starts a child of the mode given on the settings folder given, waits until it is ready,
// and ends it with SIGTERM: it must end by itself with status 0. A failed check fails the
// calling test.
void startAndTerminate(const char* mode, const QString& settingsFolder)
{
    QTemporaryDir home;
    QProcess child;
    const QStringList lines = startChild(child, mode, settingsFolder, home.path());
    QVERIFY2(lines.value(0) == "ready", qPrintable(lines.join('|') + " " + QString::fromUtf8(child.readAllStandardError())));
    terminateAndExpectExit(child);
}

} // namespace

class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void terminateWritesTheCameraSettings()
    {
        TemporarySettings settings;
        QTemporaryDir home;
        QProcess child;
        const QStringList lines = startChild(child, exposureChild, settings.path(), home.path(), 3);
        QVERIFY2(lines.size() >= 3 && lines.at(0) == "ready",
                 qPrintable(lines.join('|') + " " + QString::fromUtf8(child.readAllStandardError())));
        const QString camera = lines.at(1);
        const qint64 exposure = lines.at(2).toLongLong();
        // Nothing of the change is stored yet.
        const bool windowSettingsAbsentBefore =
            !QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName())).contains("PanelWidth");
        QVERIFY(readCameraInt(cameraSettingsGroup(camera), "ExposureTime", -1, -1, 1LL << 40) != exposure);

        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("status %1, code %2: %3")
                                .arg(child.exitStatus())
                                .arg(child.exitCode())
                                .arg(QString::fromUtf8(child.readAllStandardError()))));
        QCOMPARE(readCameraInt(cameraSettingsGroup(camera), "ExposureTime", -1, -1, 1LL << 40), exposure);
        QCOMPARE(readCameraInt(cameraSettingsGroup(camera), "AutoExposureEnable", -1, -1, 1), 0);
        // The window's own settings were written too.
        QVERIFY(windowSettingsAbsentBefore);
        QVERIFY(QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName())).contains("PanelWidth"));
    }

    // With a settings folder that cannot be written, SIGTERM still ends the program at
    // once: no box says that the settings are not kept, neither one the close would open
    // nor one a failed write opened earlier.
    void terminateWithUnwritableSettings_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("write fails at the close") << QByteArray(unwritableChild);
        QTest::newRow("box open from an earlier write") << QByteArray(toldChild);
    }
    void terminateWithUnwritableSettings()
    {
        QFETCH(QByteArray, mode);
        ReadOnlyFolder folder([](const QString&) {});
        if (!folder.isValid())
            QSKIP(qPrintable(QStringLiteral("no read-only folder: ") + mountUnavailableReason()));
        startAndTerminate(mode.constData(), folder.path());
    }

    // SIGTERM while the calibration asks its first question: that question is dismissed,
    // and so is the second one it then asks; the program ends.
    void terminateDuringQuestions()
    {
        TemporarySettings settings;
        startAndTerminate(calibrationChild, settings.path());
    }

    // SIGTERM while a tab's context menu is open: the menu closes without a choice and
    // the program ends.
    void terminateWithMenuOpen()
    {
        TemporarySettings settings;
        startAndTerminate(menuChild, settings.path());
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], childArgument) == 0)
        return runChild(argc, argv);
    // The read-only settings folder is a mount the children see too.
    TestSupport::enterOwnMountNamespace();
    QApplication app(argc, argv);
    TestSessionEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionend.moc"
