// The whole program path, offscreen: the main window with the simulated libraries, the
// 3840 x 2160 colour camera at 30 frames a second (--fps N for another rate) opened
// through the control panel's camera list, all its panels shown and the histogram panel
// open, streaming for ten seconds. Printed after the open:
//   open ms T, stream starts N, sdk calls K
// (T from the click to the first frame shown, N the stream starts and K the library calls
// of the open in the library's call log), and last:
//   process cpu per shown frame ms T
//   produced P, shown S, dropped D, max pending M, gui cpu C%
// (T the whole process's processor time over the shown frames; dropped counts image
// events merged into a waiting one, pulls of no new frame and pictures replaced before
// the GUI thread took them; M the most notices of a new picture that waited for the GUI
// thread), after a line with the frame thread's load and its part inside the pull.
// A first line gives the library's own time from opening the device to its first frame.
//
// `liveview_bench edf [S]` and `liveview_bench stitch [S]` run a processing mode instead:
// the 1920 x 1080 colour camera at 30 frames a second under a focus sweep (depth of field)
// or a serpentine stage scan (stitching), the mode switched on from the advanced tool bar
// and left running for S seconds (20 unless given), then printing
//   mode edf|stitch, results per s R, live fps F, gui cpu C%
// (R the processor's results reported to the window, F the frames the camera handed the
// window, C the GUI thread's processor time over the run's wall time).
#include "mainwindow.h"
#include "raveradhooks.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "textdictionary.h"
#include "ztadvbar.h"
#include "ztcamlistpanel.h"
#include "ztctrlpanel.h"
#include "zthistpanel.h"
#include "ztucamera.h"

#include "livebenchclocks.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

class CountingWindow : public MainWindow
{
public:
    quint64 shown = 0;
    void showPicture(const LivePicture& live) override
    {
        MainWindow::showPicture(live);
        ++shown;
    }
};

QStringList callLog(SdkFunctionTable& table)
{
    auto log = reinterpret_cast<RvdSimCallLogFn*>(table.cameraLibrary->resolve("RvdSim_CallLog"));
    QByteArray buffer(1 << 22, '\0');
    log(buffer.data(), buffer.size());
    return QString::fromUtf8(buffer.constData()).split('\n', Qt::SkipEmptyParts);
}

// The library alone: from opening the device to its first frame event.
double libraryFirstFrameMs(SdkFunctionTable& table, const SdkDeviceRecord& record)
{
    struct Wait {
        std::mutex mutex;
        std::condition_variable arrived;
        bool frame = false;
    } wait;
    QElapsedTimer clock;
    clock.start();
    SdkHandle handle = table.Cam_Open(record.id);
    if (!handle)
        return -1.0;
    auto callback = [](uint32_t event, void* context) {
        auto* w = static_cast<Wait*>(context);
        if (event == SDK_EVENT_IMAGE) {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->frame = true;
            w->arrived.notify_all();
        }
    };
    table.Cam_StartPullModeWithCallback(handle, callback, &wait);
    {
        std::unique_lock<std::mutex> lock(wait.mutex);
        wait.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return wait.frame; });
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    table.Cam_Close(handle);
    return ms;
}

// Runs the event loop for `seconds`; the wall time and the processor times spent.
LiveBench::Clocks runEventLoop(QApplication& app, int seconds)
{
    const LiveBench::Clocks start = LiveBench::Clocks::now();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    return LiveBench::Clocks::now() - start;
}

