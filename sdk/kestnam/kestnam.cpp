// Stand-in for the network-camera SDK: exports "DllPrefix", every entry of the
// library and the simulation hooks of kestnamsim.h. The entries only check their
// arguments and hand over to the network (netsdk), the video writer and the MJPEG
// decoder; no exception leaves the library.
#include "kestnamsim.h"
#include "mjpegdecoder.h"
#include "netsdk.h"
#include "videowriter.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

using namespace kestnam;

namespace {

// The test hook's slow writer (KsnSim_SetWriteDelay).
std::atomic<int> writeDelayMs{0};

// Writers and decoders are handed to the program as opaque handles, each kind with its own
// registry. The registry is created on first use and never deleted, so entries called while static
// objects are being destroyed can still reach it.
standin::HandleRegistry<VideoWriter>& writers()
{
    static auto* registry = new standin::HandleRegistry<VideoWriter>(0x4B57); // "KW"
    return *registry;
}

standin::HandleRegistry<MjpegDecoder>& decoders()
{
    static auto* registry = new standin::HandleRegistry<MjpegDecoder>(0x4B44); // "KD"
    return *registry;
}

NetSdk& sdk()
{
    return NetSdk::instance();
}

// Runs an entry's work; an exception (memory exhausted) becomes the failure value.
template <typename Result, typename Work> Result guarded(Result failure, Work work) noexcept
{
    // Everything is caught, because an exception leaving a noexcept function ends the process
    // through std::terminate.
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

// Runs a camera entry: the handle must be an open camera.
template <typename Work> int cameraEntry(const char* entry, SdkHandle h, Work work) noexcept
{
    return guarded<int>(SDK_E_FAIL, [&]() -> int {
        if (!h)
            return SDK_E_POINTER;
        // This reference keeps the camera object alive until the entry returns, even if another
        // thread closes the handle meanwhile.
        const std::shared_ptr<NetCamera> camera = sdk().camera(h);
        if (!camera)
            return SDK_E_INVALIDARG;
        // Asked only after the handle checks, so a call with a bad handle reports that error and
        // does not reach the scripted faults.
        if (const int32_t fault = sdk().takeFault(entry))
            return fault;
        return work(*camera);
    });
}

} // namespace

// The string is a literal, so the caller must not free it. It is the prefix of the library's own
// entries; the decoder entries are exported without it.
SDK_EXPORT const char* DllPrefix()
{
    return "Ksn";
}

SDK_EXPORT int Ksn_Enum(SdkNetDeviceRecord* records, int capacity)
{
    // The result is not a status code, so a scripted fault or an exception shows up as 0 and its
    // status is lost.
    return guarded(0, [&] { return sdk().takeFault("_Enum") ? 0 : sdk().enumerate(records, capacity); });
}

SDK_EXPORT int Ksn_Init(SdkNetEventCallback callback, void* context)
{
    return guarded<int>(SDK_E_FAIL, [&]() -> int {
        // Checked before init(), so a scripted failure leaves the network untouched by this call.
        if (const int32_t fault = sdk().takeFault("_Init"))
            return fault;
        return sdk().init(callback, context);
    });
}

SDK_EXPORT int Ksn_Fini()
{
    return guarded<int>(SDK_E_FAIL, [] { return sdk().fini(); });
}

SDK_EXPORT int Ksn_Close(SdkHandle h)
{
    // Like Ksn_Fini and Ksn_CloseVideo, this entry asks for no scripted fault.
    return guarded<int>(SDK_E_FAIL, [&]() -> int { return h ? sdk().close(h) : SDK_E_POINTER; });
}

SDK_EXPORT void* Ksn_OpenVideo(int width, int height, int frameRate, int timeScale, int quality,
                               const char* utf8Path, int flags)
{
    // The caller's time base (timeScale) and flags do not change the file: frames are
    // placed at the given rate.
    (void)timeScale;
    (void)flags;
    // The result type is spelled out because a bare nullptr would deduce std::nullptr_t instead of
    // a pointer type.
    return guarded<void*>(nullptr, [&]() -> void* {
        if (!utf8Path || sdk().takeFault("_OpenVideo"))
            return nullptr;
        // The size limit and encoder are read once per opening; no later entry passes them to this
        // writer again.
        const RecordOptions options = sdk().recordOptions();
        VideoFormat format;
        format.width = width;
        format.height = height;
        format.frameRate = frameRate;
        format.quality = quality;
        format.path = utf8Path;
        format.sizeLimit = options.sizeLimit;
        format.encoder = options.encoder;
        // open() reports its reason here, but the entry returns only a handle, so the caller sees
        // every failure as null.
        int32_t status = SDK_E_FAIL;
        std::shared_ptr<VideoWriter> writer = VideoWriter::open(format, &status);
        return writer ? writers().add(std::move(writer)) : nullptr;
    });
}

SDK_EXPORT int Ksn_WriteVideo(void* writer, const void* frame, int64_t timestampMs)
{
    return guarded<int>(SDK_E_FAIL, [&]() -> int {
        if (!writer || !frame)
            return SDK_E_POINTER;
        // The shared pointer keeps the writer alive through the delay and the write, even if
        // Ksn_CloseVideo runs on another thread in between.
        const std::shared_ptr<VideoWriter> w = writers().find(writer);
        if (!w)
            return SDK_E_INVALIDARG;
        if (const int32_t fault = sdk().takeFault("_WriteVideo"))
            return fault;
        // Sleeps on the calling thread, after the fault check, so a scripted failure returns
        // without the delay.
        if (const int delay = writeDelayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return w->write(frame, timestampMs);
    });
}

SDK_EXPORT int Ksn_CloseVideo(void* writer)
{
    return guarded<int>(SDK_E_FAIL, [&]() -> int {
        if (!writer)
            return SDK_E_POINTER;
        const std::shared_ptr<VideoWriter> w = writers().take(writer);
        // The result of close() is passed on, so the program can learn of a failure that shows
        // only when the file is finished. The object itself goes when its last reference does.
        return w ? w->close() : SDK_E_INVALIDARG;
    });
}

SDK_EXPORT SdkHandle Ksn_Open(const SdkNetDeviceRecord* device)
{
    return guarded<SdkHandle>(nullptr, [&]() -> SdkHandle {
        // A null record, a scripted fault and a failed open all look the same to the caller: a
        // null handle.
        if (!device || sdk().takeFault("_Open"))
            return nullptr;
        return sdk().open(device);
    });
}

SDK_EXPORT int Ksn_StartPullModeWithCallback(SdkHandle h, void* context)
{
    // Events go to the callback given at start-up, with its context.
    (void)context;
    // The stepped setting is read at this moment and passed to the camera as it starts.
    return cameraEntry("_StartPullModeWithCallback", h,
                       [](NetCamera& c) { return c.start(sdk().stepped()); });
}

SDK_EXPORT int Ksn_Stop(SdkHandle h)
{
    return cameraEntry("_Stop", h, [](NetCamera& c) { return c.stop(); });
}

SDK_EXPORT int Ksn_get_Para(SdkHandle h, int id, int* value)
{
    return cameraEntry("_get_Para", h, [&](NetCamera& c) { return c.device().get(id, value); });
}

SDK_EXPORT int Ksn_put_Para(SdkHandle h, int id, int value)
{
    return cameraEntry("_put_Para", h, [&](NetCamera& c) { return c.device().put(id, value); });
}

SDK_EXPORT int Ksn_get_Device(SdkHandle h, SdkNetDeviceRecord* device)
{
    return cameraEntry("_get_Device", h, [&](NetCamera& c) -> int {
        // The handle and scripted faults are checked first, so their errors win over a null
        // record.
        if (!device)
            return SDK_E_POINTER;
        c.device().fillRecord(device);
        return SDK_S_OK;
    });
}

SDK_EXPORT int Ksn_get_Size(SdkHandle h, int* width, int* height)
{
    return cameraEntry("_get_Size", h, [&](NetCamera& c) -> int {
        // Both pointers are required; if one is null, the other is not written either.
        if (!width || !height)
            return SDK_E_POINTER;
        *width = c.width();
        *height = c.height();
        return SDK_S_OK;
    });
}

SDK_EXPORT int Ksn_get_Resolution(const SdkNetDeviceRecord* device, int* sizes128)
{
    // As in Ksn_Enum, 0 stands for a scripted fault or an exception, because the result carries no
    // status.
    return guarded(
        0, [&] { return sdk().takeFault("_get_Resolution") ? 0 : sdk().resolutions(device, sizes128); });
}

SDK_EXPORT int Ksn_PullImage(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return cameraEntry("_PullImage", h,
                       [&](NetCamera& c) { return c.pull(frame, bitsPerPixel, width, height); });
}

SDK_EXPORT int Ksn_PriFlag(int unused, int flag)
{
    (void)unused;
    return guarded<int>(SDK_E_FAIL, [&] { return sdk().privateFlag(flag); });
}

SDK_EXPORT int Ksn_Record(SdkHandle h, const char* utf8Path)
{
    // The options are fetched anew for each call, so the limit and encoder in force now apply to
    // this recording.
    return cameraEntry("_Record", h, [&](NetCamera& c) { return c.record(utf8Path, sdk().recordOptions()); });
}

SDK_EXPORT void* MJPGDecoderOpen(uint32_t fourcc, int width, int height)
{
    return guarded<void*>(nullptr, [&]() -> void* {
        // Any other format is refused before takeFault() is asked. The decoder entries pass their
        // full export name to it, while the Ksn entries leave out the prefix.
        if (fourcc != SDK_FOURCC_MJPG || sdk().takeFault("MJPGDecoderOpen"))
            return nullptr;
        std::shared_ptr<MjpegDecoder> decoder = MjpegDecoder::create(width, height);
        return decoder ? decoders().add(std::move(decoder)) : nullptr;
    });
}

SDK_EXPORT int MJPGDecoderDecode(void* decoder, const void* data, int length, void* frame)
{
    return guarded<int>(SDK_E_FAIL, [&]() -> int {
        if (!decoder)
            return SDK_E_POINTER;
        // Holding the decoder here lets a decode finish even if MJPGDecoderClose is called for the
        // same handle meanwhile.
        const std::shared_ptr<MjpegDecoder> d = decoders().find(decoder);
        if (!d)
            return SDK_E_INVALIDARG;
        if (const int32_t fault = sdk().takeFault("MJPGDecoderDecode"))
            return fault;
        return d->decode(data, length, frame);
    });
}

SDK_EXPORT void MJPGDecoderClose(void* decoder)
{
    guarded(0, [&] {
        // The returned reference is dropped at once, which destroys the decoder unless a decode
        // still holds it. The 0 below only satisfies guarded(), which needs a value.
        decoders().take(decoder);
        return 0;
    });
}

// Simulation hooks.

SDK_EXPORT int KsnSim_SetStepped(int on)
{
    sdk().setStepped(on != 0);
    return SDK_S_OK;
}

SDK_EXPORT int KsnSim_Step(SdkHandle h, int frames)
{
    return guarded<int>(SDK_E_FAIL, [&]() -> int {
        // Looks the camera up directly instead of through cameraEntry(), so no scripted fault
        // applies and a null handle gets no separate error code. The two frame size hooks do the
        // same.
        const std::shared_ptr<NetCamera> camera = sdk().camera(h);
        return camera ? camera->step(frames) : SDK_E_INVALIDARG;
    });
}

SDK_EXPORT int KsnSim_SetFrameSize(SdkHandle h, int width, int height)
{
    return guarded<int>(SDK_E_FAIL, [&]() -> int {
        const std::shared_ptr<NetCamera> camera = sdk().camera(h);
        return camera ? camera->setFrameSize(width, height) : SDK_E_INVALIDARG;
    });
}

SDK_EXPORT int KsnSim_SetFrameSizeBeforePull(SdkHandle h, int width, int height)
{
    return guarded<int>(SDK_E_FAIL, [&]() -> int {
        const std::shared_ptr<NetCamera> camera = sdk().camera(h);
        return camera ? camera->setFrameSizeBeforePull(width, height) : SDK_E_INVALIDARG;
    });
}

SDK_EXPORT int KsnSim_SetVisible(const char* id, int visible)
{
    return guarded<int>(SDK_E_FAIL, [&] { return sdk().setVisible(id, visible != 0); });
}

SDK_EXPORT int KsnSim_RaiseEvent(int event, int parameter)
{
    return guarded<int>(SDK_E_FAIL, [&] { return sdk().raiseEvent(event, parameter); });
}

// The entries treat a non-zero value from takeFault() as the failure and return it as their
// result. Those that return a handle or a count can only show null or 0 instead.
SDK_EXPORT int KsnSim_FailNext(const char* entry, int status, int count)
{
    if (!entry)
        return SDK_E_POINTER;
    return guarded<int>(SDK_E_FAIL, [&] { return sdk().failNext(entry, status, count); });
}

SDK_EXPORT int KsnSim_SetFileSizeLimit(int64_t bytes)
{
    sdk().setFileSizeLimit(bytes);
    return SDK_S_OK;
}

SDK_EXPORT int KsnSim_SetWriteDelay(int milliseconds)
{
    // 0 is accepted and turns the delay off, since Ksn_WriteVideo then skips its sleep. The value
    // is atomic and read on each write, so a change also affects writers already open.
    if (milliseconds < 0)
        return SDK_E_INVALIDARG;
    writeDelayMs = milliseconds;
    return SDK_S_OK;
}

SDK_EXPORT int KsnSim_SetVideoEncoder(const char* name)
{
    return guarded<int>(SDK_E_FAIL, [&] {
        sdk().setVideoEncoder(name);
        return SDK_S_OK;
    });
}

// Every export has exactly the type the program's table expects.
#define CHECK_ENTRY(slot, kind, name, fail)                                                                  \
    static_assert(std::is_same_v<decltype(SDK_EXPORT_NAME(Ksn, kind, name)), SDK_FN_TYPE(Net, kind, name)>);
// Expands to compile-time checks only. An export whose signature differs from the table stops the
// build here, instead of being called through a mismatched function pointer.
SDK_NETWORK_ENTRIES(CHECK_ENTRY)
