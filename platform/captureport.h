// The capture port: what the video-capture camera needs of the system's capture devices,
// at the level of property ids and flags, ranges, formats, a frame callback on the
// streaming thread and extension-unit queries. V4l2CapturePort is the system's form;
// tests put a simulated port in its place.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>

namespace capture {

// The two property sets of a capture source, numbered as the camera code uses them.
enum class PropertySet { CameraControl, VideoProcAmp };

enum CameraControlId { Pan = 0, Tilt = 1, Roll = 2, Zoom = 3, Exposure = 4, Iris = 5, Focus = 6 };

enum VideoProcAmpId {
    Brightness = 0,
    Contrast = 1,
    Hue = 2,
    Saturation = 3,
    Sharpness = 4,
    Gamma = 5,
    ColorEnable = 6,
    WhiteBalance = 7,
    BacklightCompensation = 8,
    Gain = 9,
    DigitalMultiplier = 10,
    DigitalMultiplierLimit = 11,
    WhiteBalanceComponent = 12,
    PowerLineFrequency = 13,
};

// Property flags: automatic, manual, or neither (a plain write that leaves the mode alone).
enum PropertyFlag { FlagNone = 0, FlagAuto = 1, FlagManual = 2 };

struct PropertyRange
{
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int capsFlags = 0; // FlagAuto and/or FlagManual: the modes the property offers
};

// Four-character codes of the frame formats the port delivers from.
constexpr uint32_t fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t FormatYuyv = fourcc('Y', 'U', 'Y', 'V');
constexpr uint32_t FormatMjpeg = fourcc('M', 'J', 'P', 'G');
constexpr uint32_t FormatRgb24 = fourcc('R', 'G', 'B', '3');

struct CaptureFormat
{
    uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;

    bool operator==(const CaptureFormat& o) const
    {
        return pixelFormat == o.pixelFormat && width == o.width && height == o.height;
    }
    bool operator!=(const CaptureFormat& o) const { return !(*this == o); }
};

struct CaptureDeviceInfo
{
    QString node;   // what openDevice takes ("/dev/video0")
    QString name;   // the device's own name
    QString busInfo;
    uint16_t vendorId = 0;
    uint16_t productId = 0;

    // "vid_%04x&pid_%04x" of the device's USB identifiers.
    QString usbId() const;
};

// Extension-unit requests (the class-specific request codes of the video class).
enum XuRequest : uint8_t {
    XuSetCur = 0x01,
    XuGetCur = 0x81,
    XuGetMin = 0x82,
    XuGetMax = 0x83,
    XuGetRes = 0x84,
    XuGetLen = 0x85,
    XuGetInfo = 0x86,
    XuGetDef = 0x87,
};

// The three MJPEG decoder entries of the network-camera library, handed in by the caller
// so the port does not depend on how the library is loaded.
struct MjpegDecoderEntries
{
    void* (*open)(uint32_t fourcc, int width, int height) = nullptr;
    int (*decode)(void* decoder, const void* data, int length, void* frame) = nullptr;
    void (*close)(void* decoder) = nullptr;

    explicit operator bool() const { return open && decode && close; }
};

// One frame: 24-bit BGR, rows bottom-up, each row padded to 4 bytes. The pointer is valid
// only until the callback returns; the receiver may change the frame in place.
using FrameCallback = std::function<void(unsigned char* bgr, int width, int height)>;
// The device went away while streaming; called once, on the streaming thread, which ends.
using RemovedCallback = std::function<void()>;

class CaptureDevice
{
public:
    virtual ~CaptureDevice();

    // Formats the port can deliver, in the device's order (format, then size).
    virtual QVector<CaptureFormat> formats() = 0;
    virtual CaptureFormat currentFormat() = 0;
    // Only while stopped. False when the device refuses or answers another format
    // (currentFormat then tells what it keeps).
    virtual bool setFormat(const CaptureFormat& format) = 0;

    virtual bool start(FrameCallback onFrame, RemovedCallback onRemoved) = 0;
    // Ends streaming and waits for the streaming thread; safe to call at any time.
    virtual void stop() = 0;
    virtual bool isStreaming() const = 0;

    virtual bool propertyRange(PropertySet set, int id, PropertyRange* range) = 0;
    virtual bool property(PropertySet set, int id, int* value, int* flags) = 0;
    virtual bool setProperty(PropertySet set, int id, int value, int flags) = 0;

    // An extension-unit query on the unit with this 16-byte GUID; data holds what is
    // written and receives what is read, its size is the request's length.
    virtual bool extensionQuery(const QByteArray& guid, int selector, XuRequest request, QByteArray* data) = 0;
};

class CapturePort
{
public:
    virtual ~CapturePort();
    virtual QVector<CaptureDeviceInfo> devices() = 0;
    // Null when the device cannot be opened or is not a capture device.
    virtual std::unique_ptr<CaptureDevice> openDevice(const QString& node) = 0;
};

// Bytes of one row of a 24-bit frame padded to a multiple of 4.
constexpr int bgrStride(int width)
{
    return ((24 * width + 31) / 32) * 4;
}

// Converts a YUYV frame (srcStride bytes a row) to bottom-up BGR (bgrStride(width) a row).
void yuyvToBottomUpBgr(const unsigned char* yuyv, int srcStride, unsigned char* bgr, int width, int height);

// The frame size in a JPEG's start-of-frame; false when the data is no JPEG or has none.
bool jpegFrameSize(const unsigned char* data, size_t length, int* width, int* height);

} // namespace capture
