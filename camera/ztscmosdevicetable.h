// The maker's video-capture cameras by USB identifiers: which devices are listed at all,
// the device kind (3 to 6), the fixed model names that replace a device's own name, the
// sensor profile of a model and the models whose last resolution is dropped. Every
// decision is made from the device path, which holds "vid_xxxx&pid_xxxx" (lower-case hex);
// an entry matches when its string is a case-sensitive substring of the path.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class ZtSCMOSDeviceTable
{
public:
    // "vid_%04x&pid_%04x" of one identifier pair.
    static QString usbIdString(uint16_t vendorId, uint16_t productId);

    // The strings of each table, in table order.
    static QStringList listedDevices();
    static QStringList kindStrings(int kind);             // kinds 4, 5, 6
    static QStringList sensorProfileStrings(int profile); // profiles 1 to 9
    static QStringList shortResolutionListStrings();

    // Only listed devices are offered to the user.
    static bool isListed(const QString& path);
    // Kinds 4, 5 and 6 are tried in this order, the first hit decides; otherwise 3.
    static int kind(const QString& path);
    // The fixed model name for the kind-4 string and the two kind-5 strings; empty otherwise.
    static QString modelName(const QString& path);
    // 1 to 9, or 0 when the model has no sensor profile.
    static int sensorProfile(const QString& path);
    static bool hasShortResolutionList(const QString& path);
};
