// Ten seconds of a simulated 3840 x 2160 colour camera running freely at 30 frames a
// second into an offscreen live view, through the USB camera as the program drives it.
// Counts the frames the library produced, those shown, those dropped (merged into a
// waiting image event or pulled as no new frame), the most image events ever waiting for
// the GUI thread, and the GUI thread's own processor time. Last line:
//   produced P, shown S, dropped D, max pending M, gui cpu C%
// after a line giving the part of C spent inside the library's pull.
#include "camerahost.h"
#include "raveradhooks.h"
#include "sdkfunctiontable.h"
#include "ztucamera.h"
#include "ztvideoview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The library's pull runs on the GUI thread; its share (a copy of the finished frame) is
// measured apart from the program's own.
double pullCpuSeconds = 0.0;
SdkCam_PullImageFn* libraryPull = nullptr;

int timedPull(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    const double start = threadCpuSeconds();
    const int status = libraryPull(h, frame, bitsPerPixel, width, height);
    pullCpuSeconds += threadCpuSeconds() - start;
    return status;
}

class LiveHost : public CameraHost
{
public:
    ZtVideoView* view = nullptr;
    quint64 shown = 0;
    int currentViewKind() const override { return LiveView; }
    void showFrame(const unsigned char* data, int width, int height) override
    {
        if (view->imageSize() != QSize(width, height)) {
            view->allocFrame(width, height);
            view->fitToWindow();
        }
        view->setFrame(data, width, height);
        ++shown;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    if (!configure || configure("camera color resolution=3840x2160 fps=30\n") != 0) {
        std::fprintf(stderr, "usblive_bench: the simulated camera could not be configured\n");
        return 1;
    }
    libraryPull = table.Cam_PullImage.get();
    table.Cam_PullImage.set(&timedPull);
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
    // Pending image events sampled on the GUI thread while it runs; by construction the
    // camera lets at most one wait.
    int maxPending = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { maxPending = std::max(maxPending, int(camera.imageEventPending.load())); });
    sampler.start(1);

    // Warm-up: the first frame draws the specimen's tiles.
    QElapsedTimer warm;
    warm.start();
    while (host.shown == 0 && warm.elapsed() < 30000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const quint64 events0 = camera.imageEvents, merged0 = camera.imageEventsMerged;
    const quint64 dropped0 = camera.framesDropped, shown0 = host.shown;

    const double cpu0 = threadCpuSeconds();
    const double pull0 = pullCpuSeconds;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpu0;
    const double pull = pullCpuSeconds - pull0;
    camera.closeCamera();
    // Events still on their way when the clock stopped are neither shown nor dropped.
    app.processEvents();

    const quint64 produced = camera.imageEvents - events0;
    const quint64 shown = host.shown - shown0;
    const quint64 dropped = (camera.imageEventsMerged - merged0) + (camera.framesDropped - dropped0);
    std::printf("of which in the library's pull: %.1f%%; the program's own: %.1f%%\n", 100.0 * pull / wall,
                100.0 * (cpu - pull) / wall);
    std::printf("produced %llu, shown %llu, dropped %llu, max pending %d, gui cpu %.1f%%\n",
                static_cast<unsigned long long>(produced), static_cast<unsigned long long>(shown),
                static_cast<unsigned long long>(dropped), maxPending, 100.0 * cpu / wall);
    setCameraHost(nullptr);
    return 0;
}
