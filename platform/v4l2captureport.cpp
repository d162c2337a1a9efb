/*
 * Lists Linux video capture nodes and drives one through the kernel's video interface, with system
 * calls going through a V4l2System. The port finds nodes in sysfs and opens one as a
 * V4l2CaptureDevice, which owns the descriptor until it is destroyed. Starting a device maps
 * driver buffers and runs a thread that waits for a frame, converts it to BGR, calls the frame
 * callback and hands the buffer back. The stop call joins that thread before it releases what the
 * thread uses, and it is needed even after the device was removed. Properties are translated
 * through a table of controls, and extension unit requests through a unit id looked up in the USB
 * descriptors.
 */
#include "v4l2captureport.h"

#include "v4l2system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace capture;

namespace {

// Frame buffers the driver is asked for; it may grant more or fewer (at least two).
constexpr unsigned requestedBuffers = 4;
// Class-specific interface descriptors of the USB video class.
constexpr uint8_t csInterface = 0x24;
// A bound on the entries asked of the driver's format and size lists.
constexpr unsigned maxListEntries = 256;

// Plain passes the driver's number through unchanged. ExposureLog2 converts in both directions, so
// a range, a read value and a written value all need the same choice.
enum class Conversion { Plain, ExposureLog2 };

// How one property of a capture source is reached: its control and the control that
// switches it between automatic and manual, if any.
struct ControlMapping
{
    PropertySet set;
    int id;
    uint32_t control;
    // 0 means the property has no automatic mode: its range then reports only FlagManual, and a
    // request for automatic fails.
    uint32_t autoControl;
    Conversion conversion;
};

constexpr PropertySet CC = PropertySet::CameraControl;
constexpr PropertySet VPA = PropertySet::VideoProcAmp;

// Roll, the digital multiplier pair and the white-balance component have no standard
// control: asking for them fails.
const ControlMapping controlMappings[] = {
    {CC, Pan, V4L2_CID_PAN_ABSOLUTE, 0, Conversion::Plain},
    {CC, Tilt, V4L2_CID_TILT_ABSOLUTE, 0, Conversion::Plain},
    {CC, Zoom, V4L2_CID_ZOOM_ABSOLUTE, 0, Conversion::Plain},
    {CC, Exposure, V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, Conversion::ExposureLog2},
    {CC, Iris, V4L2_CID_IRIS_ABSOLUTE, 0, Conversion::Plain},
    {CC, Focus, V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, Conversion::Plain},
    {VPA, Brightness, V4L2_CID_BRIGHTNESS, 0, Conversion::Plain},
    {VPA, Contrast, V4L2_CID_CONTRAST, 0, Conversion::Plain},
    {VPA, Hue, V4L2_CID_HUE, V4L2_CID_HUE_AUTO, Conversion::Plain},
    {VPA, Saturation, V4L2_CID_SATURATION, 0, Conversion::Plain},
    {VPA, Sharpness, V4L2_CID_SHARPNESS, 0, Conversion::Plain},
    {VPA, Gamma, V4L2_CID_GAMMA, 0, Conversion::Plain},
    {VPA, WhiteBalance, V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, Conversion::Plain},
    {VPA, BacklightCompensation, V4L2_CID_BACKLIGHT_COMPENSATION, 0, Conversion::Plain},
    {VPA, Gain, V4L2_CID_GAIN, 0, Conversion::Plain},
    // Both count 0 off, 1 50 Hz, 2 60 Hz (3 automatic where offered).
    {VPA, PowerLineFrequency, V4L2_CID_POWER_LINE_FREQUENCY, 0, Conversion::Plain},
};

// Null when the pair has no entry; the property methods turn that into a plain failure without
// asking the driver.
const ControlMapping* findMapping(PropertySet set, int id)
{
    for (const ControlMapping& m : controlMappings)
        if (m.set == set && m.id == id)
            return &m;
    return nullptr;
}

// Exposure: the property counts in log2 seconds, the control in 100 us units.
int exposureToControl(int log2Seconds)
{
    // ldexp gives 10000 * 2^n: 0 becomes 10000 (one second) and -6 becomes 156.25, rounded to 156.
    // Very short times round to 0 (-15 gives 0.3), which the clamp in setProperty then lifts to
    // the control's minimum.
    return int(std::lround(std::ldexp(10000.0, log2Seconds)));
}

double controlToLog2(int units)
{
    // The floor of 1 keeps a control value of 0 or less away from the logarithm. 156 units give
    // about -6.002, which property() rounds back to the -6 that was written.
    return std::log2(std::max(units, 1) / 10000.0);
}

bool isCaptureNode(const v4l2_capability& cap)
{
    // Where the driver sets V4L2_CAP_DEVICE_CAPS, capabilities covers the whole physical device
    // and device_caps just this node. A camera's metadata node would otherwise pass for a picture
    // node, since its sibling's capture flag shows in capabilities.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING) && !(caps & V4L2_CAP_META_CAPTURE);
}

QString fixedString(const uint8_t* text, size_t size)
{
    // The driver's text arrays have a fixed size, so the length search stops at the end of the
    // array even when no terminating zero is found.
    return QString::fromUtf8(reinterpret_cast<const char*>(text), int(strnlen(reinterpret_cast<const char*>(text), size)));
}

// Returns an empty array when the file can't be opened, which callers see as an identifier of 0 or
// as no descriptors. The read is capped at 1 MiB.
QByteArray readSysfsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

// The unit id of the extension unit with this GUID in a device's raw USB descriptors.
int findExtensionUnit(const QByteArray& descriptors, const QByteArray& guid)
{
    const auto* d = reinterpret_cast<const uint8_t*>(descriptors.constData());
    const int size = descriptors.size();
    // Descriptors follow one another, each starting with its length and type, so the walk needs
    // two readable bytes at every step.
    for (int i = 0; i + 2 <= size;) {
        const int length = d[i];
        // A length below 2 would not move past the header (0 would loop forever), and one reaching
        // beyond the data means a truncated descriptor. Either ends the search.
        if (length < 2 || i + length > size)
            break;
        // The GUID fills bytes 4 to 19, hence the minimum length of 20, tested before any later
        // byte is read. The unit id is byte 3. The comparison reads 16 bytes of guid, so the
        // caller must have checked its size, as extensionQuery does.
        if (d[i + 1] == csInterface && length >= 20 && d[i + 2] == UVC_VC_EXTENSION_UNIT &&
            std::memcmp(d + i + 4, guid.constData(), 16) == 0)
            return d[i + 3];
        i += length;
    }
    return -1;
}

// One open capture node. It takes over the descriptor it is given and closes it in the destructor.
// While streaming, the thread in run() reads the format, buffers, decoder handle and callbacks
// without a lock, which works because they are set before the thread starts and released after it
// is joined.
class V4l2CaptureDevice final : public CaptureDevice
{
public:
    V4l2CaptureDevice(V4l2System& system, int fd, MjpegDecoderEntries decoder, QString usbDir)
        : sys(system), fd(fd), decoder(decoder), usbDir(std::move(usbDir))
    {
        readFormat();
    }

