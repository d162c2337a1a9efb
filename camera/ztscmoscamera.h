// The enumerator of the maker's standard video-capture cameras: the device list for the
// camera list and the device object of one of them, made from its path. The control panel
// and the camera use only this interface; ZTSCMOSCAMERAPORT implements it over a capture
// port.
#pragma once

#include "ztscmos.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

struct UvcDevice {
    QString path; // names the device node and holds the device's "vid_" and "pid_" parts
    QString name; // shown in the camera list, also the camera's settings group
};

class ZTSCMOSCAMERA : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The maker's devices now present, in the system's order; the position is the index
    // the camera list keeps for an entry.
    virtual QVector<UvcDevice> enumerateDevices() = 0;
    // The device object of a path from enumerateDevices, not yet opened; null when the path
    // is malformed or the device is gone or cannot be opened.
    virtual std::unique_ptr<ZtSCMOS> createDevice(const QString& path) = 0;

public slots:
    virtual void onUVCCamHotplug(QVector<QString> arrived, QVector<QString> removed);

signals:
    // Connected to the control panel's hot-plug slot; arrivals and removals of devices
    // reach the panel through the system's device-change notification instead.
    void scmosHotPlug(QString str);
};
