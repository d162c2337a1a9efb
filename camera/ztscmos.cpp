/*
 * Drives one capture device through its port and turns each exposure and picture setting into the
 * route its kind understands: the extension-unit profile of kind 3, the registers of kind 4, the
 * command protocol, or a standard property. openDevice picks a format and starts the stream,
 * setResolution stops and restarts it, and closeDevice drops the port, after which set and get
 * refuse. Frames leave through imageCome on the thread the port calls back on. A register or
 * command exchange spans several property calls that share the same few properties, so two of them
 * must not interleave.
 */
#include "ztscmos.h"

#include "sensorprofile.h"
#include "timeutils.h"
#include "ztscmosdevicetable.h"

#include <algorithm>
#include <cstring>

using namespace capture;

namespace {

constexpr PropertySet CC = PropertySet::CameraControl;
constexpr PropertySet VPA = PropertySet::VideoProcAmp;

} // namespace

// Leaves the sensor profile empty, so a kind 3 device made this way is driven through the standard
// properties.
ZtSCMOS::ZtSCMOS(std::unique_ptr<CaptureDevice> device, int kind, QObject* parent)
    : QObject(parent), port(std::move(device)), deviceKind(kind)
{}

ZtSCMOS::ZtSCMOS(std::unique_ptr<CaptureDevice> device, const QString& path, QObject* parent)
    : QObject(parent), port(std::move(device)), devicePath(path), deviceKind(ZtSCMOSDeviceTable::kind(path)),
      shortResolutionList(ZtSCMOSDeviceTable::hasShortResolutionList(path)),
      sensorProfile(SensorProfile::create(ZtSCMOSDeviceTable::sensorProfile(path)))
{}

ZtSCMOS::~ZtSCMOS()
{
    // The stream's callbacks hold this object's pointer, so the port has to stop before the
    // members go.
    closeDevice();
}

bool ZtSCMOS::openDevice()
{
    if (!port)
        return false;
    port->stop();
    if (sensorProfile)
        sensorProfile->attach(port.get());
    formats = port->formats();
    resolutions.clear();
    for (const CaptureFormat& f : formats) {
        // Several pixel formats of one size make one entry, in the order of the first offer:
        // 1920x1080 in two formats and 1280x720 in one give two entries. setResolution's index
        // counts in this list, not in formats.
        const QSize size(f.width, f.height);
        if (f.width > 0 && !resolutions.contains(size))
            resolutions.append(size);
    }
    // Only the list loses its last size; formats still holds it, so the device can be streaming a
    // size that has no index.
    if (shortResolutionList && !resolutions.isEmpty())
        resolutions.removeLast();
    // A device left in a format the port cannot turn into frames (another program's
    // choice) streams an offer of the same size, else its first offer.
    const CaptureFormat current = port->currentFormat();
    const auto sameFormat = [&current](const CaptureFormat& f) { return f.pixelFormat == current.pixelFormat; };
    // Only the pixel format is compared, since that decides whether frames can be made. If no
    // offer is taken either, the start is still tried with what the device has, and its result is
    // the answer.
    if (std::none_of(formats.cbegin(), formats.cend(), sameFormat)) {
        bool taken = false;
        for (int i = 0; !taken && i < formats.size(); ++i)
            taken = formats[i].width == current.width && formats[i].height == current.height &&
                    port->setFormat(formats[i]);
        for (int i = 0; !taken && i < formats.size(); ++i)
            taken = port->setFormat(formats[i]);
    }
    return startStream();
}

void ZtSCMOS::closeDevice()
{
    // The order matters: stopping first ends the use of the port by the stream, and the profile
    // lets go of its plain pointer before the port is destroyed. A second call finds no port and
    // does no harm, which the destructor relies on after an explicit close.
    if (port)
        port->stop();
    if (sensorProfile)
        sensorProfile->attach(nullptr);
    port.reset();
}

bool ZtSCMOS::hasSensorProfile() const
{
    return sensorProfile != nullptr;
}

ZTSCMOSXU* ZtSCMOS::extensionUnit() const
{
    return sensorProfile.get();
}

SensorProfile* ZtSCMOS::xu() const
{
    // This is the gate for the whole profile route: null unless the kind is 3, the port is open
    // and a profile exists. xuValue, xuRange and xuSet use the pointer unchecked, so their callers
    // test xu() first.
    return deviceKind == 3 && port ? sensorProfile.get() : nullptr;
}

