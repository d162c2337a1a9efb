// Helpers for the tests of the camera-SDK stand-in: the library loaded from the
// application directory as the program loads it, with every entry and hook resolved, a
// recorder for the callbacks it makes, and frame helpers.
#pragma once

#include "raveradhooks.h"
#include "sdkapi.h"

#include <QByteArray>
#include <QLibrary>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace RaveradTest {

// The library, resolved. Entries keep their export names (Rvd_Open, DllEnumCamera ...),
// hooks drop their prefix (Reset, Step ...).
struct Library {
#define RAVERAD_TEST_ENTRY(slot, kind, name, fail)                                                           \
    SDK_FN_TYPE(Cam, kind, name) * SDK_EXPORT_NAME(Rvd, kind, name) = nullptr;
    SDK_CAMERA_ENTRIES(RAVERAD_TEST_ENTRY)
#undef RAVERAD_TEST_ENTRY
#define RAVERAD_TEST_HOOK(name) RvdSim##name##Fn* name = nullptr;
    RAVERAD_SIM_HOOKS(RAVERAD_TEST_HOOK)
#undef RAVERAD_TEST_HOOK
    SdkDllPrefixFn* DllPrefix = nullptr;

    // Loads build/bin/libraverad.so once per process; false (with the missing name in
    // `missing`) when something does not resolve.
    bool load(QString* missing = nullptr);
    // Starts the simulator over from a configuration; stepped mode and frame numbers on
    // unless the configuration says otherwise after this.
    bool configure(const QByteArray& text);
};

Library& library();
inline Library& rvd()
{
    return library();
}

// Small cameras, so the tests stay fast under the sanitizers.
QByteArray smallCameras();

// The records the library lists now.
std::vector<SdkDeviceRecord> listed();
// Opens the listed camera whose id is given; null when there is none.
SdkHandle openById(const char16_t* id);
// Opens the n-th listed camera.
SdkHandle openListed(int n);

// Base of the stand-in's test cases: the library is loaded once, and every test starts
// from smallCameras() in stepped mode with frame numbers on.
class CameraTestCase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
};

// Records every call of the pull callback (its context must be the recorder).
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> events;
    std::set<std::thread::id> threads;
    std::atomic<int> inCallback{0};
    std::atomic<int> calls{0};
    std::atomic<int> sleepMs{0};
    std::function<void(uint32_t)> during; // runs inside the callback

    int count(uint32_t event);
    bool waitFor(uint32_t event, int times, int milliseconds = 10000);
    void clear();
};
void pullCallback(uint32_t event, void* context);

// A frame buffer with guard bytes after stride * height, to catch writes past the end.
struct FrameBuffer {
    FrameBuffer(int width, int height);
    uint8_t* data() { return bytes.data(); }
    bool guardIntact() const;
    int width, height;
    int64_t stride;
    std::vector<uint8_t> bytes;
    static constexpr int kGuard = 4096;
};

// Pulls the camera's frame into a new buffer of its current size; null on failure.
std::unique_ptr<FrameBuffer> pullFrame(SdkHandle h);

// The n-th listed camera, opened and streaming into its own recorder; closed at the end.
struct StreamingCamera {
    SdkHandle h = nullptr;
    Recorder recorder;
    explicit StreamingCamera(int index);
    ~StreamingCamera();
    StreamingCamera(const StreamingCamera&) = delete;
    StreamingCamera& operator=(const StreamingCamera&) = delete;
    // In stepped mode: one more frame, pulled; null when none came.
    std::unique_ptr<FrameBuffer> next();
};
// The frame number stamped into the first pixels of the picture's top row.
uint32_t stampOf(const FrameBuffer& frame);
// Mean of a channel (0 B, 1 G, 2 R) over the frame, skipping the stamp row.
double channelMean(const FrameBuffer& frame, int channel);

} // namespace RaveradTest
