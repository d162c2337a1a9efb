// What the two live-view benchmarks share: the --fps option, the processor clocks of the
// GUI thread, of the thread that pulls the frames and of the whole process, and the lines
// they print last.
#pragma once

#include "sdkfunctiontable.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace LiveBench {

inline double seconds(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return 0.0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The library's pull, timed on the thread that calls it (the camera's frame thread).
inline std::atomic<qint64> pullNanoseconds{0};
inline std::atomic<bool> pullThreadKnown{false};
inline clockid_t pullThreadClock{};
inline SdkCam_PullImageFn* libraryPull = nullptr;

inline int timedPull(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    if (!pullThreadKnown.load()) {
        clockid_t clock{};
        if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
            pullThreadClock = clock;
            pullThreadKnown = true;
        }
    }
    const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
    const int status = libraryPull(h, frame, bitsPerPixel, width, height);
    pullNanoseconds += qint64((seconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e9);
    return status;
}

inline void timePulls(SdkFunctionTable& table)
{
    libraryPull = table.Cam_PullImage.get();
    table.Cam_PullImage.set(&timedPull);
}

// The frame rate of "--fps N" (30 without it); the argument pair is taken out of argv.
inline int takeFramesPerSecond(int& argc, char** argv)
{
    int fps = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fps") != 0)
            continue;
        if (i + 1 < argc)
            fps = std::max(1, std::atoi(argv[i + 1]));
        const int taken = i + 1 < argc ? 2 : 1;
        for (int j = i; j + taken <= argc; ++j)
            argv[j] = argv[j + taken];
        argc -= taken;
        break;
    }
    return fps;
}

struct Clocks {
    double wall = 0;
    double gui = 0;     // the calling (GUI) thread
    double process = 0; // every thread of the process
    double frames = 0;  // the thread that pulls the frames
    double pull = 0;    // inside the library's pull

    static Clocks now()
    {
        static QElapsedTimer wallClock;
        if (!wallClock.isValid())
            wallClock.start();
        Clocks c;
        c.wall = double(wallClock.nsecsElapsed()) / 1e9;
        c.gui = seconds(CLOCK_THREAD_CPUTIME_ID);
        c.process = seconds(CLOCK_PROCESS_CPUTIME_ID);
        c.frames = pullThreadKnown.load() ? seconds(pullThreadClock) : 0.0;
        c.pull = double(pullNanoseconds.load()) / 1e9;
        return c;
    }
    Clocks operator-(const Clocks& o) const
    {
        return {wall - o.wall, gui - o.gui, process - o.process, frames - o.frames, pull - o.pull};
    }
};

inline void printFigures(const Clocks& spent, quint64 produced, quint64 shown, quint64 dropped,
                         int maxPending)
{
    const double wall = spent.wall > 0 ? spent.wall : 1.0;
    std::printf("frame thread cpu %.1f%%, of which in the library's pull %.1f%%\n",
                100.0 * spent.frames / wall, 100.0 * spent.pull / wall);
    std::printf("process cpu per shown frame ms %.2f\n",
                shown ? 1000.0 * spent.process / double(shown) : 0.0);
    std::printf("produced %llu, shown %llu, dropped %llu, max pending %d, gui cpu %.1f%%\n",
                static_cast<unsigned long long>(produced), static_cast<unsigned long long>(shown),
                static_cast<unsigned long long>(dropped), maxPending, 100.0 * spent.gui / wall);
}

} // namespace LiveBench
