// Start-up, discovery, enumeration, opening and closing of the simulated network
// cameras. Discovery takes a moment after start, as on a real network: the cameras
// are listed once the device-list event has been sent.
#include "netsdk.h"

#include <cstdio>
#include <cstring>

namespace kestnam {

// The one instance is made by the first call. C++ guarantees that a static local is initialised
// once even when several threads arrive together.
NetSdk& NetSdk::instance()
{
    // Never destroyed: the library may be unloaded only after every thread has ended,
    // and a process that exits without the shutdown entry must not join threads in a
    // static destructor.
    static NetSdk* sdk = new NetSdk;
    return *sdk;
}

int32_t NetSdk::init(SdkNetEventCallback callback, void* context)
{
    if (!callback)
        return SDK_E_POINTER;
    // Held to the end of init, so another thread sees either the old state or the complete new
    // one.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running)
        return SDK_E_UNEXPECTED;
    SimConfig config = loadConfig();
    for (const std::string& warning : config.warnings)
        std::fprintf(stderr, "kestnam: %s\n", warning.c_str());
    // New NetDevice objects are made at each start, so parameter values and hidden cameras of an
    // earlier run are not carried over.
    m_devices.clear();
    for (const NetCameraProfile& profile : config.cameras)
        m_devices.push_back(std::make_shared<NetDevice>(profile));
    // Faults planned before init are dropped here; after a start only those of the configuration
    // are pending.
    m_faults.clear();
    for (const standin::FaultPlan& fault : config.faults)
        m_faults.plan(fault);
    // A choice made through setStepped outranks the configuration, and keeps doing so at later
    // starts because nothing resets m_steppedByHook.
    if (!m_steppedByHook)
        m_stepped = config.stepped;
    m_discovered = false;
    m_running = true;
    m_events.start(callback, context);
    const auto due = EventDispatcher::Clock::now() + std::chrono::milliseconds(config.discoveryMs);
    // The callable takes m_mutex, which init still holds here, so even with a delay of 0 the
    // cameras cannot be listed before init is through.
    m_events.postAt(due, nullptr, SDK_NET_EVENT_DEVICELIST, 0, [this] {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_discovered = true;
        return true;
    });
    return SDK_S_OK;
}

int32_t NetSdk::fini()
{
    if (m_events.onDispatcherThread())
        return SDK_E_WRONG_THREAD; // the event thread cannot wait for itself
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return SDK_E_UNEXPECTED;
        // Cleared before the cameras are shut down, so enumerate and findDevice answer with
        // nothing from here on.
        m_running = false;
        m_discovered = false;
    }
    // Locks are not held while threads are joined: their work may need them.
    for (const std::shared_ptr<NetCamera>& camera : m_cameras.takeAll()) {
        camera->shutdown();
        camera->device().release();
    }
    // Stopped after the cameras, because each NetCamera was given a pointer to m_events and may
    // use it until its shutdown is over.
    m_events.stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.clear();
    return SDK_S_OK;
}

int NetSdk::enumerate(SdkNetDeviceRecord* records, int capacity)
{
    if (!records || capacity <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running || !m_discovered)
        return 0;
    int count = 0;
    for (const std::shared_ptr<NetDevice>& device : m_devices) {
        // Hidden cameras take no slot: with three cameras, the second hidden, and a capacity of 2,
        // the first and the third are returned.
        if (count >= capacity)
            break;
        if (device->visible())
            device->fillRecord(&records[count++]);
    }
    return count;
}

std::shared_ptr<NetDevice> NetSdk::findDevice(const SdkNetDeviceRecord* record) const
{
    if (!record)
        return nullptr;
    // strnlen stops at the end of the field, so an id that fills it without a terminator is still
    // read correctly.
    const std::string id(record->id, strnlen(record->id, sizeof record->id));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running || !m_discovered)
        return nullptr;
    for (const std::shared_ptr<NetDevice>& device : m_devices)
        if (device->id() == id && device->visible())
            return device;
    return nullptr;
}