    ~V4l2CaptureDevice() override
    {
        // Stopping comes first because the streaming thread and the release of the buffers both
        // still use the descriptor.
        stop();
        sys.close(fd);
    }

    QVector<CaptureFormat> formats() override
    {
        QVector<CaptureFormat> list;
        for (unsigned i = 0; i < maxListEntries; ++i) {
            v4l2_fmtdesc desc{};
            desc.index = i;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (sys.ioctl(fd, VIDIOC_ENUM_FMT, &desc) < 0)
                break;
            // Formats that deliver() could not turn into BGR are left out, so a caller is not
            // offered one that start() would refuse.
            if (!delivers(desc.pixelformat))
                continue;
            for (unsigned j = 0; j < maxListEntries; ++j) {
                v4l2_frmsizeenum size{};
                size.index = j;
                size.pixel_format = desc.pixelformat;
                if (sys.ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0)
                    break;
                if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                    list.append({desc.pixelformat, int(size.discrete.width), int(size.discrete.height)});
                } else {
                    // A stepwise range: its largest size stands for it.
                    list.append({desc.pixelformat, int(size.stepwise.max_width), int(size.stepwise.max_height)});
                    break;
                }
            }
        }
        return list;
    }

    // The format last read from the driver: on opening, in setFormat() and in start().
    CaptureFormat currentFormat() override { return current; }

