// Loading the camera-SDK stand-in for its tests, and the callback recorder.
#include "raveradtestsupport.h"

#include "testsupport.h"

#include <QtTest>

#include <chrono>
#include <cstring>

namespace RaveradTest {

// Fills the function pointers from the loaded library. It goes on after a missing symbol, so that
// the text lists all of them, and returns true only if every one was found.
bool Library::load(QString* missing)
{
    static QLibrary lib(TestSupport::appDirectory() + QStringLiteral("/raverad"));
    if (!lib.isLoaded() && !lib.load()) {
        if (missing)
            *missing = lib.errorString();
        return false;
    }
    bool ok = true;
    // The cast takes its type from the slot itself, so one lambda serves entries of every
    // signature.
    auto resolve = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(lib.resolve(name));
        if (!slot && missing)
            *missing += QString::fromLatin1(name) + QLatin1Char(' ');
        ok = ok && slot;
    };
// Member and exported string come from the same arguments, so the two can't drift apart.
#define RAVERAD_TEST_RESOLVE(slot, kind, name, fail)                                                         \
    resolve(SDK_EXPORT_NAME(Rvd, kind, name), SDK_STR(SDK_EXPORT_NAME(Rvd, kind, name)));
    SDK_CAMERA_ENTRIES(RAVERAD_TEST_RESOLVE)
#undef RAVERAD_TEST_RESOLVE
#define RAVERAD_TEST_RESOLVE_HOOK(name) resolve(name, "RvdSim_" #name);
    RAVERAD_SIM_HOOKS(RAVERAD_TEST_RESOLVE_HOOK)
#undef RAVERAD_TEST_RESOLVE_HOOK
    resolve(DllPrefix, "DllPrefix");
    return ok;
}

// Puts two settings in front of the given text. Configure is itself a resolved pointer, so load()
// must have succeeded before.
bool Library::configure(const QByteArray& text)
{
    const QByteArray full = QByteArray("stepped 1\nstamp 1\n") + text;
    return Configure(full.constData()) == SDK_S_OK;
}

Library& library()
{
    static Library lib;
    return lib;
}

QByteArray smallCameras()
{
    return "camera color resolution=96x64,48x32,24x16\n"
           "camera mono resolution=80x64,40x32\n"
           "camera cooled resolution=96x64,48x32\n"
           "camera trigger resolution=64x48,32x24\n"
           "camera softtrigger resolution=64x48\n"
           "camera external resolution=64x48\n"
           "camera accessory resolution=64x48\n";
}

// A negative count is clamped to 0 and gives an empty list: -1 leaves no records.
std::vector<SdkDeviceRecord> listed()
{
    std::vector<SdkDeviceRecord> records(SDK_MAX_USB_DEVICES);
    const int n = library().DllEnumCamera(records.data());
    records.resize(size_t(std::clamp(n, 0, SDK_MAX_USB_DEVICES)));
    return records;
}

SdkHandle openById(const char16_t* id)
{
    return library().Rvd_Open(id);
}

// Enumerates afresh on each call, so n refers to the current list; an index outside it gives null.
SdkHandle openListed(int n)
{
    const std::vector<SdkDeviceRecord> records = listed();
    if (n < 0 || size_t(n) >= records.size())
        return nullptr;
    return library().Rvd_Open(records[size_t(n)].id);
}

void CameraTestCase::initTestCase()
{
    QString missing;
    QVERIFY2(library().load(&missing), qPrintable(missing));
}

// Runs before each test function, so each one starts from the same set of cameras.
void CameraTestCase::init()
{
    QVERIFY(library().configure(smallCameras()));
}

int Recorder::count(uint32_t event)
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(std::count(events.begin(), events.end(), event));
}

// Counts from the last clear(), so events that arrived before the call also satisfy it. Returns
// false when the time runs out.
bool Recorder::waitFor(uint32_t event, int times, int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [&] { return std::count(events.begin(), events.end(), event) >= times; });
}

// Forgets events and threads but leaves the calls counter as it is.
void Recorder::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    events.clear();
    threads.clear();
}

void pullCallback(uint32_t event, void* context)
{
    auto* recorder = static_cast<Recorder*>(context);
    ++recorder->inCallback;
    // The hook and the sleep run without the mutex held, so a hook may use count() or clear()
    // without blocking itself.
    if (recorder->during)
        recorder->during(event);
    if (recorder->sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(recorder->sleepMs.load()));
    {
        std::lock_guard<std::mutex> lock(recorder->mutex);
        recorder->events.push_back(event);
        recorder->threads.insert(std::this_thread::get_id());
    }
    ++recorder->calls;
    --recorder->inCallback;
    recorder->changed.notify_all();
}

// Guard bytes follow the image; guardIntact() finds one that a pull has overwritten with another
// value.
FrameBuffer::FrameBuffer(int w, int h)
    : width(w), height(h), stride(sdkFrameStride(w)), bytes(size_t(stride * h + kGuard), 0xA5)
{}

bool FrameBuffer::guardIntact() const
{
    for (size_t i = size_t(stride * height); i < bytes.size(); ++i)
        if (bytes[i] != 0xA5)
            return false;
    return true;
}

// Asks for the size first to allocate the buffer, and gives null if the pulled image turns out to
// have another size.
std::unique_ptr<FrameBuffer> pullFrame(SdkHandle h)
{
    int w = 0, hh = 0;
    if (library().Rvd_get_Size(h, &w, &hh) != SDK_S_OK || w <= 0 || hh <= 0)
        return nullptr;
    auto frame = std::make_unique<FrameBuffer>(w, hh);
    int pw = 0, ph = 0;
    if (library().Rvd_PullImage(h, frame->data(), 24, &pw, &ph) != SDK_S_OK || pw != w || ph != hh)
        return nullptr;
    return frame;
}

StreamingCamera::StreamingCamera(int index)
{
    h = openListed(index);
    // If streaming can't start, the handle is closed and set to null, so the destructor doesn't
    // close it again.
    if (h && library().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder) != SDK_S_OK) {
        library().Rvd_Close(h);
        h = nullptr;
    }
}

// Closing comes before the members are destroyed, because the callback holds a pointer to the
// recorder.
StreamingCamera::~StreamingCamera()
{
    if (h)
        library().Rvd_Close(h);
}

std::unique_ptr<FrameBuffer> StreamingCamera::next()
{
    return library().Step(h, 1) == 1 ? pullFrame(h) : nullptr;
}

// Rows are bottom-up, so the top row is the last. The first bytes of its first four pixels form
// the number, lowest first: 1, 2, 0, 0 gives 513.
uint32_t stampOf(const FrameBuffer& frame)
{
    const uint8_t* top = frame.bytes.data() + (frame.height - 1) * frame.stride;
    return uint32_t(top[0]) | uint32_t(top[3]) << 8 | uint32_t(top[6]) << 16 | uint32_t(top[9]) << 24;
}

// Leaves out the top row, which carries the stamp and would distort the mean. A 24x16 frame is
// averaged over 24 * 15 = 360 pixels.
double channelMean(const FrameBuffer& frame, int channel)
{
    double sum = 0;
    for (int y = 0; y < frame.height - 1; ++y)
        for (int x = 0; x < frame.width; ++x)
            sum += frame.bytes[size_t(y * frame.stride + 3 * x + channel)];
    return sum / (double(frame.width) * (frame.height - 1));
}

} // namespace RaveradTest
