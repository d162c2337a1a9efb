// Ten seconds of a simulated 3840 x 2160 colour camera running freely (30 frames a second
// unless --fps N) into an offscreen live view, through the USB camera as the program
// drives it. Counts the frames the library produced, those shown, those dropped (merged
// into a waiting image event, pulled as no new frame, or a picture replaced before the
// GUI thread took it), the most notices of a new picture ever waiting for the GUI thread,
// and the GUI thread's own processor time. Last lines:
//   process cpu per shown frame ms T
//   produced P, shown S, dropped D, max pending M, gui cpu C%
// (T the whole process's processor time over the shown frames) after a line giving the
// frame thread's load and the part of it spent inside the library's pull.
#include "camerahost.h"
#include "raveradhooks.h"
#include "sdkfunctiontable.h"
#include "ztucamera.h"
#include "ztvideoview.h"

#include "livebenchclocks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

class LiveHost : public CameraHost
{
public:
    ZtVideoView* view = nullptr;
    quint64 shown = 0;
    int currentViewKind() const override { return LiveView; }
    void showPicture(const LivePicture& live) override
    {
        const QImage& picture = live.picture;
        if (view->imageSize() != picture.size()) {
            view->allocFrame(picture.width(), picture.height());
            view->fitToWindow();
        }
        view->setPicture(live);
        ++shown;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int fps = LiveBench::takeFramesPerSecond(argc, argv);
    QApplication app(argc, argv);
    int seconds = 10;
    if (argc > 1)
        seconds = std::max(1, std::atoi(argv[1]));

    SdkFunctionTable table;
    if (!loadSdkLibraries(&table, QStringLiteral(MIRELVA_APP_DIR))) {
        std::fprintf(stderr, "usblive_bench: the camera libraries were not found in %s\n", MIRELVA_APP_DIR);
        return 1;
    }
    auto configure = reinterpret_cast<RvdSimConfigureFn*>(table.cameraLibrary->resolve("RvdSim_Configure"));
    const QByteArray config = "camera color resolution=3840x2160 fps=" + QByteArray::number(fps) + "\n";
    if (!configure || configure(config.constData()) != 0) {
        std::fprintf(stderr, "usblive_bench: the simulated camera could not be configured\n");
        return 1;
    }
    LiveBench::timePulls(table);
    SdkDeviceRecord records[SDK_MAX_USB_DEVICES];
    if (sdkEnumUsbCameras(records) < 1) {
        std::fprintf(stderr, "usblive_bench: no simulated camera listed\n");
        return 1;
    }

    ZtVideoView view(nullptr);
    view.resize(1600, 1000);
    view.show();
    LiveHost host;
    host.view = &view;
    setCameraHost(&host);

    ZtUCamera camera(records[0]);
    if (camera.openCamera() != 0) {
        std::fprintf(stderr, "usblive_bench: the camera did not open\n");
        return 1;
    }
    // Warm-up: the first frame draws the specimen's tiles.
    QElapsedTimer warm;
    warm.start();
    while (host.shown == 0 && warm.elapsed() < 30000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const quint64 events0 = camera.framesAnnounced(), shown0 = host.shown;
    const quint64 notShown0 = camera.framesMerged() + camera.framesDropped + camera.framesReplaced();

    const LiveBench::Clocks start = LiveBench::Clocks::now();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const LiveBench::Clocks spent = LiveBench::Clocks::now() - start;
    const quint64 produced = camera.framesAnnounced() - events0;
    const quint64 notShown =
        camera.framesMerged() + camera.framesDropped + camera.framesReplaced() - notShown0;
    const quint64 shown = host.shown - shown0;
    const int maxPending = camera.pendingDeliveriesMax();
    camera.closeCamera();
    // Pictures still on their way when the clock stopped are neither shown nor dropped.
    app.processEvents();

    LiveBench::printFigures(spent, produced, shown, notShown, maxPending);
    setCameraHost(nullptr);
    return 0;
}
