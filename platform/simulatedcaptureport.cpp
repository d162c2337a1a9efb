/*
 * Plays capture devices from profiles held in memory, covering formats, properties, extension-unit
 * queries and streaming. The port and the devices it opens share one State through a shared_ptr,
 * so an open device outlives the port object. Requests such as start or setProperty are logged
 * before their outcome is known, then look the node up and may be failed by an armed fault.
 * start() runs a thread that makes frames and calls back without the lock; stop() or
 * removeDevice() wakes and ends it.
 */
#include "simulatedcaptureport.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <thread>
#include <vector>

using namespace capture;

namespace {

// What a node remembers between calls. It sits in the shared state and not in the opened device,
// so register values, format and frame count outlast closing and reopening.
struct DeviceState
{
    SimulatedDeviceProfile profile;
    CaptureFormat current;
    bool present = true;
    bool refuseFormats = false;
    // Invalid by default, in which case frames have the size of the current format.
    QSize frameSizeOverride;
    // Serves both protocols: a Gamma write sets it to a register address, a Roll write to a
    // command number. -1 means nothing is chosen.
    int selected = -1;          // the register or command chosen last
    bool selectedForWrite = false;
    int sensorAddress8 = 0;
    int sensorAddress16 = 0;
    int delivered = 0;
};

// Short tag for the log: writing 16 to Gamma without flags is noted as "set vpa 5 16 0".
QString setName(PropertySet set)
{
    return set == PropertySet::CameraControl ? QStringLiteral("cc") : QStringLiteral("vpa");
}

} // namespace

// The mutex guards the maps, the log and the faults. The decoder entries are set once in the
// port's constructor, so the streaming thread reads them without the lock.
struct SimulatedCapturePort::State
{
    mutable std::mutex mutex;
    // Shared by all devices: a notify wakes every streaming thread, and each checks its own
    // condition again.
    std::condition_variable changed;
    MjpegDecoderEntries decoder;
    // Keeps the order of adding, which the map, sorted by key, would lose. Removed nodes leave
    // this list but stay in the map.
    QStringList order;
    QMap<QString, DeviceState> devices;
    QMap<QString, int> faults;
    QVector<Request> log;
    QElapsedTimer clock;

    // Both with the mutex held.
    bool takeFault(const QString& operation)
    {
        // Uses up one armed failure per call: after failNext("set", 2) two writes fail and the
        // third goes through. Faults are kept by operation, not by device, so whichever device
        // asks first takes one.
        auto it = faults.find(operation);
        if (it == faults.end() || *it <= 0)
            return false;
        --*it;
        return true;
    }
    // The time is in microseconds since the port was created.
    void note(const QString& text) { log.append({text, clock.nsecsElapsed() / 1000}); }
};

namespace {

using State = SimulatedCapturePort::State;

// A handle on one node that owns just the thread and the decoder. The node is looked up anew for
// each request, so a removal takes effect at once, even on a device already open.
class SimulatedCaptureDevice final : public CaptureDevice
{
public:
    SimulatedCaptureDevice(std::shared_ptr<State> state, QString node) : state(std::move(state)), node(std::move(node)) {}

    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // first.
    ~SimulatedCaptureDevice() override { stop(); }

    QVector<CaptureFormat> formats() override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        DeviceState* d = device();
        return d ? d->profile.formats : QVector<CaptureFormat>{};
    }