    bool setFormat(const CaptureFormat& format) override
    {
        // A joinable thread means stop() has not cleaned up yet, even if streaming is already
        // false because the device was removed.
        if (streaming.load() || thread.joinable() || !delivers(format.pixelFormat) || format.width <= 0 ||
            format.height <= 0)
            return false;
        // The driver keeps its format while buffers are allocated: release them first.
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The count stays 0 from the initialisation, which asks the driver to free its buffers
        // rather than allocate any.
        release.memory = V4L2_MEMORY_MMAP;
        if (sys.ioctl(fd, VIDIOC_REQBUFS, &release) < 0)
            return false;
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.pixelformat = format.pixelFormat;
        f.fmt.pix.width = uint32_t(format.width);
        f.fmt.pix.height = uint32_t(format.height);
        f.fmt.pix.field = V4L2_FIELD_NONE;
        const int result = sys.ioctl(fd, VIDIOC_S_FMT, &f);
        // Read back even after a failure, so current describes what the device really has. If
        // 1280x720 is asked and the driver settles on 1280x960, the result is false and
        // currentFormat() reports 1280x960.
        readFormat();
        // The driver answers the nearest format it has; anything else is a refusal.
        return result >= 0 && current == format;
    }

    bool start(FrameCallback onFrame, RemovedCallback onRemoved) override
    {
        if (streaming.load() || thread.joinable() || current.width <= 0 || current.height <= 0)
            return false;
        // The format is read again because another program may have changed it since; the buffer
        // and picture sizes below must match what the driver will send.
        readFormat();
        if (!delivers(current.pixelFormat) || current.width <= 0 || current.height <= 0)
            return false;
        if (!mapBuffers())
            return false;
        if (current.pixelFormat == FormatMjpeg) {
            // The decoder is opened for one fixed size, which deliver() compares with each
            // picture's header. From here on, each failure must undo the earlier steps.
            decoderHandle = decoder.open(FormatMjpeg, current.width, current.height);
            if (!decoderHandle) {
                unmapBuffers();
                return false;
            }
        }
        // Sized once for the whole stream; every frame is converted into this same memory.
        bgr.assign(size_t(bgrStride(current.width)) * size_t(current.height), 0);
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (sys.ioctl(fd, VIDIOC_STREAMON, &type) < 0) {
            closeDecoder();
            unmapBuffers();
            return false;
        }
        frameCallback = std::move(onFrame);
        removedCallback = std::move(onRemoved);
        stopping = false;
        // Set before the thread exists: a device that vanishes at once makes run() clear this
        // flag, and setting it afterwards would hide the removal.
        streaming = true;
        thread = std::thread([this] { run(); });
        return true;
    }

    // The thread sees the flag at its next loop turn, at most about one poll period after a frame
    // or callback in progress ends. Does nothing more when no thread was started, so repeated
    // calls are harmless.
    void stop() override
    {
        stopping = true;
        if (!thread.joinable())
            return;
        // Called from a callback on the streaming thread: that thread ends after it, and
        // the next stop from elsewhere releases the buffers.
        if (thread.get_id() == std::this_thread::get_id())
            return;
        // Nothing below may run earlier: until the join returns, the thread may be reading a
        // mapped buffer, decoding or inside a callback.
        thread.join();
        streaming = false;
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        sys.ioctl(fd, VIDIOC_STREAMOFF, &type);
        unmapBuffers();
        closeDecoder();
        frameCallback = nullptr;
        removedCallback = nullptr;
    }

    // Also turns false when the device is removed, although its buffers stay allocated until
    // stop().
    bool isStreaming() const override { return streaming.load(); }

    bool propertyRange(PropertySet set, int id, PropertyRange* range) override
    {
        const ControlMapping* m = findMapping(set, id);
        v4l2_queryctrl q{};
        if (!m || !range || !queryControl(m->control, &q))
            return false;
        PropertyRange r;
        r.minimum = q.minimum;
        r.maximum = q.maximum;
        // A driver may report a step of 0, for instance for a menu; callers get at least 1.
        r.step = std::max(q.step, 1);
        r.defaultValue = q.default_value;
        if (m->conversion == Conversion::ExposureLog2) {
            // The limits are rounded inward so that every whole exponent offered lies within the
            // control's range. Limits of 3 and 2047 units are about -11.7 and -2.3, giving -11 to
            // -3. The 1e-9 keeps an exact power of two, such as 5000 units for -1, from being lost
            // to a tiny rounding error.
            r.minimum = int(std::ceil(controlToLog2(q.minimum) - 1e-9));
            r.maximum = int(std::floor(controlToLog2(q.maximum) + 1e-9));
            r.defaultValue = std::clamp(int(std::lround(controlToLog2(q.default_value))), r.minimum, r.maximum);
            r.step = 1;
            if (r.minimum > r.maximum)
                return false;
        }
        v4l2_queryctrl partner{};
        // Automatic is offered only if this device really has the partner control, not merely
        // because the table names one.
        r.capsFlags = FlagManual | (m->autoControl && queryControl(m->autoControl, &partner) ? FlagAuto : 0);
        *range = r;
        return true;
    }