int ZtSCMOS::xuValue(int param)
{
    int v = 0;
    return xu()->getParam(param, &v) == XuStatus::Ok ? v : 0;
}

bool ZtSCMOS::xuRange(int param, int& minimum, int& maximum, int& def)
{
    return xu()->paramRange(param, &minimum, &maximum, &def) == XuStatus::Ok;
}

bool ZtSCMOS::xuSet(int param, int v)
{
    return xu()->setParam(param, v) == XuStatus::Ok;
}

QSize ZtSCMOS::frameSize() const
{
    // Without a port the result is an invalid QSize, -1 by -1, not 0 by 0.
    if (!port)
        return {};
    const CaptureFormat f = port->currentFormat();
    return {f.width, f.height};
}

bool ZtSCMOS::setResolution(int index)
{
    if (!port || index < 0 || index >= resolutions.size())
        return false;
    port->stop();
    const QSize size = resolutions[index];
    const CaptureFormat previous = port->currentFormat();
    // The device's offers of that size, the current subtype first; the first it takes wins.
    QVector<CaptureFormat> candidates;
    for (const CaptureFormat& f : formats)
        if (QSize(f.width, f.height) == size && f.pixelFormat == previous.pixelFormat)
            candidates.append(f);
    for (const CaptureFormat& f : formats)
        if (QSize(f.width, f.height) == size && f.pixelFormat != previous.pixelFormat)
            candidates.append(f);
    // When the size is already the current one no format is written and the stream just restarts,
    // keeping its pixel format.
    bool taken = previous.width == size.width() && previous.height == size.height();
    for (int i = 0; !taken && i < candidates.size(); ++i)
        taken = port->setFormat(candidates[i]);
    if (!taken) {
        // Keep streaming what the device had, and tell the caller the change failed.
        port->setFormat(previous);
        startStream();
        return false;
    }
    if (xu()) {
        // The profile converts the exposure window between this size and the sensor's;
        // the window starts as the centre fifth of each dimension.
        const CaptureFormat now = port->currentFormat();
        int maxWidth = 0, maxHeight = 0;
        // Width and height are searched separately, so the largest of each may come from different
        // entries.
        for (const QSize& s : resolutions) {
            maxWidth = std::max(maxWidth, s.width());
            maxHeight = std::max(maxHeight, s.height());
        }
        const int w = now.width, h = now.height;
        // At 1280x720 the corners are (512, 288) and (768, 432). This is set while the stream is
        // stopped, and each successful change of size puts the window back to the centre.
        sensorProfile->setGeometry(
            w, h, maxWidth, maxHeight,
            QRect(QPoint(w * 400 / 1000, h * 400 / 1000), QPoint(w * 600 / 1000, h * 600 / 1000)));
    }
    return startStream();
}

bool ZtSCMOS::startStream()
{
    // Needs a port; the callers check it. Both callbacks capture this object, which therefore has
    // to outlive the running stream.
    return port->start(
        [this](unsigned char* data, int width, int height) {
            // The picture's top row (the last in memory) repeats the row below it.
            if (height >= 2) {
                // The copy is made in the port's own buffer before the frame is passed on: with
                // 720 rows, row 718 in memory overwrites row 719. A single row has no neighbour to
                // copy.
                const int stride = bgrStride(width);
                std::memcpy(data + size_t(height - 1) * stride, data + size_t(height - 2) * stride, size_t(stride));
            }
            emit imageCome(data, width, height);
        },
        [this] { emit deviceRemoved(); });
}

bool ZtSCMOS::range(PropertySet s, int id, int& minimum, int& maximum, int& def, int* caps)
{
    // The caller's variables are written only after an answer. hasGain and hasWbTemp count on
    // that, as they look at their starting values instead of the result.
    PropertyRange r;
    if (!port || !port->propertyRange(s, id, &r))
        return false;
    minimum = r.minimum;
    maximum = r.maximum;
    def = r.defaultValue;
    if (caps)
        *caps = r.capsFlags;
    return true;
}

bool ZtSCMOS::get(PropertySet s, int id, int* v, std::nullptr_t)
{
    return port && port->property(s, id, v, nullptr);
}

