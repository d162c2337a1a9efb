// Device changes from libudev's netlink monitor, merged by a short single-shot timer.
#include "devicechangemonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

DeviceChangeMonitor::DeviceChangeMonitor(QObject* parent)
    : QObject(parent)
{
    merge.setSingleShot(true);
    merge.setInterval(mergeMilliseconds);
    connect(&merge, &QTimer::timeout, this, &DeviceChangeMonitor::devicesChanged);

    context = udev_new();
    if (!context)
        return;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        monitor = nullptr;
        return;
    }
    const int fd = udev_monitor_get_fd(monitor);
    if (fd < 0)
        return;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &DeviceChangeMonitor::readEvents);
}

DeviceChangeMonitor::~DeviceChangeMonitor()
{
    delete notifier;
    if (monitor)
        udev_monitor_unref(monitor);
    if (context)
        udev_unref(context);
}

void DeviceChangeMonitor::readEvents()
{
    bool any = false;
    // The socket is non-blocking: take everything that is there.
    while (udev_device* device = udev_monitor_receive_device(monitor)) {
        udev_device_unref(device);
        any = true;
    }
    if (any)
        notifyChange();
}

void DeviceChangeMonitor::notifyChange()
{
    merge.start(); // restarts: the change is reported once the burst is over
}