    // Either output may be null when the caller doesn't want it.
    bool property(PropertySet set, int id, int* value, int* flags) override
    {
        const ControlMapping* m = findMapping(set, id);
        if (!m)
            return false;
        v4l2_control c{};
        c.id = m->control;
        if (sys.ioctl(fd, VIDIOC_G_CTRL, &c) < 0)
            return false;
        if (value)
            *value = m->conversion == Conversion::ExposureLog2 ? int(std::lround(controlToLog2(c.value))) : c.value;
        if (flags) {
            *flags = FlagManual;
            v4l2_control a{};
            a.id = m->autoControl;
            // If the partner is absent or can't be read, the flags stay at manual and the call
            // still succeeds.
            if (m->autoControl && sys.ioctl(fd, VIDIOC_G_CTRL, &a) >= 0)
                *flags = isAutoValue(m->autoControl, a.value) ? FlagAuto : FlagManual;
        }
        return true;
    }

    // FlagAuto wins if both flags are given, and value is then ignored. With neither flag the
    // partner is left as it is and only the value is written.
    bool setProperty(PropertySet set, int id, int value, int flags) override
    {
        const ControlMapping* m = findMapping(set, id);
        if (!m)
            return false;
        if (flags & FlagAuto) {
            // Automatic: only the partner changes; the driver refuses the value meanwhile.
            int autoValue = 0;
            return m->autoControl && autoValueOf(m->autoControl, &autoValue) &&
                   writeControl(m->autoControl, autoValue);
        }
        // Manual mode has to be set before the value, which the driver would refuse in automatic
        // mode. If the switch fails, the value isn't written.
        if ((flags & FlagManual) && m->autoControl &&
            !writeControl(m->autoControl, m->autoControl == V4L2_CID_EXPOSURE_AUTO ? V4L2_EXPOSURE_MANUAL : 0))
            return false;
        v4l2_queryctrl q{};
        if (!queryControl(m->control, &q))
            return false;
        long long v = m->conversion == Conversion::ExposureLog2 ? exposureToControl(value) : value;
        if (q.type == V4L2_CTRL_TYPE_MENU || q.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
            // A menu may have gaps between its minimum and maximum, so the driver is asked whether
            // this entry exists. An unknown entry is refused rather than moved to a neighbour,
            // which would mean something else.
            v4l2_querymenu item{};
            item.id = m->control;
            item.index = uint32_t(value);
            if (value < q.minimum || value > q.maximum || sys.ioctl(fd, VIDIOC_QUERYMENU, &item) < 0)
                return false;
        } else {
            // Only values the control takes are written: clamped and moved to the nearest step.
            const long long step = std::max(q.step, 1);
            v = std::clamp<long long>(v, q.minimum, q.maximum);
            // Steps count from the minimum, not from 0. With a range of 0 to 255 and a step of 10,
            // 254 becomes 250, but 255 rounds up to 260, past the maximum, and is taken back to
            // 250.
            v = q.minimum + (v - q.minimum + step / 2) / step * step;
            if (v > q.maximum)
                v -= step;
        }
        return writeControl(m->control, int(v));
    }

