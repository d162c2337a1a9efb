// Loading of the two camera libraries and resolution of every entry by name, plus the
// bounded readers of what the libraries hand back (counts and record strings).
#include "sdkfunctiontable.h"

#include "appidentity.h"

#include <QCoreApplication>
#include <QLibrary>

#include <algorithm>
#include <cstdio>

// The bounded wrappers below call through this pointer and return 0 while it is null. It does not
// own the table, which has to outlive those calls.
SdkFunctionTable* sdkTable = nullptr;

void setSdkTable(SdkFunctionTable* table)
{
    sdkTable = table;
}

namespace {

#define SDK_IS_PREFIXED_P true
#define SDK_IS_PREFIXED_N false
#define SDK_NET_INFO(slot, kind, name, fail) {slot, true, SDK_IS_PREFIXED_##kind, SDK_STR(name)},
#define SDK_CAM_INFO(slot, kind, name, fail) {slot, false, SDK_IS_PREFIXED_##kind, SDK_STR(name)},
// Both lists expand into one array, network entries first. sdkEntryInfo finds slot n at index n -
// 1, so the lists must keep their slot numbers consecutive from 1 in this order.
const SdkEntryInfo entryInfos[SDK_ENTRY_COUNT] = {SDK_NETWORK_ENTRIES(SDK_NET_INFO) SDK_CAMERA_ENTRIES(SDK_CAM_INFO)};
#undef SDK_NET_INFO
#undef SDK_CAM_INFO

// Stores the lookup's result even when it is null, so the entry then answers as a failed call; the
// export name is added to missing and loading goes on.
template <typename Entry>
void resolveEntry(Entry& entry, QLibrary& library, const QByteArray& prefix, int slot, QStringList& missing)
{
    const QByteArray name = sdkExportName(sdkEntryInfo(slot), prefix);
    // The lookup knows only a name, so nothing checks the signature: the cast takes it from the
    // slot's declared type, which must match the export.
    auto fn = reinterpret_cast<typename Entry::Function*>(library.resolve(name.constData()));
    entry.set(fn);
    if (!fn)
        missing << QString::fromLatin1(name);
}

// Loads one library and reads its prefix; null when it fails to load or has no "DllPrefix".
QLibrary* loadLibrary(const QString& path, QByteArray& prefix)
{
    // Parented to the application so the object is freed at exit; the library itself
    // stays loaded for the whole run.
    auto* library = new QLibrary(path, QCoreApplication::instance());
    if (!library->load()) {
        delete library;
        return nullptr;
    }
    // This export is looked up by its bare name, because the prefix for the others comes from it.
    auto dllPrefix = reinterpret_cast<SdkDllPrefixFn*>(library->resolve("DllPrefix"));
    if (!dllPrefix) {
        // Deleting a QLibrary does not unload it, so a rejected library is unloaded first.
        library->unload();
        delete library;
        return nullptr;
    }
    // The prefix is a short name part: read it bounded, in case it lacks its terminator.
    const char* text = dllPrefix();
    prefix.clear();
    // A null text leaves the prefix empty, and an unterminated one ends after 64 bytes.
    for (int i = 0; text && text[i] && i < 64; ++i)
        prefix.append(text[i]);
    return library;
}

} // namespace

const SdkEntryInfo& sdkEntryInfo(int slot)
{
    Q_ASSERT(slot >= 1 && slot <= SDK_ENTRY_COUNT);
    // The assertion is gone in release builds; there slot 0 gives the first entry instead of
    // reading before the array.
    return entryInfos[std::clamp(slot, 1, SDK_ENTRY_COUNT) - 1];
}

QByteArray sdkExportName(const SdkEntryInfo& info, const QByteArray& prefix)
{
    // With prefix "X_", a prefixed entry "Open" becomes "X_Open"; an unprefixed one stays "Open".
    return info.prefixed ? prefix + info.name : QByteArray(info.name);
}

// The lists expand to one case per entry, so a slot number used twice does not compile.
bool sdkEntryResolved(const SdkFunctionTable& table, int slot)
{
    switch (slot) {
#define SDK_NET_CASE(slot, kind, name, fail) \
    case slot: return bool(table.SDK_MEMBER(Net, kind, name));
#define SDK_CAM_CASE(slot, kind, name, fail) \
    case slot: return bool(table.SDK_MEMBER(Cam, kind, name));
        SDK_NETWORK_ENTRIES(SDK_NET_CASE)
        SDK_CAMERA_ENTRIES(SDK_CAM_CASE)
#undef SDK_NET_CASE
#undef SDK_CAM_CASE
    default:
        return false;
    }
}

