/*
 * Answers questions about a camera from its device path by searching that path for identifier
 * strings, which are expanded on demand from compact runs of product numbers. The queries differ
 * in which runs they consult and in what they answer when nothing matches. Apart from the cached
 * list of listed devices no state is kept, so they can be called in any order.
 */
#include "ztscmosdevicetable.h"

#include "appidentity.h"

namespace {

constexpr uint16_t makerVendor = 0x3e5d;

// A run of consecutive product identifiers of the maker.
struct ProductRun {
    uint16_t first;
    int count;
};

// Runs expand in order, lowest product first: {0x3201, 2} gives "vid_3e5d&pid_3201" and then
// "vid_3e5d&pid_3202".
QStringList strings(std::initializer_list<ProductRun> runs)
{
    QStringList list;
    for (const ProductRun& run : runs)
        for (int i = 0; i < run.count; ++i)
            list.append(ZtSCMOSDeviceTable::usbIdString(makerVendor, uint16_t(run.first + i)));
    return list;
}

// Kind 4: one model; kind 5: two; kind 6: fourteen.
const ProductRun kind4Products[] = {{0x4001, 1}};
const ProductRun kind5Products[] = {{0x5001, 2}};
const ProductRun kind6Products[] = {{0x6001, 14}};

// Sensor profiles 1 to 9, fourteen models: 1, 2, 2, 2, 1, 2, 1, 2, 1 per profile.
const ProductRun profileProducts[9] = {{0x3101, 1}, {0x3201, 2}, {0x3301, 2}, {0x3401, 2}, {0x3501, 1},
                                       {0x3601, 2}, {0x3701, 1}, {0x3801, 2}, {0x3901, 1}};

// The plain kind-3 models without a profile.
const ProductRun plainProducts[] = {{0x2001, 90}};

bool containsAny(const QString& path, const QStringList& list)
{
    for (const QString& s : list)
        if (path.contains(s, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace

QString ZtSCMOSDeviceTable::usbIdString(uint16_t vendorId, uint16_t productId)
{
    return QString::asprintf("vid_%04x&pid_%04x", unsigned(vendorId), unsigned(productId));
}

QStringList ZtSCMOSDeviceTable::listedDevices()
{
    // Built on the first call and kept, since isListed() searches it for each path. The runs add
    // up to 121 strings: 90 plain, 14 with a profile, then 1, 2 and 14 for kinds 4 to 6.
    static const QStringList list = [] {
        QStringList l = strings({plainProducts[0]});
        for (const ProductRun& run : profileProducts)
            l += strings({run});
        l += strings({kind4Products[0]});
        l += strings({kind5Products[0]});
        l += strings({kind6Products[0]});
        return l;
    }();
    return list;
}

QStringList ZtSCMOSDeviceTable::kindStrings(int kind)
{
    switch (kind) {
    case 4:
        return strings({kind4Products[0]});
    case 5:
        return strings({kind5Products[0]});
    case 6:
        return strings({kind6Products[0]});
    default:
        // Kind 3 lands here too: it has no strings of its own and is what kind() answers when no
        // other kind matches.
        return {};
    }
}

QStringList ZtSCMOSDeviceTable::sensorProfileStrings(int profile)
{
    if (profile < 1 || profile > 9)
        return {};
    return strings({profileProducts[profile - 1]});
}

QStringList ZtSCMOSDeviceTable::shortResolutionListStrings()
{
    // Both models of sensor profile 2.
    return strings({profileProducts[1]});
}

bool ZtSCMOSDeviceTable::isListed(const QString& path)
{
    return containsAny(path, listedDevices());
}

int ZtSCMOSDeviceTable::kind(const QString& path)
{
    for (int k : {4, 5, 6})
        if (containsAny(path, kindStrings(k)))
            return k;
    // An unlisted path also ends here, so 3 alone does not mean that isListed() holds.
    return 3;
}

QString ZtSCMOSDeviceTable::modelName(const QString& path)
{
    if (containsAny(path, kindStrings(4)))
        return QString::fromUtf8(uvcModelName1());
    // Both fixed indexes rely on the kind-5 run keeping its count of 2: entry 0 is pid_5001, entry
    // 1 is pid_5002.
    const QStringList kind5 = kindStrings(5);
    if (path.contains(kind5.at(0), Qt::CaseSensitive))
        return QString::fromUtf8(uvcModelName2());
    if (path.contains(kind5.at(1), Qt::CaseSensitive))
        return QString::fromUtf8(uvcModelName3());
    return {};
}

int ZtSCMOSDeviceTable::sensorProfile(const QString& path)
{
    for (int p = 1; p <= 9; ++p)
        if (containsAny(path, sensorProfileStrings(p)))
            return p;
    return 0;
}

bool ZtSCMOSDeviceTable::hasShortResolutionList(const QString& path)
{
    return containsAny(path, shortResolutionListStrings());
}