    // Sends one request to a control of an extension unit. The size of data is the size of the
    // transfer, so the caller must set it for reads too; an answer is written over its contents.
    // The size limit comes from the 16-bit field of the query.
    bool extensionQuery(const QByteArray& guid, int selector, XuRequest request, QByteArray* data) override
    {
        if (guid.size() != 16 || !data || data->isEmpty() || data->size() > 0xFFFF || selector < 0 ||
            selector > 255)
            return false;
        auto cached = units.constFind(guid);
        int unit = cached != units.cend() ? *cached : -1;
        // A GUID that wasn't found is remembered as -1, so the descriptors are read at most once
        // for each GUID while the device is open.
        if (cached == units.cend()) {
            unit = findExtensionUnit(readSysfsFile(usbDir + QStringLiteral("/descriptors")), guid);
            units.insert(guid, unit);
        }
        if (unit < 0)
            return false;
        uvc_xu_control_query query{};
        query.unit = uint8_t(unit);
        query.selector = uint8_t(selector);
        query.query = request;
        query.size = uint16_t(data->size());
        // The non-const data() gives the array its own copy of shared bytes, so the driver's
        // answer doesn't reach other QByteArrays.
        query.data = reinterpret_cast<uint8_t*>(data->data());
        return sys.ioctl(fd, UVCIOC_CTRL_QUERY, &query) >= 0;
    }

private:
    struct Buffer
    {
        void* start = nullptr;
        size_t length = 0;
    };

    // YUYV is converted here; MJPEG counts only when decoder entries were supplied.
    bool delivers(uint32_t pixelFormat) const
    {
        return pixelFormat == V4L2_PIX_FMT_YUYV || (pixelFormat == V4L2_PIX_FMT_MJPEG && bool(decoder));
    }

    void readFormat()
    {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (sys.ioctl(fd, VIDIOC_G_FMT, &f) < 0) {
            current = {};
            return;
        }
        current = {f.fmt.pix.pixelformat, int(f.fmt.pix.width), int(f.fmt.pix.height)};
        bytesPerLine = int(f.fmt.pix.bytesperline);
        // A YUYV row takes two bytes a pixel, so a smaller figure from the driver is raised: at a
        // width of 640 the stride is at least 1280. A larger one is kept, since it includes
        // padding.
        if (current.pixelFormat == V4L2_PIX_FMT_YUYV)
            bytesPerLine = std::max(bytesPerLine, current.width * 2);
    }

    // A control the driver marks as disabled counts as absent.
    bool queryControl(uint32_t id, v4l2_queryctrl* q)
    {
        q->id = id;
        return sys.ioctl(fd, VIDIOC_QUERYCTRL, q) >= 0 && !(q->flags & V4L2_CTRL_FLAG_DISABLED);
    }

    bool writeControl(uint32_t id, int value)
    {
        v4l2_control c{};
        c.id = id;
        c.value = value;
        return sys.ioctl(fd, VIDIOC_S_CTRL, &c) >= 0;
    }

    // The exposure control is a menu in which fully automatic is 0, so it can't be tested as an
    // on/off switch: every mode but manual counts as automatic.
    static bool isAutoValue(uint32_t autoControl, int value)
    {
        return autoControl == V4L2_CID_EXPOSURE_AUTO ? value != V4L2_EXPOSURE_MANUAL : value != 0;
    }

    // The partner's automatic value: for exposure the mode the device offers (most video
    // class devices offer aperture priority rather than fully automatic).
    bool autoValueOf(uint32_t autoControl, int* value)
    {
        if (autoControl != V4L2_CID_EXPOSURE_AUTO) {
            *value = 1;
            return true;
        }
        // The query fails for a mode the device lacks, so the first one it accepts is used. If it
        // has neither, switching to automatic fails.
        for (int mode : {V4L2_EXPOSURE_APERTURE_PRIORITY, V4L2_EXPOSURE_AUTO}) {
            v4l2_querymenu item{};
            item.id = autoControl;
            item.index = uint32_t(mode);
            if (sys.ioctl(fd, VIDIOC_QUERYMENU, &item) >= 0) {
                *value = mode;
                return true;
            }
        }
        return false;
    }

    // Leaves all buffers mapped and queued, ready for streaming to be switched on, or none: each
    // failure after the allocation goes through unmapBuffers().
    bool mapBuffers()
    {
        v4l2_requestbuffers req{};
        req.count = requestedBuffers;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (sys.ioctl(fd, VIDIOC_REQBUFS, &req) < 0)
            return false;
        if (req.count < 2) {
            unmapBuffers();
            return false;
        }
        // New entries have a null start, so unmapBuffers() can skip those not reached when the
        // loop fails halfway.
        buffers.resize(req.count);
        for (unsigned i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (sys.ioctl(fd, VIDIOC_QUERYBUF, &b) < 0) {
                unmapBuffers();
                return false;
            }
            buffers[i].start = sys.mmap(b.length, fd, off_t(b.m.offset));
            if (!buffers[i].start) {
                unmapBuffers();
                return false;
            }
            // Stored before queueing, because a failure there unmaps this buffer with the stored
            // length.
            buffers[i].length = b.length;
            if (sys.ioctl(fd, VIDIOC_QBUF, &b) < 0) {
                unmapBuffers();
                return false;
            }
        }
        return true;
    }

