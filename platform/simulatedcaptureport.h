// A capture port in memory, for tests and for running without cameras: devices with
// property tables, a register device (the address on gamma, the data on hue), a command
// device (the command on roll, the data on zoom, its range on hue and ids 10/11/12),
// extension units with a register file, frames made from RGB24 or MJPEG on a thread of
// their own, faults on demand and a log of every request with its time.
#pragma once

#include "captureport.h"

#include <QMap>
#include <QSet>
#include <QSize>
#include <QStringList>

#include <memory>

struct SimulatedProperty
{
    capture::PropertyRange range;
    int value = 0;
    int flags = capture::FlagManual;
};

// A property with a step of one, as device tables in tests write it.
inline SimulatedProperty simulatedProperty(int lo, int hi, int def, int value,
                                           int caps = capture::FlagManual,
                                           int flags = capture::FlagManual)
{
    SimulatedProperty p;
    p.range = {lo, hi, 1, def, caps};
    p.value = value;
    p.flags = flags;
    return p;
}

struct SimulatedCommand
{
    int value = 0;
    int minimum = 0;
    int maximum = 0;
    int defaultValue = 0;
};

struct SimulatedDeviceProfile
{
    enum Protocol { Standard, Register, Command };

    capture::CaptureDeviceInfo info;
    QVector<capture::CaptureFormat> formats; // FormatRgb24 or FormatMjpeg; the first is current
    Protocol protocol = Standard;
    QMap<QPair<int, int>, SimulatedProperty> properties; // (PropertySet, id)
    QMap<int, int> registers;                             // Register: the register file
    QMap<int, SimulatedCommand> commands;                 // Command: the command set
    QMap<QByteArray, QMap<int, QByteArray>> extensionUnits; // GUID -> selector -> current bytes
    // An image sensor's registers behind the extension unit with this GUID: selector 2 or 4
    // takes the address (2 bytes) of an 8- or 16-bit register, selector 3 or 5 reads or
    // writes it (1 or 2 bytes). A selector listed in extensionUnits answers from there.
    QByteArray sensorUnit;
    QMap<int, int> sensorRegisters;
    QSet<int> sensorReadOnly; // registers whose writes the sensor refuses
    QByteArray jpeg;                                      // what MJPEG formats deliver
    int frameIntervalMs = 16;

    void setProperty(capture::PropertySet set, int id, SimulatedProperty p)
    {
        properties.insert({int(set), id}, p);
    }
    // The USB identifiers from a device table's entry, "vid_XXXX&pid_YYYY" (hexadecimal).
    void setUsbIds(const QString& entry)
    {
        info.vendorId = uint16_t(entry.mid(4, 4).toUInt(nullptr, 16));
        info.productId = uint16_t(entry.mid(13, 4).toUInt(nullptr, 16));
    }
};

class SimulatedCapturePort final : public capture::CapturePort
{
public:
    struct Request
    {
        QString text;    // "set vpa 5 12 0", "get cc 3", "range vpa 9", "xu <guid> 2 81", ...
        qint64 microseconds; // since the port was made
    };

    explicit SimulatedCapturePort(capture::MjpegDecoderEntries decoder = {});
    ~SimulatedCapturePort() override;

    void addDevice(const SimulatedDeviceProfile& profile);
    // The device goes: listing drops it and a streaming device reports the removal.
    void removeDevice(const QString& node);

    // The next count requests of this kind fail: "open", "setFormat", "start", "range",
    // "get", "set", "xu" or "frame" (a frame that is not delivered).
    void failNext(const QString& operation, int count = 1);
    // The format a device answers whatever is asked (a device that keeps its own).
    void refuseFormats(const QString& node, bool refuse);
    // Frames of this size instead of the format's (a device that misreports its format).
    void setFrameSizeOverride(const QString& node, QSize size);

    QVector<Request> requests() const;
    QStringList requestTexts() const;
    void clearRequests();
    int framesDelivered(const QString& node) const;

    // The state of a device, read by tests.
    int propertyValue(const QString& node, capture::PropertySet set, int id) const;
    int registerValue(const QString& node, int address) const;
    int commandValue(const QString& node, int command) const;
    QByteArray extensionValue(const QString& node, const QByteArray& guid, int selector) const;
    int sensorRegister(const QString& node, int address) const;
    // Changes a device's state behind the caller's back (another program, the device itself).
    void setSensorRegister(const QString& node, int address, int value);
    void setExtensionValue(const QString& node, const QByteArray& guid, int selector, const QByteArray& value);

    QVector<capture::CaptureDeviceInfo> devices() override;
    std::unique_ptr<capture::CaptureDevice> openDevice(const QString& node) override;

    struct State;

private:
    std::shared_ptr<State> state;
};