bool loadSdkLibraries(SdkFunctionTable* table)
{
    return loadSdkLibraries(table, QCoreApplication::applicationDirPath());
}

bool loadSdkLibraries(SdkFunctionTable* table, const QString& directory)
{
    // Set before anything loads, so after a false result sdkTable still points to this table,
    // whose unfilled entries answer as failed calls.
    setSdkTable(table);
    const QString dir = directory + QLatin1Char('/');
    QStringList missing;

    QByteArray cameraPrefix;
    table->cameraLibrary = loadLibrary(dir + QLatin1String(cameraSdkName()), cameraPrefix);
    if (!table->cameraLibrary)
        return false;
#define SDK_CAM_RESOLVE(slot, kind, name, fail) \
    resolveEntry(table->SDK_MEMBER(Cam, kind, name), *table->cameraLibrary, cameraPrefix, slot, missing);
    SDK_CAMERA_ENTRIES(SDK_CAM_RESOLVE)
#undef SDK_CAM_RESOLVE

    QByteArray networkPrefix;
    table->networkLibrary = loadLibrary(dir + QLatin1String(networkSdkName()), networkPrefix);
    if (!table->networkLibrary)
        return false;
#define SDK_NET_RESOLVE(slot, kind, name, fail) \
    resolveEntry(table->SDK_MEMBER(Net, kind, name), *table->networkLibrary, networkPrefix, slot, missing);
    SDK_NETWORK_ENTRIES(SDK_NET_RESOLVE)
#undef SDK_NET_RESOLVE

    if (!missing.isEmpty())
        std::fprintf(stderr, "camera libraries lack: %s\n", qPrintable(missing.join(QLatin1Char(' '))));
    return true;
}

// ---------------------------------------------------------------------------

int sdkEnumUsbCameras(SdkDeviceRecord (&records)[SDK_MAX_USB_DEVICES])
{
    if (!sdkTable)
        return 0;
    // A negative result becomes 0 and one above the array size becomes that size, so a caller can
    // use the result as a loop limit.
    return std::clamp(sdkTable->DllEnumCamera(records), 0, SDK_MAX_USB_DEVICES);
}

int sdkEnumNetCameras(SdkNetDeviceRecord* records, int capacity)
{
    if (!sdkTable || !records || capacity <= 0)
        return 0;
    return std::clamp(sdkTable->Net_Enum(records, capacity), 0, capacity);
}

int sdkNetResolutions(const SdkNetDeviceRecord* device, int (&sizes)[2 * SDK_MAX_NET_RESOLUTIONS])
{
    if (!sdkTable || !device)
        return 0;
    // The result counts resolutions, each taking two ints: 3 means sizes[0] to sizes[5] are in
    // use.
    return std::clamp(sdkTable->Net_get_Resolution(device, sizes), 0, SDK_MAX_NET_RESOLUTIONS);
}

namespace {

// N is deduced from the array itself, so a field that is full without a terminator gives N: four
// chars "abcd" give 4, "ab" followed by a zero gives 2.
template <typename Char, size_t N>
int boundedLength(const Char (&field)[N])
{
    int n = 0;
    while (n < int(N) && field[n])
        ++n;
    return n;
}

} // namespace

QString sdkDeviceDisplayName(const SdkDeviceRecord& device)
{
    return QString::fromUtf16(device.displayName, boundedLength(device.displayName));
}

QString sdkDeviceId(const SdkDeviceRecord& device)
{
    return QString::fromUtf16(device.id, boundedLength(device.id));
}

QByteArray sdkNetDeviceId(const SdkNetDeviceRecord& device)
{
    // The bytes are copied, so the id stays valid after the record is gone.
    return QByteArray(device.id, boundedLength(device.id));
}

QString sdkNetDeviceName(const SdkNetDeviceRecord& device)
{
    return QString::fromUtf8(device.name, boundedLength(device.name));
}

int sdkModelPreviewCount(const SdkModelRecord* model)
{
    // The minimum is taken unsigned, before the cast: a count of 0xffffffff gives the limit, not
    // -1.
    return model ? int(std::min<uint32_t>(model->previewCount, SDK_MODEL_RESOLUTIONS)) : 0;
}

int sdkModelStillCount(const SdkModelRecord* model)
{
    return model ? int(std::min<uint32_t>(model->stillCount, SDK_MODEL_RESOLUTIONS)) : 0;
}