int ZtSCMOS::value(PropertySet s, int id)
{
    int v = 0;
    // A failed read and a true 0 look the same to the caller; code that must tell them apart uses
    // get.
    if (!port || !get(s, id, &v, nullptr))
        return 0;
    return v;
}

bool ZtSCMOS::set(PropertySet s, int id, int v, int flags)
{
    return port && port->setProperty(s, id, v, flags);
}

// The picture settings that kinds 3 and 5 reach as standard properties, kind 4 as a
// register with a fixed range and kind 6 as a command.
struct ZtSCMOS::Channel
{
    int property;
    int address;
    int minimum;
    int maximum;
    int def;
    int command;
};

// Read a row as property, register, minimum, maximum, default, command: saturation on kind 4 is
// register 66 with 0 to 15 and default 8, on kind 6 command 23. The three range numbers serve kind
// 4 only.
const ZtSCMOS::Channel ZtSCMOS::saturationChannel{Saturation, 66, 0, 15, 8, 23};
const ZtSCMOS::Channel ZtSCMOS::contrastChannel{Contrast, 67, 0, 15, 8, 25};
const ZtSCMOS::Channel ZtSCMOS::gammaChannel{Gamma, 72, 0, 63, 32, 24};
const ZtSCMOS::Channel ZtSCMOS::sharpnessChannel{Sharpness, 65, 0, 7, 3, 22};

bool ZtSCMOS::channelRange(const Channel& c, int& minimum, int& maximum, int& def)
{
    // Kind 4 is answered from the table without touching the device; the other kinds are asked
    // each time.
    if (deviceKind == 4)
        return fixed(minimum, maximum, def, c.minimum, c.maximum, c.def);
    if (deviceKind == 6)
        return commandRange(c.command, minimum, maximum, def);
    return range(VPA, c.property, minimum, maximum, def);
}

bool ZtSCMOS::setChannel(const Channel& c, int v)
{
    if (deviceKind == 4)
        return writeRegister(c.address, v);
    if (deviceKind == 6)
        return writeCommand(c.command, v);
    return set(VPA, c.property, v, FlagManual);
}

// Returns true so that a range query can end with it directly.
bool ZtSCMOS::fixed(int& minimum, int& maximum, int& def, int lo, int hi, int d)
{
    minimum = lo;
    maximum = hi;
    def = d;
    return true;
}

// Register protocol: the address through gamma, the data through hue, both with flags 0.
bool ZtSCMOS::readRegister(int address, int* v)
{
    // The data is read only if the address was taken, else it would belong to an earlier register.
    // The flags set an address apart from a picture setting: kind 5 also has a real gamma, which
    // setChannel writes with the manual flag.
    return set(VPA, Gamma, address, FlagNone) && get(VPA, Hue, v, nullptr);
}

bool ZtSCMOS::writeRegister(int address, int v)
{
    // Setting saturation to 8 on kind 4 puts 66 into gamma and then 8 into hue.
    return set(VPA, Gamma, address, FlagNone) && set(VPA, Hue, v, FlagNone);
}

// Command protocol: the command through roll (flags 2 to write, 0 to read), the data through
// zoom, each step after a short pause the device needs.
bool ZtSCMOS::writeCommand(int command, int v)
{
    sleepMs(commandPauseMs);
    // The flag on roll announces the direction, so a write must not select its command the way
    // readCommand does. Denoise 3 puts 5 into roll and 3 into zoom. The pauses block the calling
    // thread.
    if (!set(CC, Roll, command, FlagManual))
        return false;
    sleepMs(commandPauseMs);
    return set(CC, Zoom, v, FlagManual);
}

bool ZtSCMOS::readCommand(int command, int* v)
{
    sleepMs(commandPauseMs);
    if (!set(CC, Roll, command, FlagNone))
        return false;
    sleepMs(commandPauseMs);
    return get(CC, Zoom, v, nullptr);
}

bool ZtSCMOS::commandRange(int command, int& minimum, int& maximum, int& def)
{
    sleepMs(commandPauseMs);
    // Selected as for a read, but the answer is spread over other properties: minimum in hue,
    // maximum in the digital multiplier, default in the white-balance component or, if that cannot
    // be read, in the multiplier's limit. A failure halfway leaves the outputs partly written.
    if (!set(CC, Roll, command, FlagNone))
        return false;
    sleepMs(commandPauseMs);
    if (!get(VPA, Hue, &minimum, nullptr))
        return false;
    sleepMs(commandPauseMs);
    if (!get(VPA, DigitalMultiplier, &maximum, nullptr))
        return false;
    sleepMs(commandPauseMs);
    if (get(VPA, WhiteBalanceComponent, &def, nullptr))
        return true;
    sleepMs(commandPauseMs);
    return get(VPA, DigitalMultiplierLimit, &def, nullptr);
}