    CaptureFormat currentFormat() override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        DeviceState* d = device();
        return d ? d->current : CaptureFormat{};
    }

    bool setFormat(const CaptureFormat& format) override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->note(QStringLiteral("format %1x%2").arg(format.width).arg(format.height));
        DeviceState* d = device();
        // The order decides when a fault is used up: not for a missing device or while a thread
        // exists, but before the format itself is judged. A thread that ended through removal
        // still counts until stop() joins it.
        if (!d || thread.joinable() || state->takeFault(QStringLiteral("setFormat")) || d->refuseFormats ||
            !d->profile.formats.contains(format))
            return false;
        d->current = format;
        return true;
    }

    bool start(FrameCallback onFrame, RemovedCallback onRemoved) override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->note(QStringLiteral("start"));
        DeviceState* d = device();
        if (!d || thread.joinable() || state->takeFault(QStringLiteral("start")) || d->current.width <= 0 ||
            d->current.height <= 0)
            return false;
        if (d->current.pixelFormat == FormatMjpeg) {
            // MJPEG needs all three decoder entries and a handle for the current size; without
            // them start fails before any thread exists.
            if (!state->decoder || !(decoderHandle = state->decoder.open(FormatMjpeg, d->current.width, d->current.height)))
                return false;
        }
        // Both flags are set before the thread is created, or a stopping flag left from the last
        // run would end it at once.
        stopping = false;
        streaming = true;
        thread = std::thread([this, onFrame = std::move(onFrame), onRemoved = std::move(onRemoved)] {
            run(onFrame, onRemoved);
        });
        return true;
    }

    void stop() override
    {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Set with the mutex held so that the streaming thread cannot check the flag, miss the
            // notify and then sleep on until its frame is due.
            stopping = true;
            state->changed.notify_all();
        }
        // A frame callback may call stop() on the streaming thread, which cannot join itself. The
        // flag then ends the loop on its next pass, and a later stop() from another thread joins
        // it and closes the decoder.
        if (!thread.joinable() || thread.get_id() == std::this_thread::get_id())
            return;
        // Joined without the mutex: the loop needs it to get to its exit, so holding it here would
        // deadlock.
        thread.join();
        streaming = false;
        // The decoder is closed only after the join, when no frame can be using it any more.
        // "stop" is logged only if there was a thread to join.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->note(QStringLiteral("stop"));
        if (decoderHandle)
            state->decoder.close(decoderHandle);
        decoderHandle = nullptr;
    }

    bool isStreaming() const override { return streaming.load(); }

    bool propertyRange(PropertySet set, int id, PropertyRange* range) override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->note(QStringLiteral("range %1 %2").arg(setName(set)).arg(id));
        DeviceState* d = device();
        if (!d || !range || state->takeFault(QStringLiteral("range")))
            return false;
        // Ranges come from the property table even for ids to which the register or command
        // protocol gives another meaning.
        auto p = d->profile.properties.constFind({int(set), id});
        if (p == d->profile.properties.cend())
            return false;
        *range = p->range;
        return true;
    }

    bool property(PropertySet set, int id, int* value, int* flags) override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->note(QStringLiteral("get %1 %2").arg(setName(set)).arg(id));
        DeviceState* d = device();
        if (!d || state->takeFault(QStringLiteral("get")))
            return false;
        int v = 0;
        // read() fills the flags only for ordinary properties, so register and command data report
        // manual.
        int f = FlagManual;
        if (!read(*d, set, id, &v, &f))
            return false;
        if (value)
            *value = v;
        if (flags)
            *flags = f;
        return true;
    }

    bool setProperty(PropertySet set, int id, int value, int flags) override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->note(QStringLiteral("set %1 %2 %3 %4").arg(setName(set)).arg(id).arg(value).arg(flags));
        DeviceState* d = device();
        if (!d || state->takeFault(QStringLiteral("set")))
            return false;
        return write(*d, set, id, value, flags);
    }

    bool extensionQuery(const QByteArray& guid, int selector, XuRequest request, QByteArray* data) override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->note(QStringLiteral("xu %1 %2 %3")
                        .arg(QString::fromLatin1(guid.toHex()))
                        .arg(selector)
                        .arg(int(request), 2, 16, QLatin1Char('0')));
        DeviceState* d = device();
        // At least one byte is required because the XuGetInfo answers write byte 0 without
        // checking the size again.
        if (!d || !data || data->isEmpty() || state->takeFault(QStringLiteral("xu")))
            return false;
        auto unit = d->profile.extensionUnits.find(guid);
        // Selectors 2 to 5 of the sensor unit reach the sensor registers, unless the profile
        // defines the selector itself; that definition wins.
        if (guid == d->profile.sensorUnit && selector >= 2 && selector <= 5 &&
            (unit == d->profile.extensionUnits.end() || !unit->contains(selector)))
            return sensorQuery(*d, selector, request, data);
        if (unit == d->profile.extensionUnits.end())
            return false;
        auto reg = unit->find(selector);
        if (reg == unit->end())
            return false;
        switch (request) {
        case XuGetLen:
            // The length is answered as two bytes, low byte first: a register of 300 bytes gives
            // 0x2C, 0x01.
            if (data->size() != 2)
                return false;
            (*data)[0] = char(reg->size() & 0xFF);
            (*data)[1] = char(reg->size() >> 8);
            return true;
        case XuGetInfo:
            (*data)[0] = 3; // get and set
            return true;
        case XuSetCur:
            // A register keeps its size: shorter or longer data is refused, not padded or cut.
            if (data->size() != reg->size())
                return false;
            *reg = *data;
            return true;
        default:
            // Current, minimum, maximum, resolution and default all read the register.
            if (data->size() != reg->size())
                return false;
            *data = *reg;
            return true;
        }
    }

