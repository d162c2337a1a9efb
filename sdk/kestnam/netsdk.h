// The library's state between start and shutdown: the simulated network with its
// cameras, the open camera handles, the event thread, injected faults and the
// settings tests change through the hooks.
#pragma once

#include "eventdispatcher.h"
#include "faultmap.h"
#include "handleregistry.h"
#include "netcamera.h"
#include "netconfig.h"
#include "netdevice.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestnam {

class NetSdk
{
public:
    static NetSdk& instance();

    int32_t init(SdkNetEventCallback callback, void* context);
    int32_t fini();

    int enumerate(SdkNetDeviceRecord* records, int capacity);
    int resolutions(const SdkNetDeviceRecord* device, int* sizes);
    SdkHandle open(const SdkNetDeviceRecord* device);
    int32_t close(SdkHandle handle);
    std::shared_ptr<NetCamera> camera(SdkHandle handle) const;
    int32_t privateFlag(int flag);

    // Faults: the next count calls of an entry answer status. SDK_E_INVALIDARG for an
    // empty entry.
    int32_t failNext(const std::string& entry, int32_t status, int count);
    // 0 when the entry runs normally, else the status it fails with.
    int32_t takeFault(const char* entry);

    // Hooks.
    void setStepped(bool stepped);
    bool stepped() const;
    int setVisible(const char* id, bool visible);
    int32_t raiseEvent(int event, int parameter);
    void setFileSizeLimit(int64_t bytes);
    void setVideoEncoder(const char* name);
    RecordOptions recordOptions() const;

private:
    NetSdk() = default;
    std::shared_ptr<NetDevice> findDevice(const SdkNetDeviceRecord* device) const;
    void postDeviceListChange();

    mutable std::mutex m_mutex;
    bool m_running = false;
    bool m_discovered = false;
    bool m_stepped = false;
    bool m_steppedByHook = false;
    int m_privateFlags = 0;
    int64_t m_fileSizeLimit = -1;
    std::string m_encoder;
    std::vector<std::shared_ptr<NetDevice>> m_devices;
    standin::FaultMap m_faults{"Ksn"};
    standin::HandleRegistry<NetCamera> m_cameras{0x4B43}; // "KC"
    EventDispatcher m_events;
};

} // namespace kestnam