// After white-balance mode 2 the device wants command 10 written back with its own value.
bool ZtSCMOS::modeTwoFollowUp(int v, bool written)
{
    // Wraps the result of the mode write: other modes and a failed write pass straight through.
    // Command 10 is also the one setWbRect uses for the window's height, so the value is read
    // first and written back unchanged.
    if (v != 2 || !written)
        return written;
    sleepMs(commandPauseMs);
    if (!set(CC, Roll, 10, FlagNone))
        return false;
    sleepMs(commandPauseMs);
    int current = 0;
    if (!get(CC, Zoom, &current, nullptr))
        return false;
    return writeCommand(10, current);
}

bool ZtSCMOS::probeAutoExposure()
{
    int a, b, c;
    // On register and command devices the probe is a real write that turns automatic exposure on;
    // only the last line merely asks. A caller that wants manual mode has to set it again
    // afterwards.
    if (deviceKind == 4)
        return writeRegister(7, 1);
    if (commandKind())
        return writeCommand(19, 1);
    return range(CC, Exposure, a, b, c);
}

bool ZtSCMOS::setAutoExposure(bool on)
{
    if (xu())
        return xuSet(ZTSCMOSXU::AutoExposure, on ? 1 : 0);
    if (deviceKind == 4)
        return writeRegister(7, on ? 1 : 0);
    if (commandKind())
        return writeCommand(19, on ? 1 : 0);
    if (on)
        return set(CC, Exposure, 0, FlagAuto);
    // Manual keeps the exposure the automatic mode arrived at (not 2^0 s).
    int current = 0;
    // If the present exposure cannot be read, the range's default takes its place; lo and hi are
    // only there to receive the rest. With neither, the device is left in the mode it had.
    if (!get(CC, Exposure, &current, nullptr)) {
        int lo, hi;
        if (!range(CC, Exposure, lo, hi, current))
            return false;
    }
    return set(CC, Exposure, current, FlagManual);
}

bool ZtSCMOS::hasBacklightCompensation()
{
    int a, b, c;
    return deviceKind == 3 && range(VPA, BacklightCompensation, a, b, c);
}

bool ZtSCMOS::setBacklightAuto()
{
    return set(VPA, BacklightCompensation, 0, FlagAuto);
}

bool ZtSCMOS::aeTargetRange(int& minimum, int& maximum, int& def)
{
    if (xu())
        return xuRange(ZTSCMOSXU::AeTarget, minimum, maximum, def);
    if (deviceKind == 4)
        return fixed(minimum, maximum, def, 0, 19, 9);
    return commandKind() && commandRange(4, minimum, maximum, def);
}

bool ZtSCMOS::setAeTarget(int v)
{
    if (xu())
        return xuSet(ZTSCMOSXU::AeTarget, v);
    if (deviceKind == 4)
        return writeRegister(68, v);
    return commandKind() && writeCommand(4, v);
}

int ZtSCMOS::exposure()
{
    if (xu())
        return xuValue(ZTSCMOSXU::Exposure);
    if (deviceKind == 4) {
        int v = 0;
        return readRegister(12, &v) ? v : 0;
    }
    if (commandKind()) {
        // Command devices carry the exposure in the brightness property, which is why the picture
        // brightness of kind 6 goes through command 26 instead.
        sleepMs(directReadPauseMs);
        return value(VPA, Brightness);
    }
    int v = 0;
    if (!get(CC, Exposure, &v, nullptr))
        return 0;
    // The standard property holds an exponent of two; it is converted so that callers see the same
    // unit as in exposureRange and setExposure.
    exponentToExposure(&v);
    return v;
}

bool ZtSCMOS::setAeRect(const QRect& rect)
{
    if (!xu())
        return false;
    // Four independent writes; the last sends the window.
    bool ok = xuSet(ZTSCMOSXU::AeLeft, rect.left());
    ok &= xuSet(ZTSCMOSXU::AeTop, rect.top());
    ok &= xuSet(ZTSCMOSXU::AeRight, rect.right());
    ok &= xuSet(ZTSCMOSXU::AeBottom, rect.bottom());
    return ok;
}