private:
    // Two pairs of selectors work on one register map: 2 sets the address for data selector 3 (one
    // byte), 4 the address for data selector 5 (two bytes). The address has to be written before
    // the data is read or written.
    static bool sensorQuery(DeviceState& d, int selector, XuRequest request, QByteArray* data)
    {
        const bool address = selector == 2 || selector == 4;
        const int length = address ? 2 : selector == 3 ? 1 : 2;
        if (request == XuGetLen) {
            if (data->size() != 2)
                return false;
            (*data)[0] = char(length);
            (*data)[1] = 0;
            return true;
        }
        if (request == XuGetInfo) {
            (*data)[0] = 3;
            return true;
        }
        if (data->size() != length)
            return false;
        // Each pair remembers its own address, so choosing one through selector 4 leaves that of
        // selector 2 alone.
        int& chosen = selector <= 3 ? d.sensorAddress8 : d.sensorAddress16;
        // Selector 3 sees the low byte only: a register holding 0x1234 reads as 0x34, and writing
        // 0x56 there stores 0x0056, dropping the high byte.
        const int mask = selector == 3 ? 0xFF : 0xFFFF;
        auto word = [&] {
            // The casts to uint8_t keep bytes from 0x80 up from being sign-extended where char is
            // signed. Bytes 0x34, 0x12 give 0x1234.
            return int(uint8_t((*data)[0])) | (length == 2 ? int(uint8_t((*data)[1])) << 8 : 0);
        };
        if (request == XuSetCur) {
            if (address)
                chosen = word();
            else if (d.profile.sensorReadOnly.contains(chosen))
                return false;
            else
                d.profile.sensorRegisters[chosen] = word() & mask;
            return true;
        }
        // A register never written reads as 0 and is not added to the map. Minimum, maximum and
        // default requests get the current value too.
        const int v = address ? chosen : d.profile.sensorRegisters.value(chosen) & mask;
        (*data)[0] = char(v & 0xFF);
        if (length == 2)
            (*data)[1] = char((v >> 8) & 0xFF);
        return true;
    }

    // Call with the mutex held. The pointer is good only while it stays held, since the map may
    // change afterwards; a removed device answers null.
    DeviceState* device()
    {
        auto it = state->devices.find(node);
        return it != state->devices.end() && it->present ? &*it : nullptr;
    }

    // In the register protocol a write to Gamma chooses the address and Hue then reads or writes
    // the value at it.
    static bool isAddress(const DeviceState& d, PropertySet set, int id)
    {
        return d.profile.protocol == SimulatedDeviceProfile::Register && set == PropertySet::VideoProcAmp && id == Gamma;
    }
    static bool isRegisterData(const DeviceState& d, PropertySet set, int id)
    {
        return d.profile.protocol == SimulatedDeviceProfile::Register && set == PropertySet::VideoProcAmp && id == Hue;
    }
    // In the command protocol Roll chooses the command and Zoom carries its value. Roll 5 with
    // FlagManual, then Zoom 80 with FlagManual, sets command 5 to 80; Roll 5 with FlagNone makes
    // it readable again.
    static bool isCommand(const DeviceState& d, PropertySet set, int id)
    {
        return d.profile.protocol == SimulatedDeviceProfile::Command && set == PropertySet::CameraControl && id == Roll;
    }
    static bool isCommandData(const DeviceState& d, PropertySet set, int id)
    {
        return d.profile.protocol == SimulatedDeviceProfile::Command && set == PropertySet::CameraControl && id == Zoom;
    }
    static bool isCommandRange(const DeviceState& d, PropertySet set, int id)
    {
        return d.profile.protocol == SimulatedDeviceProfile::Command && set == PropertySet::VideoProcAmp &&
               (id == Hue || id == DigitalMultiplier || id == DigitalMultiplierLimit || id == WhiteBalanceComponent);
    }

    bool read(DeviceState& d, PropertySet set, int id, int* value, int* flags)
    {
        if (isRegisterData(d, set, id)) {
            if (!d.profile.registers.contains(d.selected))
                return false;
            *value = d.profile.registers.value(d.selected);
            return true;
        }
        if (isCommandData(d, set, id)) {
            // A command chosen for writing cannot be read; it has to be chosen again with
            // FlagNone.
            if (!d.profile.commands.contains(d.selected) || d.selectedForWrite)
                return false;
            *value = d.profile.commands.value(d.selected).value;
            return true;
        }
        if (isCommandRange(d, set, id)) {
            if (!d.profile.commands.contains(d.selected) || d.selectedForWrite)
                return false;
            // Hue answers the minimum and DigitalMultiplier the maximum; the other two ids both
            // answer the default value.
            const SimulatedCommand c = d.profile.commands.value(d.selected);
            *value = id == Hue ? c.minimum : id == DigitalMultiplier ? c.maximum : c.defaultValue;
            return true;
        }
        // Reading Gamma or Roll also ends up here: they choose an address or command only when
        // written.
        auto p = d.profile.properties.constFind({int(set), id});
        if (p == d.profile.properties.cend())
            return false;
        *value = p->value;
        *flags = p->flags;
        return true;
    }

    bool write(DeviceState& d, PropertySet set, int id, int value, int flags)
    {
        if (isAddress(d, set, id)) {
            // A refused choice leaves the earlier one in force.
            if (flags != FlagNone || !d.profile.registers.contains(value))
                return false;
            d.selected = value;
            return true;
        }
        if (isRegisterData(d, set, id)) {
            if (flags != FlagNone || !d.profile.registers.contains(d.selected))
                return false;
            d.profile.registers[d.selected] = value;
            return true;
        }
        if (isCommand(d, set, id)) {
            if ((flags != FlagNone && flags != FlagManual) || !d.profile.commands.contains(value))
                return false;
            d.selected = value;
            // The flag tells the direction: FlagManual prepares a write, FlagNone a read.
            d.selectedForWrite = flags == FlagManual;
            return true;
        }
        if (isCommandData(d, set, id)) {
            if (flags != FlagManual || !d.selectedForWrite || !d.profile.commands.contains(d.selected))
                return false;
            d.profile.commands[d.selected].value = value;
            return true;
        }
        auto p = d.profile.properties.find({int(set), id});
        if (p == d.profile.properties.end())
            return false;
        // Automatic wins if both flags are given. The value passed along is ignored and the stored
        // one stays.
        if (flags & FlagAuto) {
            if (!(p->range.capsFlags & FlagAuto))
                return false;
            p->flags = FlagAuto;
            return true;
        }
        // Both limits are allowed: with 0 to 100, 100 is taken, while 101 is refused and changes
        // nothing.
        if (value < p->range.minimum || value > p->range.maximum)
            return false;
        p->value = value;
        // With FlagNone the mode stays as it was, so an automatic property takes the new value and
        // remains automatic.
        if (flags & FlagManual)
            p->flags = FlagManual;
        return true;
    }

    // The streaming thread: one frame per interval until stopped or the device goes.
    void run(const FrameCallback& onFrame, const RemovedCallback& onRemoved)
    {
        std::vector<unsigned char> frame;
        int number = 0;
        // Frames come on a fixed schedule, as from a sensor: the time spent making and
        // handing on a frame does not lengthen the interval; a late frame starts a new one.
        auto due = std::chrono::steady_clock::now();
        for (;;) {
            // Copies filled under the lock, so that the frame can be made without holding it.
            CaptureFormat format;
            QSize size;
            QByteArray jpeg;
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                DeviceState* d = device();
                const int interval = d ? d->profile.frameIntervalMs : 0;
                due += std::chrono::milliseconds(interval);
                const auto now = std::chrono::steady_clock::now();
                // With a 40 ms interval and a frame due at 100, the next is due at 140 even if 15
                // ms went into making it. If that took 60 ms, the time is already 160 and the
                // schedule goes on from there.
                if (due < now)
                    due = now;
                // The wait releases the mutex and ends when the frame is due, or early on a stop
                // or removal.
                state->changed.wait_until(lock, due, [this] { return stopping.load() || !device(); });
                if (stopping.load())
                    return;
                // Looked up again because the map may have changed while the wait had released the
                // mutex.
                d = device();
                if (!d) {
                    // Cleared before the callback, so isStreaming() already answers false inside
                    // it. The mutex is released first so that the callback may call the port or
                    // the device.
                    streaming = false;
                    lock.unlock();
                    if (onRemoved)
                        onRemoved();
                    return;
                }
                // A failed frame costs one interval: nothing is delivered and the picture number
                // does not advance.
                if (state->takeFault(QStringLiteral("frame")))
                    continue;
                format = d->current;
                size = d->frameSizeOverride.isValid() ? d->frameSizeOverride : QSize(format.width, format.height);
                jpeg = d->profile.jpeg;
            }
            const int stride = bgrStride(size.width());
            // Reuses the buffer between frames; the zero fill also clears the padding at the end
            // of each row.
            frame.assign(size_t(stride) * size_t(size.height()), 0);
            if (format.pixelFormat == FormatMjpeg) {
                int w = 0;
                int h = 0;
                const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
                // The size in the JPEG is compared before decoding because the buffer holds
                // exactly the expected frame. On a mismatch or a decoder error the frame is
                // skipped.
                if (!jpegFrameSize(data, size_t(jpeg.size()), &w, &h) || w != size.width() || h != size.height() ||
                    state->decoder.decode(decoderHandle, data, jpeg.size(), frame.data()) < 0)
                    continue;
            } else {
                // A moving test picture: red across, green down, blue with the frame number.
                for (int y = 0; y < size.height(); ++y) {
                    // Rows are stored bottom-up: at a height of 480, picture row 0 goes into
                    // buffer row 479.
                    unsigned char* row = frame.data() + size_t(size.height() - 1 - y) * size_t(stride);
                    for (int x = 0; x < size.width(); ++x) {
                        // The casts keep the low byte, so the colours repeat every 256 steps:
                        // column 300 has red 44.
                        row[3 * x] = static_cast<unsigned char>(number);
                        row[3 * x + 1] = static_cast<unsigned char>(y);
                        row[3 * x + 2] = static_cast<unsigned char>(x);
                    }
                }
            }
            ++number;
            {
                // Counted before the callback, so a receiver that asks framesDelivered() finds its
                // own frame included.
                std::lock_guard<std::mutex> lock(state->mutex);
                if (DeviceState* d = device())
                    ++d->delivered;
            }
            if (onFrame)
                onFrame(frame.data(), size.width(), size.height());
        }
    }

    std::shared_ptr<State> state;
    const QString node;
    std::thread thread;
    // Atomic because isStreaming() reads its flag without taking the mutex.
    std::atomic<bool> stopping{false};
    std::atomic<bool> streaming{false};
    void* decoderHandle = nullptr;
};

} // namespace

