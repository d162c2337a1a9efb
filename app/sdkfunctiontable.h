// The table of every entry point of the two camera libraries, filled once at start-up
// by loadSdkLibraries and reached through the global sdkTable. Every slot is a function
// pointer that may be null (the library lacks the export); calling a slot checks it and
// answers a missing entry as a failed call, so no caller can jump through null.
#pragma once

#include "sdkapi.h"

#include <QString>
#include <QStringList>

#include <type_traits>

class QLibrary;

// What a call through a missing entry returns.
enum class SdkFailure { Status, Zero, Void };

// One slot of the table: exactly one function pointer.
template <typename Fn, SdkFailure F> class SdkEntry;

template <typename R, typename... Args, SdkFailure F> class SdkEntry<R(Args...), F>
{
public:
    using Function = R(Args...);

    R operator()(Args... args) const
    {
        if (m_fn)
            return m_fn(args...);
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_pointer_v<R>)
            return nullptr;
        else if constexpr (F == SdkFailure::Status)
            return static_cast<R>(SDK_E_NOTIMPL);
        else
            return R{};
    }

    explicit operator bool() const { return m_fn != nullptr; }
    Function* get() const { return m_fn; }
    void set(Function* fn) { m_fn = fn; }

private:
    Function* m_fn = nullptr;
};

// Bounded results of the library, called only through sdkEnumUsbCameras, sdkEnumNetCameras
// and sdkNetResolutions.
int sdkEnumUsbCameras(SdkDeviceRecord (&records)[SDK_MAX_USB_DEVICES]);
int sdkEnumNetCameras(SdkNetDeviceRecord* records, int capacity);
int sdkNetResolutions(const SdkNetDeviceRecord* device, int (&sizes)[2 * SDK_MAX_NET_RESOLUTIONS]);

// A slot whose count can exceed what the caller's array holds (enumeration and the
// resolution list): it is filled and tested like any slot, but only the wrappers above,
// which clamp the count, can call it.
template <typename Fn, SdkFailure F> class SdkBoundedEntry : private SdkEntry<Fn, F>
{
    using Base = SdkEntry<Fn, F>;

public:
    using typename Base::Function;
    using Base::operator bool;
    using Base::set;

private:
    friend int sdkEnumUsbCameras(SdkDeviceRecord (&records)[SDK_MAX_USB_DEVICES]);
    friend int sdkEnumNetCameras(SdkNetDeviceRecord* records, int capacity);
    friend int sdkNetResolutions(const SdkNetDeviceRecord* device, int (&sizes)[2 * SDK_MAX_NET_RESOLUTIONS]);
    using Base::operator();
};

// Network "_Enum", network "_get_Resolution" and "DllEnumCamera".
constexpr bool sdkSlotIsBounded(int slot)
{
    return slot == 1 || slot == 15 || slot == 24;
}

template <int Slot, typename Fn, SdkFailure F>
using SdkSlot = std::conditional_t<sdkSlotIsBounded(Slot), SdkBoundedEntry<Fn, F>, SdkEntry<Fn, F>>;

#define SDK_FAILURE_S SdkFailure::Status
#define SDK_FAILURE_Z SdkFailure::Zero
#define SDK_FAILURE_V SdkFailure::Void

// Slot member names: Net_Enum, MJPGDecoderOpen, Cam_Open, DllEnumCamera ...
#define SDK_MEMBER_P(lib, name) lib##name
#define SDK_MEMBER_N(lib, name) name
#define SDK_MEMBER(lib, kind, name) SDK_MEMBER_##kind(lib, name)

struct SdkFunctionTable {
    QLibrary* cameraLibrary = nullptr;
    QLibrary* networkLibrary = nullptr;

#define SDK_NET_SLOT(slot, kind, name, fail)                                                                 \
    SdkSlot<slot, SDK_FN_TYPE(Net, kind, name), SDK_FAILURE_##fail> SDK_MEMBER(Net, kind, name);
#define SDK_CAM_SLOT(slot, kind, name, fail)                                                                 \
    SdkSlot<slot, SDK_FN_TYPE(Cam, kind, name), SDK_FAILURE_##fail> SDK_MEMBER(Cam, kind, name);
    SDK_NETWORK_ENTRIES(SDK_NET_SLOT)
    SDK_CAMERA_ENTRIES(SDK_CAM_SLOT)
#undef SDK_NET_SLOT
#undef SDK_CAM_SLOT
};

static_assert(sizeof(SdkFunctionTable) == (2 + SDK_ENTRY_COUNT) * sizeof(void*),
              "two library pointers, then one function pointer per entry");

// Description of slot i (1-based, table order) for loading and diagnostics.
struct SdkEntryInfo {
    int slot;
    bool network;  // in the network-camera library, else the camera library
    bool prefixed; // exported as the library's prefix followed by name
    const char* name;
};
const SdkEntryInfo& sdkEntryInfo(int slot);
// The export name of a slot for a library prefix.
QByteArray sdkExportName(const SdkEntryInfo& info, const QByteArray& prefix);
// Whether slot i of a table is filled.
bool sdkEntryResolved(const SdkFunctionTable& table, int slot);

extern SdkFunctionTable* sdkTable;
void setSdkTable(SdkFunctionTable* table);

// Loads both libraries from the application directory into the table and sets sdkTable.
// False when either library is missing, fails to load or lacks "DllPrefix"; the network
// library is not tried when the camera library fails. Missing entries stay empty and are
// named in one line on stderr.
bool loadSdkLibraries(SdkFunctionTable* table);
bool loadSdkLibraries(SdkFunctionTable* table, const QString& directory);

// Record fields read only within their field.
QString sdkDeviceDisplayName(const SdkDeviceRecord& device);
QString sdkDeviceId(const SdkDeviceRecord& device);
QByteArray sdkNetDeviceId(const SdkNetDeviceRecord& device);
QString sdkNetDeviceName(const SdkNetDeviceRecord& device);
// Number of usable resolutions of a model record (0 for a null model).
int sdkModelPreviewCount(const SdkModelRecord* model);
int sdkModelStillCount(const SdkModelRecord* model);