    // Unmaps before asking the driver to free, since a driver may refuse to free buffers that are
    // still mapped. Also works with no buffers mapped, when only the release request is made.
    void unmapBuffers()
    {
        for (Buffer& b : buffers)
            if (b.start)
                sys.munmap(b.start, b.length);
        buffers.clear();
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        sys.ioctl(fd, VIDIOC_REQBUFS, &release);
    }

    void closeDecoder()
    {
        if (decoderHandle)
            decoder.close(decoderHandle);
        decoderHandle = nullptr;
    }

    // The streaming thread.
    void run()
    {
        while (!stopping.load()) {
            // The time limit lets the loop look at stopping even when no frames arrive.
            const int events = sys.poll(fd, V4l2CapturePort::pollPeriodMs);
            if (events == 0)
                continue;
            if (events == -ENODEV)
                return removed();
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            // A poll error takes the same path as a failed dequeue, so both get the pause below.
            const int result = events < 0 ? events : sys.ioctl(fd, VIDIOC_DQBUF, &b);
            if (result == -ENODEV)
                return removed();
            if (result < 0) {
                // No frame after all, or a passing error: wait for the next one without
                // spinning on a device that keeps reporting it.
                if (result != -EAGAIN)
                    std::this_thread::sleep_for(std::chrono::milliseconds(V4l2CapturePort::pollPeriodMs / 10));
                continue;
            }
            // A damaged frame is not delivered, but its buffer still goes back to the queue below.
            // The byte count is limited to the mapped length so that no read runs past the buffer.
            if (b.index < buffers.size() && !(b.flags & V4L2_BUF_FLAG_ERROR))
                deliver(static_cast<const unsigned char*>(buffers[b.index].start),
                        std::min<size_t>(b.bytesused, buffers[b.index].length));
            // Queued again only after deliver() returns, because from then on the driver may
            // overwrite the buffer.
            if (sys.ioctl(fd, VIDIOC_QBUF, &b) == -ENODEV)
                return removed();
        }
    }

    void removed()
    {
        // Cleared before the callback, so isStreaming() is already false inside it. The thread
        // ends after this but stays joinable, and the device can't be started again until stop()
        // has been called.
        streaming = false;
        if (removedCallback)
            removedCallback();
    }

    void deliver(const unsigned char* data, size_t length)
    {
        const int w = current.width;
        const int h = current.height;
        if (current.pixelFormat == V4L2_PIX_FMT_YUYV) {
            // The last row may come without its padding. For 640x480 with a stride of 1344, the
            // least accepted is 1344 * 479 + 1280 = 645056 bytes.
            if (length < size_t(bytesPerLine) * size_t(h - 1) + size_t(w) * 2)
                return; // a short frame
            yuyvToBottomUpBgr(data, bytesPerLine, bgr.data(), w, h);
        } else {
            // The size in the picture's header must be the stream's before the decoder sees it.
            int jw = 0;
            int jh = 0;
            // The output buffer was sized for the stream, so a picture of another size is dropped.
            // The length limit is there because the decoder takes an int.
            if (length == 0 || length > size_t(INT32_MAX) || !jpegFrameSize(data, length, &jw, &jh) || jw != w ||
                jh != h)
                return;
            if (decoder.decode(decoderHandle, data, int(length), bgr.data()) < 0)
                return;
        }
        // Runs on the streaming thread, and the next frame overwrites the picture, so a callback
        // that keeps it must copy it. A slow callback delays the return of the buffer to the
        // driver.
        if (frameCallback)
            frameCallback(bgr.data(), w, h);
    }