SimulatedCapturePort::SimulatedCapturePort(MjpegDecoderEntries decoder) : state(std::make_shared<State>())
{
    state->decoder = decoder;
    state->clock.start();
}

SimulatedCapturePort::~SimulatedCapturePort() = default;

void SimulatedCapturePort::addDevice(const SimulatedDeviceProfile& profile)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    // Starts from a fresh state: adding a known node again replaces its values, resets its frame
    // count and makes a removed device present again. Without formats the size stays 0 by 0, and
    // start refuses that.
    DeviceState d;
    d.profile = profile;
    if (!profile.formats.isEmpty())
        d.current = profile.formats.front();
    if (!state->order.contains(profile.info.node))
        state->order.append(profile.info.node);
    state->devices.insert(profile.info.node, d);
}

void SimulatedCapturePort::removeDevice(const QString& node)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->order.removeAll(node);
    auto it = state->devices.find(node);
    if (it != state->devices.end())
        it->present = false;
    // Wakes a waiting streaming thread, which then reports the removal without waiting for its
    // next frame.
    state->changed.notify_all();
}

void SimulatedCapturePort::failNext(const QString& operation, int count)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    // Replaces the count still open instead of adding to it; 0 disarms the fault.
    state->faults[operation] = count;
}

void SimulatedCapturePort::refuseFormats(const QString& node, bool refuse)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    // Checked first because operator[] would create an entry for an unknown node.
    if (state->devices.contains(node))
        state->devices[node].refuseFormats = refuse;
}

