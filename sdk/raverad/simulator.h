// The simulated camera SDK as a whole: the attached devices, the open handles, the hot-plug
// notifier, the stage, and what tests control (stepped frames, injected failures, the call
// log). One instance per loaded library, made on first use from the configuration.
#pragma once

#include "faultmap.h"
#include "handleregistry.h"
#include "sdkapi.h"
#include "simconfig.h"
#include "simmodels.h"
#include "simstage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace raverad {

class SimCamera;

// One attached (or unplugged) camera of the configuration.
struct Device {
    int index = 0; // position in the configured list
    std::u16string displayName, id;
    std::string name;                       // display name, UTF-8
    ModelProfile profile;                         // the model with this camera's settings applied
    const SdkModelRecord* record = nullptr; // valid for the life of the process
    CameraConfig config;
    uint64_t sensorSeed = 1;
    std::atomic<bool> covered{false};
    // The trigger mode the last open left it in (option 11), for a camera that keeps it.
    std::atomic<int> triggerMode{0};
};

class Simulator
{
public:
    static Simulator& instance();
    ~Simulator();

    int enumerate(SdkDeviceRecord* records);
    SdkHandle open(const char16_t* id);
    int close(SdkHandle handle);
    // 0 and the camera of a live handle; SDK_E_INVALIDARG for a null, closed or unknown one.
    int find(SdkHandle handle, std::shared_ptr<SimCamera>& camera) const;
    std::string handleText(SdkHandle handle) const;

    int setHotPlug(SdkHotPlugCallback callback, void* context);
    int setPlugged(int index, bool plugged);
    int setCovered(int index, bool covered);
    int deviceCount() const;

    bool takeFault(const std::string& entry, int32_t& status);
    int failNext(const std::string& entry, int32_t status, int times);
    void log(std::string line);
    size_t copyLog(char* buffer, size_t capacity) const;
    void clearLog();

    bool stepped() const { return m_stepped; }
    void setStepped(bool on) { m_stepped = on; }
    bool stamping() const { return m_stamp; }
    void setStamping(bool on) { m_stamp = on; }
    Stage& stage() { return m_stage; }

    // Closes every handle and starts over from a configuration.
    void reset(const SimConfig& config);

    // Threads of the library: they never wait for one another, so a callback that calls
    // back into the library cannot deadlock.
    static bool onLibraryThread();
    static void markLibraryThread();
    // A worker that ended itself from its own callback: joined later, off its thread.
    void retire(std::thread thread);

private:
    Simulator();
    void buildDevices(const SimConfig& config);
    // Empties the handle list and ends hot-plug notifications; the cameras are the caller's
    // to shut down, outside the lock.
    std::vector<std::shared_ptr<SimCamera>> takeAllLocked();
    void notifyHotPlugLocked();
    void hotPlugLoop();
    void joinRetired();
    void shutdownAll();

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Device>> m_devices;
    standin::HandleRegistry<SimCamera> m_handles{0x5A};
    std::map<int, std::weak_ptr<SimCamera>> m_openByDevice;
    std::map<int, bool> m_plugged;
    int m_nextSerial = 1;
    std::deque<SdkModelRecord> m_records; // never shrinks: the program keeps pointers
    std::deque<std::string> m_recordNames;

    // Hot plug
    SdkHotPlugCallback m_hotPlug = nullptr;
    void* m_hotPlugContext = nullptr;
    std::thread m_notifier;
    std::condition_variable m_notifierWake, m_notifierDone;
    uint64_t m_notesQueued = 0, m_notesDone = 0;
    bool m_notifying = false, m_quit = false;

    // The call log
    mutable std::mutex m_logMutex;
    standin::FaultMap m_faults{"Rvd"};
    std::deque<std::string> m_log;

    std::atomic<bool> m_stepped{false}, m_stamp{false};
    Stage m_stage;
    std::mutex m_retiredMutex;
    std::vector<std::thread> m_retired;
};

} // namespace raverad