    // Held by reference, so the system object must outlive every device opened with it.
    V4l2System& sys;
    const int fd;
    const MjpegDecoderEntries decoder;
    const QString usbDir;
    CaptureFormat current;
    // The distance between rows in the driver's YUYV data, not in the BGR picture.
    int bytesPerLine = 0;
    std::vector<Buffer> buffers;
    std::vector<unsigned char> bgr;
    void* decoderHandle = nullptr;
    QHash<QByteArray, int> units;
    FrameCallback frameCallback;
    RemovedCallback removedCallback;
    std::thread thread;
    // These two flags are atomic because the streaming thread and its callers both use them.
    std::atomic<bool> stopping{false};
    std::atomic<bool> streaming{false};
};

} // namespace

V4l2CapturePort::V4l2CapturePort(MjpegDecoderEntries decoder, V4l2System& system, const QString& sysfsRoot,
                                 const QString& devRoot)
    : decoder(decoder), system(system), sysfsRoot(sysfsRoot), devRoot(devRoot)
{}

QString V4l2CapturePort::usbDeviceDir(const QString& nodeName) const
{
    // The class entry's "device" leads to the video interface; the USB device holding
    // the identifiers and descriptors is one of its parents.
    QString dir = QFileInfo(sysfsRoot + QStringLiteral("/class/video4linux/") + nodeName + QStringLiteral("/device"))
                      .canonicalFilePath();
    // The starting folder and up to three parents are tried. An interface folder such as 1-2:1.0
    // has no idVendor, but its parent 1-2 does. A node that isn't on USB gives an empty result,
    // and devices() then leaves its identifiers unset.
    for (int up = 0; up < 4 && !dir.isEmpty(); ++up) {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor")))
            return dir;
        dir = QFileInfo(dir).path();
    }
    return {};
}

QVector<CaptureDeviceInfo> V4l2CapturePort::devices()
{
    static const QRegularExpression nodeName(QStringLiteral("^video(\\d+)$"));
    QVector<QPair<int, QString>> nodes;
    const QStringList entries =
        QDir(sysfsRoot + QStringLiteral("/class/video4linux")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = nodeName.match(entry);
        if (match.hasMatch())
            nodes.append({match.captured(1).toInt(), entry});
    }
    // Sorted by number, so that video10 comes after video2 instead of before it.
    std::sort(nodes.begin(), nodes.end());

    QVector<CaptureDeviceInfo> list;
    for (const auto& node : nodes) {
        CaptureDeviceInfo info;
        info.node = devRoot + QLatin1Char('/') + node.second;
        // Each node is opened just long enough to ask what it is. One that can't be opened is left
        // out of the list.
        const int fd = system.open(QFile::encodeName(info.node).constData());
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        const bool capture = system.ioctl(fd, VIDIOC_QUERYCAP, &cap) >= 0 && isCaptureNode(cap);
        system.close(fd);
        if (!capture)
            continue;
        info.name = fixedString(cap.card, sizeof cap.card);
        info.busInfo = fixedString(cap.bus_info, sizeof cap.bus_info);
        const QString usb = usbDeviceDir(node.second);
        if (!usb.isEmpty()) {
            // The file holds hexadecimal text ending in a newline: "1a2b" becomes 0x1a2b.
            // Unreadable text gives 0.
            info.vendorId = uint16_t(readSysfsFile(usb + QStringLiteral("/idVendor")).trimmed().toUInt(nullptr, 16));
            info.productId = uint16_t(readSysfsFile(usb + QStringLiteral("/idProduct")).trimmed().toUInt(nullptr, 16));
        }
        list.append(info);
    }
    return list;
}

std::unique_ptr<CaptureDevice> V4l2CapturePort::openDevice(const QString& node)
{
    const QString name = QFileInfo(node).fileName();
    // The folder is compared as text with devRoot, so another spelling of the same path is
    // refused. The node need not have been listed by devices() before.
    if (QFileInfo(node).path() != devRoot || !name.startsWith(QLatin1String("video")))
        return nullptr;
    const int fd = system.open(QFile::encodeName(node).constData());
    if (fd < 0)
        return nullptr;
    v4l2_capability cap{};
    if (system.ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0 || !isCaptureNode(cap)) {
        system.close(fd);
        return nullptr;
    }
    // The new device owns the descriptor from here on; the failures above had to close it
    // themselves.
    return std::make_unique<V4l2CaptureDevice>(system, fd, decoder, usbDeviceDir(name));
}