void SimulatedCapturePort::setFrameSizeOverride(const QString& node, QSize size)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->devices.contains(node))
        state->devices[node].frameSizeOverride = size;
}

QVector<SimulatedCapturePort::Request> SimulatedCapturePort::requests() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    // Returns a copy, so the caller can go through it while other threads keep logging.
    return state->log;
}

QStringList SimulatedCapturePort::requestTexts() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    QStringList texts;
    for (const Request& r : state->log)
        texts.append(r.text);
    return texts;
}

void SimulatedCapturePort::clearRequests()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->log.clear();
}

int SimulatedCapturePort::framesDelivered(const QString& node) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    // An unknown node yields a default state and thus 0; a removed one still answers with its last
    // count.
    return state->devices.value(node).delivered;
}

int SimulatedCapturePort::propertyValue(const QString& node, PropertySet set, int id) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->devices.value(node).profile.properties.value({int(set), id}).value;
}

int SimulatedCapturePort::registerValue(const QString& node, int address) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->devices.value(node).profile.registers.value(address);
}

int SimulatedCapturePort::sensorRegister(const QString& node, int address) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->devices.value(node).profile.sensorRegisters.value(address);
}

// Ignores the read-only list and is not logged, so a value can be planted that the device itself
// refuses to write.
void SimulatedCapturePort::setSensorRegister(const QString& node, int address, int value)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    auto it = state->devices.find(node);
    if (it != state->devices.end())
        it->profile.sensorRegisters[address] = value;
}

