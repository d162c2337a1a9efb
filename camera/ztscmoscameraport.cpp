/*
 * Turns the capture port's device list into camera-list entries, and an entry's path back into a
 * device object over its opened node. The path is the only link between the two steps:
 * enumerateDevices builds it, parsePath splits it, and createDevice checks both parts against a
 * newly read list before it opens the node. With a null port the list is empty and no device is
 * made.
 */
#include "ztscmoscameraport.h"

#include "captureport.h"
#include "sdkfunctiontable.h"
#include "v4l2captureport.h"
#include "v4l2system.h"
#include "ztscmosdevicetable.h"

#include <QRegularExpression>

using namespace capture;

ZTSCMOSCAMERAPORT::ZTSCMOSCAMERAPORT(std::shared_ptr<CapturePort> port, QObject* parent)
    : ZTSCMOSCAMERA(parent), port(std::move(port))
{}

ZTSCMOSCAMERAPORT::~ZTSCMOSCAMERAPORT() = default;

bool ZTSCMOSCAMERAPORT::parsePath(const QString& path, QString* node, QString* usbId)
{
    // The node ends at the first '#': "/dev/video0#vid_12ab&pid_34cd" gives "/dev/video0" and
    // "vid_12ab&pid_34cd". Uppercase hex digits do not match.
    static const QRegularExpression form(QStringLiteral("^([^#]+)#(vid_[0-9a-f]{4}&pid_[0-9a-f]{4})$"));
    const QRegularExpressionMatch m = form.match(path);
    if (!m.hasMatch())
        return false;
    // Either output may be null when a caller needs just the check or one part.
    if (node)
        *node = m.captured(1);
    if (usbId)
        *usbId = m.captured(2);
    return true;
}

QVector<UvcDevice> ZTSCMOSCAMERAPORT::enumerateDevices()
{
    QVector<UvcDevice> list;
    if (!port)
        return list;
    for (const CaptureDeviceInfo& info : port->devices()) {
        // A node name that could not be told from the identifiers is never offered.
        if (info.node.isEmpty() || info.node.contains(QLatin1Char('#')) || info.name.isEmpty())
            continue;
        UvcDevice device;
        device.path = info.node + QLatin1Char('#') + info.usbId();
        device.name = info.name;
        if (!ZtSCMOSDeviceTable::isListed(device.path))
            continue;
        // A model name from the table replaces the reported one; an empty result keeps it.
        const QString model = ZtSCMOSDeviceTable::modelName(device.path);
        if (!model.isEmpty())
            device.name = model;
        list.append(device);
    }
    return list;
}

std::unique_ptr<ZtSCMOS> ZTSCMOSCAMERAPORT::createDevice(const QString& path)
{
    QString node;
    QString usbId;
    if (!port || !parsePath(path, &node, &usbId))
        return nullptr;
    // The node must still be the same device: after a re-plug another camera may hold it.
    bool present = false;
    for (const CaptureDeviceInfo& info : port->devices())
        present = present || (info.node == node && info.usbId() == usbId);
    if (!present)
        return nullptr;
    std::unique_ptr<CaptureDevice> device = port->openDevice(node);
    if (!device)
        return nullptr;
    return std::make_unique<ZtSCMOS>(std::move(device), path);
}

std::shared_ptr<CapturePort> ZTSCMOSCAMERAPORT::systemPort()
{
    MjpegDecoderEntries decoder;
    // Without the SDK table the decoder entries stay as default-constructed, and the port is still
    // made.
    if (sdkTable) {
        decoder.open = sdkTable->MJPGDecoderOpen.get();
        decoder.decode = sdkTable->MJPGDecoderDecode.get();
        decoder.close = sdkTable->MJPGDecoderClose.get();
    }
    return std::make_shared<V4l2CapturePort>(decoder, V4l2System::host());
}