QRect ZtSCMOS::aeRect()
{
    if (!xu())
        return {};
    return QRect(QPoint(xuValue(ZTSCMOSXU::AeLeft), xuValue(ZTSCMOSXU::AeTop)),
                 QPoint(xuValue(ZTSCMOSXU::AeRight), xuValue(ZTSCMOSXU::AeBottom)));
}

int ZtSCMOS::gain()
{
    if (xu())
        return xuValue(ZTSCMOSXU::Gain);
    if (deviceKind == 4) {
        int v = 0;
        return readRegister(14, &v) ? v : 0;
    }
    return value(VPA, Gain);
}

bool ZtSCMOS::exposureRange(int& minimum, int& maximum, int& def)
{
    // The cache holds the device's own numbers. For a kind 3 device without a profile these are
    // exponents, converted below on the caller's copies at each call, so a cached range is never
    // converted twice.
    if (!exposureCached) {
        int r[3] = {minimum, maximum, def};
        bool ok;
        if (xu()) {
            ok = xuRange(ZTSCMOSXU::Exposure, r[0], r[1], r[2]);
        } else if (deviceKind == 4) {
            ok = fixed(r[0], r[1], r[2], 1, 999, 16);
        } else if (commandKind()) {
            sleepMs(commandPauseMs);
            ok = range(VPA, Brightness, r[0], r[1], r[2]);
        } else {
            ok = range(CC, Exposure, r[0], r[1], r[2]);
        }
        // Only an answer is kept: a failed first query is asked again next time.
        if (!ok)
            return false;
        std::copy(r, r + 3, cachedExposure);
        exposureCached = true;
    }
    minimum = cachedExposure[0];
    maximum = cachedExposure[1];
    def = cachedExposure[2];
    if (deviceKind == 3 && !xu()) {
        exponentToExposure(&minimum);
        exponentToExposure(&maximum);
        exponentToExposure(&def);
    }
    return true;
}

bool ZtSCMOS::setExposure(int v)
{
    if (xu())
        return xuSet(ZTSCMOSXU::Exposure, v);
    if (deviceKind == 4)
        return writeRegister(12, v);
    if (commandKind()) {
        sleepMs(commandPauseMs);
        return set(VPA, Brightness, v, FlagNone);
    }
    exposureToExponent(&v);
    return set(CC, Exposure, v, FlagManual);
}

bool ZtSCMOS::gainRange(int& minimum, int& maximum, int& def)
{
    if (xu())
        return xuRange(ZTSCMOSXU::Gain, minimum, maximum, def);
    if (deviceKind == 4)
        return fixed(minimum, maximum, def, 0, 63, 0);
    return range(VPA, Gain, minimum, maximum, def);
}

bool ZtSCMOS::setGain(int v)
{
    if (xu())
        return xuSet(ZTSCMOSXU::Gain, v);
    if (deviceKind == 4)
        return writeRegister(14, v);
    return set(VPA, Gain, v, FlagManual);
}

bool ZtSCMOS::hasGain()
{
    // The -1 values make a query that failed fail the test as well. A range of 0 to 63 with
    // default 0 passes; a negative minimum or a default outside the range does not.
    int lo = -1, hi = -1, d = -1;
    gainRange(lo, hi, d);
    return lo >= 0 && hi >= lo && lo <= d && d <= hi;
}

bool ZtSCMOS::isColorDevice()
{
    // Only kind 3 is asked: a sensor that offers white balance in neither automatic nor manual
    // form is taken as monochrome.
    if (deviceKind != 3)
        return true;
    int a, b, c, caps = 0;
    return range(VPA, WhiteBalance, a, b, c, &caps) && (caps & (FlagAuto | FlagManual));
}

bool ZtSCMOS::setWbMode(int mode)
{
    if (deviceKind == 4)
        return writeRegister(8, mode);
    return commandKind() && modeTwoFollowUp(mode, writeCommand(16, mode));
}

bool ZtSCMOS::resetWbGains()
{
    if (!xu())
        return false;
    // Mode 0 comes first, then mode 3. The second write is made even if the first failed, but both
    // must succeed for a true result.
    const bool off = xuSet(ZTSCMOSXU::WbMode, 0);
    return xuSet(ZTSCMOSXU::WbMode, 3) && off;
}

