// Tells when devices come or go: watches the kernel's device events of the subsystems
// "usb" and "video4linux" through libudev and reports a burst of them as one change,
// as the desktop's device-change message does. Where udev is not available it stays
// quiet. notifyChange() feeds the same path (tests, and callers with their own source).
#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;
struct udev;
struct udev_monitor;

class DeviceChangeMonitor : public QObject
{
    Q_OBJECT

public:
    // Events closer together than this are one change.
    static constexpr int mergeMilliseconds = 300;

    explicit DeviceChangeMonitor(QObject* parent = nullptr);
    ~DeviceChangeMonitor() override;

    // Whether the system's device events are watched.
    bool watching() const { return notifier != nullptr; }
    void notifyChange();

signals:
    void devicesChanged();

private:
    void readEvents();

    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    QSocketNotifier* notifier = nullptr;
    QTimer merge;
};