// Creates the unit and selector if needed, and the size of the value becomes the register's
// length. On the sensor unit, setting one of selectors 2 to 5 takes it away from the sensor
// registers.
void SimulatedCapturePort::setExtensionValue(const QString& node, const QByteArray& guid, int selector,
                                             const QByteArray& value)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    auto it = state->devices.find(node);
    if (it != state->devices.end())
        it->profile.extensionUnits[guid][selector] = value;
}

int SimulatedCapturePort::commandValue(const QString& node, int command) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->devices.value(node).profile.commands.value(command).value;
}

QByteArray SimulatedCapturePort::extensionValue(const QString& node, const QByteArray& guid, int selector) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->devices.value(node).profile.extensionUnits.value(guid).value(selector);
}

QVector<CaptureDeviceInfo> SimulatedCapturePort::devices()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    QVector<CaptureDeviceInfo> list;
    // Walks the order list, so removed devices are left out though the map still has them.
    for (const QString& node : state->order)
        list.append(state->devices.value(node).profile.info);
    return list;
}

std::unique_ptr<CaptureDevice> SimulatedCapturePort::openDevice(const QString& node)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->note(QStringLiteral("open %1").arg(node));
    auto it = state->devices.find(node);
    if (it == state->devices.end() || !it->present || state->takeFault(QStringLiteral("open")))
        return nullptr;
    // A newly opened device has to choose its register or command again. Other handles on the same
    // node share this state and lose their choice too.
    it->selected = -1;
    return std::make_unique<SimulatedCaptureDevice>(state, node);
}