bool ZtSCMOS::redGainRange(int& minimum, int& maximum, int& def)
{
    if (xu())
        return xuRange(ZTSCMOSXU::WbRed, minimum, maximum, def);
    if (deviceKind == 4)
        return fixed(minimum, maximum, def, 0, 63, 18);
    if (deviceKind == 5) {
        if (!range(CC, Focus, minimum, maximum, def))
            return false;
        // Kind 5 packs two gains into focus, so each of the three numbers is split: a default of
        // 0x1412 means red 18 here and blue 20 in blueGainRange.
        minimum &= 0xFF;
        maximum &= 0xFF;
        def &= 0xFF;
        return true;
    }
    if (deviceKind == 6) {
        sleepMs(commandPauseMs);
        return range(CC, Focus, minimum, maximum, def);
    }
    return false;
}

bool ZtSCMOS::setRedGain(int v)
{
    if (xu())
        return xuSet(ZTSCMOSXU::WbRed, v);
    if (deviceKind == 4)
        return writeRegister(69, v);
    if (deviceKind == 5) {
        // Red is the low byte of focus, blue its second byte: keep the other one.
        int old = 0;
        // With 0x1412 in focus, red 32 writes 0x1420 and blue stays 20. If the old value cannot be
        // read nothing is written, since blue would be lost. v must fit in a byte; a larger one
        // would carry into blue.
        return get(CC, Focus, &old, nullptr) && set(CC, Focus, v + 256 * ((old >> 8) & 0xFF), FlagNone);
    }
    if (deviceKind == 6) {
        sleepMs(commandPauseMs);
        return set(CC, Focus, v, FlagNone);
    }
    return false;
}

int ZtSCMOS::redGain()
{
    if (xu())
        return xuValue(ZTSCMOSXU::WbRed);
    int v = 0;
    if (deviceKind == 4)
        return readRegister(69, &v) ? v : 0;
    if (deviceKind == 5)
        return value(CC, Focus) & 0xFF;
    if (deviceKind == 6) {
        sleepMs(directReadPauseMs);
        return value(CC, Focus);
    }
    return 0;
}

bool ZtSCMOS::greenGainRange(int& minimum, int& maximum, int& def)
{
    if (xu())
        return xuRange(ZTSCMOSXU::WbGreen, minimum, maximum, def);
    if (deviceKind != 6)
        return false;
    // Green exists on profile devices and kind 6 only. Kind 6 keeps it in the contrast property,
    // so its real contrast is reached by command 25.
    sleepMs(commandPauseMs);
    return range(VPA, Contrast, minimum, maximum, def);
}

bool ZtSCMOS::setGreenGain(int v)
{
    if (xu())
        return xuSet(ZTSCMOSXU::WbGreen, v);
    if (deviceKind != 6)
        return false;
    sleepMs(commandPauseMs);
    return set(VPA, Contrast, v, FlagNone);
}

int ZtSCMOS::greenGain()
{
    if (xu())
        return xuValue(ZTSCMOSXU::WbGreen);
    if (deviceKind != 6)
        return 0;
    sleepMs(directReadPauseMs);
    return value(VPA, Contrast);
}

bool ZtSCMOS::blueGainRange(int& minimum, int& maximum, int& def)
{
    if (xu())
        return xuRange(ZTSCMOSXU::WbBlue, minimum, maximum, def);
    if (deviceKind == 4)
        return fixed(minimum, maximum, def, 0, 63, 20);
    if (deviceKind == 5) {
        if (!range(CC, Focus, minimum, maximum, def))
            return false;
        minimum = (minimum >> 8) & 0xFF;
        maximum = (maximum >> 8) & 0xFF;
        def = (def >> 8) & 0xFF;
        return true;
    }
    if (deviceKind == 6) {
        sleepMs(commandPauseMs);
        return range(VPA, Sharpness, minimum, maximum, def);
    }
    return false;
}

bool ZtSCMOS::setBlueGain(int v)
{
    if (xu())
        return xuSet(ZTSCMOSXU::WbBlue, v);
    if (deviceKind == 4)
        return writeRegister(71, v);
    if (deviceKind == 5) {
        int old = 0;
        // The mirror of setRedGain: with 0x1412 in focus, blue 48 writes 0x3012 and red stays 18.
        return get(CC, Focus, &old, nullptr) && set(CC, Focus, (old & 0xFF) + 256 * v, FlagNone);
    }
    if (deviceKind == 6) {
        sleepMs(commandPauseMs);
        return set(VPA, Sharpness, v, FlagNone);
    }
    return false;
}