// A processing mode on the opened camera for `seconds`; prints its one line.
int runProcessing(QApplication& app, CountingWindow& window, ZtUCamera* camera, bool stitch, int seconds)
{
    quint64 results = 0;
    if (stitch)
        QObject::connect(camera, &ZtCamera::showStitchImage, &app, [&results] { ++results; });
    else
        QObject::connect(camera, &ZtCamera::showEdfImage, &app, [&results] { ++results; });
    QAction* action = stitch ? window.advBar->stitchAction() : window.advBar->edfAction();
    action->trigger();
    if (!camera->isProcessing()) {
        std::fprintf(stderr, "liveview_bench: the processing mode did not start\n");
        return 1;
    }
    // The first results come once the worker has warmed up; the run is timed from there.
    QElapsedTimer warm;
    warm.start();
    while (results == 0 && warm.elapsed() < 30000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    const quint64 results0 = results, shown0 = window.shown;
    const LiveBench::Clocks spent = runEventLoop(app, seconds);
    const double wall = spent.wall, cpu = spent.gui;
    const double rate = double(results - results0) / wall;
    const double fps = double(window.shown - shown0) / wall;
    action->trigger();
    app.processEvents();
    std::printf("mode %s, results per s %.1f, live fps %.1f, gui cpu %.1f%%\n", stitch ? "stitch" : "edf",
                rate, fps, 100.0 * cpu / wall);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int fps = LiveBench::takeFramesPerSecond(argc, argv);
    QApplication app(argc, argv);
    int seconds = 10;
    int mode = -1; // 0 stitching, 1 depth of field, -1 the live view alone
    int argument = 1;
    if (argc > argument && (qstrcmp(argv[argument], "edf") == 0 || qstrcmp(argv[argument], "stitch") == 0)) {
        mode = qstrcmp(argv[argument], "stitch") == 0 ? 0 : 1;
        seconds = 20;
        ++argument;
    }
    if (argc > argument)
        seconds = std::max(1, std::atoi(argv[argument]));

    SdkFunctionTable table;
    if (!loadSdkLibraries(&table, QStringLiteral(MIRELVA_APP_DIR))) {
        std::fprintf(stderr, "liveview_bench: the camera libraries were not found in %s\n", MIRELVA_APP_DIR);
        return 1;
    }
    LiveBench::timePulls(table);
    auto configure = reinterpret_cast<RvdSimConfigureFn*>(table.cameraLibrary->resolve("RvdSim_Configure"));
    auto clearLog = reinterpret_cast<RvdSimClearLogFn*>(table.cameraLibrary->resolve("RvdSim_ClearLog"));
    const QByteArray config =
        mode == 0   ? "camera color resolution=1920x1080 fps=30\n"
                      "motion serpentine speed=3000 width=4000 step=700\n"
        : mode == 1 ? "camera color resolution=1920x1080 fps=30\nmotion focus amplitude=15 period=4\n"
                    : QByteArray("camera color resolution=3840x2160 fps=" + QByteArray::number(fps) + "\n");
    if (!configure || !clearLog || configure(config.constData()) != 0) {
        std::fprintf(stderr, "liveview_bench: the simulated camera could not be configured\n");
        return 1;
    }
    SdkDeviceRecord records[SDK_MAX_USB_DEVICES];
    if (sdkEnumUsbCameras(records) < 1) {
        std::fprintf(stderr, "liveview_bench: no simulated camera listed\n");
        return 1;
    }
    // The first run draws the specimen's tiles; the second is the library's own time.
    libraryFirstFrameMs(table, records[0]);
    const double libraryMs = libraryFirstFrameMs(table, records[0]);
    std::printf("library first frame ms %.0f\n", libraryMs);

    TextDictionary dictionary;
    setTextDictionary(&dictionary);
    CountingWindow window;
    window.resize(1600, 1000);
    window.show();
    ZtCtrlPanel* panel = window.ctrlPanel;
    panel->enumerateCameras(true);
    if (panel->histPanel->isCollapsed())
        panel->histPanel->hideGroupBox();
    app.processEvents();
    const QList<ZTCamList> entries = panel->camListPanel->cameras();
    if (entries.isEmpty() || entries.first().kind != 1) {
        std::fprintf(stderr, "liveview_bench: the camera list has no USB camera\n");
        return 1;
    }

    clearLog();
    QElapsedTimer openClock;
    openClock.start();
    emit panel->camListPanel->camClicked(entries.first());
    auto* camera = qobject_cast<ZtUCamera*>(panel->camera);
    if (!camera) {
        std::fprintf(stderr, "liveview_bench: the camera did not open\n");
        return 1;
    }
    while (window.shown == 0 && openClock.elapsed() < 30000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double openMs = double(openClock.nsecsElapsed()) / 1e6;
    const QStringList log = callLog(table);
    const int starts = int(std::count_if(log.cbegin(), log.cend(), [](const QString& line) {
        return line.contains(QLatin1String("StartPullModeWithCallback"));
    }));
    std::printf("open ms %.0f, stream starts %d, sdk calls %d\n", openMs, starts, int(log.size()));
    if (mode >= 0) {
        const int status = runProcessing(app, window, camera, mode == 0, seconds);
        panel->closeCamera();
        app.processEvents();
        return status;
    }

    const quint64 events0 = camera->framesAnnounced(), shown0 = window.shown;
    const quint64 notShown0 = camera->framesMerged() + camera->framesDropped + camera->framesReplaced();
    const LiveBench::Clocks spent = runEventLoop(app, seconds);
    const quint64 produced = camera->framesAnnounced() - events0;
    const quint64 shown = window.shown - shown0;
    const quint64 notShown =
        camera->framesMerged() + camera->framesDropped + camera->framesReplaced() - notShown0;
    const int maxPending = camera->pendingDeliveriesMax();
    panel->closeCamera();
    app.processEvents();
    LiveBench::printFigures(spent, produced, shown, notShown, maxPending);
    return 0;
}