int NetSdk::resolutions(const SdkNetDeviceRecord* record, int* sizes)
{
    if (!sizes)
        return 0;
    const std::shared_ptr<NetDevice> device = findDevice(record);
    if (!device)
        return 0;
    const std::vector<SdkResolution>& list = device->profile().resolutions;
    const int count = int(std::min(list.size(), size_t(SDK_MAX_NET_RESOLUTIONS)));
    for (int i = 0; i < count; ++i) {
        sizes[i] = int(list[size_t(i)].width);
        // Widths start at index 0 and heights at SDK_MAX_NET_RESOLUTIONS, so the caller's array
        // needs twice that many ints. A second size of 1280 x 720 puts 1280 in sizes[1] and 720 in
        // sizes[SDK_MAX_NET_RESOLUTIONS + 1].
        sizes[SDK_MAX_NET_RESOLUTIONS + i] = int(list[size_t(i)].height);
    }
    return count;
}

SdkHandle NetSdk::open(const SdkNetDeviceRecord* record)
{
    const std::shared_ptr<NetDevice> device = findDevice(record);
    // claim() admits one opener at a time; a second open of the same camera gets null until close
    // or fini has released the device.
    if (!device || !device->claim())
        return nullptr;
    return m_cameras.add(std::make_shared<NetCamera>(device, &m_events));
}

int32_t NetSdk::close(SdkHandle handle)
{
    const std::shared_ptr<NetCamera> camera = m_cameras.take(handle);
    if (!camera)
        return SDK_E_INVALIDARG;
    // Shut down before release, so that nobody can claim the device while this camera is still at
    // work.
    camera->shutdown();
    camera->device().release();
    return SDK_S_OK;
}

std::shared_ptr<NetCamera> NetSdk::camera(SdkHandle handle) const
{
    return m_cameras.find(handle);
}

int32_t NetSdk::privateFlag(int flag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Flags add up: 1 and then 4 leave 5.
    m_privateFlags |= flag;
    return SDK_S_OK;
}

int32_t NetSdk::failNext(const std::string& entry, int32_t status, int count)
{
    return m_faults.plan(standin::FaultPlan{entry, status, count}) ? SDK_S_OK : SDK_E_INVALIDARG;
}

int32_t NetSdk::takeFault(const char* entry)
{
    int32_t status = 0;
    if (!m_faults.take(entry, status))
        return 0;
    // 0 means "no fault" to the caller, so a fault planned with status 0 is reported as
    // SDK_E_FAIL.
    return status == 0 ? SDK_E_FAIL : status;
}

void NetSdk::setStepped(bool stepped)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stepped = stepped;
    m_steppedByHook = true;
}

int NetSdk::setVisible(const char* id, bool visible)
{
    if (!id)
        return SDK_E_POINTER;
    // The shared pointer keeps the device alive after the lock is dropped, even if fini empties
    // the list meanwhile.
    std::shared_ptr<NetDevice> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return SDK_E_UNEXPECTED;
        for (const std::shared_ptr<NetDevice>& device : m_devices)
            if (device->id() == id)
                found = device;
    }
    if (!found)
        return SDK_E_INVALIDARG;
    // An unchanged state posts no event.
    if (found->visible() == visible)
        return SDK_S_OK;
    // An open camera that leaves the list keeps its handle until it is closed.
    found->setVisible(visible);
    postDeviceListChange();
    return SDK_S_OK;
}

void NetSdk::postDeviceListChange()
{
    m_events.post(nullptr, SDK_NET_EVENT_DEVICELIST, 0);
}

int32_t NetSdk::raiseEvent(int event, int parameter)
{
    if (!m_events.running())
        return SDK_E_UNEXPECTED;
    m_events.post(nullptr, event, parameter);
    return SDK_S_OK;
}

bool NetSdk::stepped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stepped;
}

void NetSdk::setFileSizeLimit(int64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileSizeLimit = bytes;
}

void NetSdk::setVideoEncoder(const char* name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encoder = name ? name : "";
}

RecordOptions NetSdk::recordOptions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both settings are copied under one lock, so they belong to the same moment.
    return RecordOptions{m_fileSizeLimit, m_encoder};
}

} // namespace kestnam