int ZtSCMOS::blueGain()
{
    if (xu())
        return xuValue(ZTSCMOSXU::WbBlue);
    int v = 0;
    if (deviceKind == 4)
        return readRegister(71, &v) ? v : 0;
    if (deviceKind == 5)
        return (value(CC, Focus) >> 8) & 0xFF;
    if (deviceKind == 6) {
        sleepMs(directReadPauseMs);
        return value(VPA, Sharpness);
    }
    return 0;
}

bool ZtSCMOS::probeAutoWb()
{
    int a, b, c;
    // As in probeAutoExposure, this probe switches the automatic mode on for register and command
    // devices.
    if (deviceKind == 4)
        return writeRegister(8, 1);
    if (commandKind())
        return writeCommand(16, 1);
    return range(VPA, WhiteBalance, a, b, c);
}

bool ZtSCMOS::setAutoWb(int state)
{
    if (xu())
        return xuSet(ZTSCMOSXU::WbMode, state != 0 ? 1 : 0);
    if (deviceKind == 4)
        return writeRegister(8, state);
    if (commandKind())
        return modeTwoFollowUp(state, writeCommand(16, state));
    int lo, hi, d;
    // The range is read for its default, which accompanies the automatic flag and stands in when
    // the present temperature cannot be read.
    if (!range(VPA, WhiteBalance, lo, hi, d))
        return false;
    if (state)
        return set(VPA, WhiteBalance, d, FlagAuto);
    // Manual keeps the temperature the automatic mode arrived at, not the default.
    int current = d;
    if (!get(VPA, WhiteBalance, &current, nullptr))
        current = d;
    return set(VPA, WhiteBalance, current, FlagManual);
}

bool ZtSCMOS::wbTempRange(int& minimum, int& maximum, int& def)
{
    return deviceKind == 3 && range(VPA, WhiteBalance, minimum, maximum, def);
}

bool ZtSCMOS::setWbTemp(int v)
{
    return deviceKind == 3 && set(VPA, WhiteBalance, v, FlagManual);
}

int ZtSCMOS::wbTemp()
{
    return deviceKind == 3 ? value(VPA, WhiteBalance) : 0;
}

bool ZtSCMOS::hasWbTemp()
{
    // Stricter than hasGain: the minimum must be above 0 and below the maximum, so an answer of
    // all zeros does not pass as a temperature control.
    int lo = -1, hi = -1, d = -1;
    wbTempRange(lo, hi, d);
    return lo > 0 && lo < hi && lo <= d && d <= hi;
}

bool ZtSCMOS::setWbRect(double x, double y, double width, double height)
{
    // Four independent writes: one failing does not stop the others.
    bool ok = true;
    // Kind 4 takes the edges, command devices the origin and the size: x 10 with width 20 becomes
    // registers 10 and 30, but commands 10 and 20. Fractions are cut off after the addition.
    if (deviceKind == 4) {
        ok &= writeRegister(113, int(x));
        ok &= writeRegister(114, int(x + width));
        ok &= writeRegister(115, int(y));
        ok &= writeRegister(116, int(y + height));
        return ok;
    }
    if (!commandKind())
        return false;
    ok &= writeCommand(6, int(x));
    ok &= writeCommand(7, int(width));
    ok &= writeCommand(8, int(y));
    ok &= writeCommand(10, int(height));
    return ok;
}

bool ZtSCMOS::hueRange(int& minimum, int& maximum, int& def)
{
    // Kind 3 only, because kinds 4 and 5 use the hue property for register data and kind 6 for a
    // range's minimum.
    return deviceKind == 3 && range(VPA, Hue, minimum, maximum, def);
}

bool ZtSCMOS::setHue(int v)
{
    return deviceKind == 3 && set(VPA, Hue, v, FlagManual);
}

bool ZtSCMOS::saturationRange(int& minimum, int& maximum, int& def)
{
    return channelRange(saturationChannel, minimum, maximum, def);
}

bool ZtSCMOS::setSaturation(int v)
{
    return setChannel(saturationChannel, v);
}

bool ZtSCMOS::brightnessRange(int& minimum, int& maximum, int& def)
{
    if (deviceKind == 6)
        return commandRange(26, minimum, maximum, def);
    return deviceKind == 3 && range(VPA, Brightness, minimum, maximum, def);
}

bool ZtSCMOS::setBrightness(int v)
{
    if (deviceKind == 6)
        return writeCommand(26, v);
    return deviceKind == 3 && set(VPA, Brightness, v, FlagManual);
}

bool ZtSCMOS::contrastRange(int& minimum, int& maximum, int& def)
{
    return channelRange(contrastChannel, minimum, maximum, def);
}

bool ZtSCMOS::setContrast(int v)
{
    return setChannel(contrastChannel, v);
}

bool ZtSCMOS::gammaRange(int& minimum, int& maximum, int& def)
{
    return channelRange(gammaChannel, minimum, maximum, def);
}

bool ZtSCMOS::setGamma(int v)
{
    return setChannel(gammaChannel, v);
}

int ZtSCMOS::powerFrequency()
{
    int v = 0;
    // The result is a code: 0 for 50 Hz, 1 for 60 Hz, 2 for none. Register 6 holds it directly,
    // kind 6 has 0 and 1 swapped, and the standard property uses 1, 2 and 0. There a failed read
    // gives 0 and so counts as none.
    if (deviceKind == 4 || deviceKind == 5)
        return readRegister(6, &v) ? v : 0;
    if (deviceKind == 6) {
        if (!readCommand(27, &v))
            return 0;
        return v == 1 ? 0 : v == 0 ? 1 : v;
    }
    v = value(VPA, PowerLineFrequency);
    return v == 1 ? 0 : v == 2 ? 1 : 2;
}

bool ZtSCMOS::setPowerFrequency(int code)
{
    // The mappings below are the inverse of those in powerFrequency and must change together with
    // them: 60 Hz, code 1, is written as 1 to the register, 0 to kind 6 and 2 to the standard
    // property.
    if (code < 0 || code > 2)
        return false;
    if (deviceKind == 4 || deviceKind == 5)
        return writeRegister(6, code);
    if (deviceKind == 6)
        return writeCommand(27, code == 0 ? 1 : code == 1 ? 0 : 2);
    return set(VPA, PowerLineFrequency, code == 0 ? 1 : code == 1 ? 2 : 0, FlagManual);
}

bool ZtSCMOS::setColorMode(int mode)
{
    if (deviceKind == 4)
        return writeRegister(1, mode);
    return deviceKind == 6 && writeCommand(32, mode);
}

bool ZtSCMOS::probeFlip(int axis)
{
    // Here the probe only reads and leaves the flip as it is; a profile device is taken to have
    // both axes without being asked. The registers are 3 and 4, the commands 2 and 3, so the
    // numbers cannot be shared.
    if (xu())
        return true;
    int v = 0;
    if (deviceKind == 4)
        return readRegister(axis == 0 ? 3 : 4, &v);
    return commandKind() && readCommand(axis == 0 ? 2 : 3, &v);
}

bool ZtSCMOS::setFlip(int axis, bool on)
{
    if (xu())
        return xuSet(axis == 0 ? ZTSCMOSXU::FlipHorizontal : ZTSCMOSXU::FlipVertical, on ? 1 : 0);
    if (deviceKind == 4)
        return writeRegister(axis == 0 ? 3 : 4, on ? 1 : 0);
    return commandKind() && writeCommand(axis == 0 ? 2 : 3, on ? 1 : 0);
}

bool ZtSCMOS::sharpnessRange(int& minimum, int& maximum, int& def)
{
    return channelRange(sharpnessChannel, minimum, maximum, def);
}

bool ZtSCMOS::setSharpness(int v)
{
    return setChannel(sharpnessChannel, v);
}

bool ZtSCMOS::denoiseRange(int& minimum, int& maximum, int& def)
{
    // Kind 3 has no denoise on either of its routes, so it ends in false below.
    if (deviceKind == 4)
        return fixed(minimum, maximum, def, 0, 7, 5);
    return commandKind() && commandRange(5, minimum, maximum, def);
}

bool ZtSCMOS::setDenoise(int v)
{
    if (deviceKind == 4)
        return writeRegister(73, v);
    return commandKind() && writeCommand(5, v);
}
