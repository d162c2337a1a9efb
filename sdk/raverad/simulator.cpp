// The simulator's registry. Handles are addresses that are never dereferenced and never
// reused, so a closed handle is recognised as stale. The hot-plug callback runs on a
// notifier thread of its own; a thread outside the library that unplugs a camera or ends
// notifications waits until the callbacks concerned have returned.
#include "simulator.h"

#include "hashmix.h"
#include "simcamera.h"
#include "specimen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace raverad {

namespace {

constexpr size_t kLogLines = 4096;

// Set once by markLibraryThread and never cleared, so it holds for the thread's whole life.
// Threads that carry it skip the waits and joins below, since they could end up waiting for
// themselves.
thread_local bool libraryThread = false;

// UTF-8 to UTF-16; bytes that do not decode become U+FFFD.
std::u16string utf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // These defaults stand for a byte that does not decode: one U+FFFD comes out and decoding
        // resumes at the very next byte.
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            // The mask keeps the payload bits of the lead byte, and each following byte adds six
            // more. For E2 82 AC, n is 3 and v goes from 2 to 0x82 to 0x20AC.
            uint32_t v = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
            // A sequence cut off by the end of the string fails here, before the loop can read
            // past it.
            bool ok = i + n <= s.size();
            for (size_t k = 1; ok && k < n; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                ok = (cc >> 6) == 2;
                v = (v << 6) | (cc & 0x3F);
            }
            if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                cp = v;
            else
                n = 1;
        }
        if (cp >= 0x10000) {
            // For U+1F600 the offset is 0xF600; its upper bits 0x3D give 0xD83D and its low ten
            // bits 0x200 give 0xDE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += n;
    }
    return out;
}

// Copies into a 64-unit field, cut at 63 units (never inside a surrogate pair), zero-filled.
void copyField(char16_t (&field)[64], const std::u16string& text)
{
    // At most 63 units follow, so the last unit stays zero and terminates the text.
    std::memset(field, 0, sizeof field);
    size_t n = std::min<size_t>(text.size(), 63);
    // If the cut falls between the halves of a pair, the leading half is dropped too. A 64-unit
    // text ending in a pair is therefore stored as 62 units.
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n;
    std::copy(text.begin(), text.begin() + long(n), field);
}

// The low bit is forced on, so a seed is never zero.
uint64_t seedOf(int index)
{
    return standin::hashMix(uint64_t(index) + 1) | 1;
}

} // namespace

Simulator& Simulator::instance()
{
    static Simulator simulator;
    return simulator;
}

// Configuration errors are only reported; reset then runs with whatever loadConfig returned.
Simulator::Simulator()
{
    const SimConfig config = loadConfig();
    for (const std::string& error : config.errors)
        std::fprintf(stderr, "raverad stand-in: %s: %s\n", kConfigVariable, error.c_str());
    reset(config);
}

Simulator::~Simulator()
{
    shutdownAll();
}

// The caller must hold m_mutex. The cameras are returned rather than shut down here, so that the
// caller can do that after releasing the lock.
std::vector<std::shared_ptr<SimCamera>> Simulator::takeAllLocked()
{
    std::vector<std::shared_ptr<SimCamera>> handles = m_handles.takeAll();
    m_openByDevice.clear();
    m_hotPlug = nullptr;
    m_hotPlugContext = nullptr;
    return handles;
}

void Simulator::shutdownAll()
{
    std::vector<std::shared_ptr<SimCamera>> handles;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        handles = takeAllLocked();
        m_quit = true;
        m_notifierWake.notify_all();
    }
    for (const auto& camera : handles)
        camera->shutdown();
    // A thread cannot join itself, so when this runs on the notifier thread it is detached
    // instead. Destroying a std::thread that is still joinable would end the process.
    if (m_notifier.joinable() && std::this_thread::get_id() != m_notifier.get_id())
        m_notifier.join();
    else if (m_notifier.joinable())
        m_notifier.detach();
    joinRetired();
}

bool Simulator::onLibraryThread()
{
    return libraryThread;
}

void Simulator::markLibraryThread()
{
    libraryThread = true;
}

// Keeps a finished or finishing thread's handle until a thread outside the library can join it.
void Simulator::retire(std::thread thread)
{
    std::lock_guard<std::mutex> lock(m_retiredMutex);
    m_retired.push_back(std::move(thread));
}

void Simulator::joinRetired()
{
    // A library thread may itself be in the retired list, so the joining is left to a later call
    // from outside.
    if (onLibraryThread())
        return;
    std::vector<std::thread> retired;
    {
        std::lock_guard<std::mutex> lock(m_retiredMutex);
        // Swapped out so that the joins run without m_retiredMutex; a thread being joined can
        // still call retire.
        retired.swap(m_retired);
    }
    for (std::thread& t : retired)
        if (t.joinable())
            t.join();
}

void Simulator::reset(const SimConfig& config)
{
    std::vector<std::shared_ptr<SimCamera>> handles;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        handles = takeAllLocked();
        // Waits for a callback that is already running, because its context belongs to the caller
        // being reset. The notifier thread itself must not wait, as it would be waiting for its
        // own callback.
        if (!onLibraryThread())
            m_notifierDone.wait(lock, [this] { return !m_notifying; });
        // Notes still pending count as delivered, so none of them reaches a callback registered
        // after the reset.
        m_notesDone = m_notesQueued;
    }
    for (const auto& camera : handles)
        camera->shutdown();
    joinRetired();

    std::lock_guard<std::mutex> lock(m_mutex);
    buildDevices(config);
    {
        m_faults.clear();
        for (const standin::FaultPlan& f : config.faults)
            m_faults.plan(f);
        // m_logMutex is taken here while m_mutex is held, so code holding m_logMutex must not go
        // on to take m_mutex.
        std::lock_guard<std::mutex> logLock(m_logMutex);
        m_log.clear();
    }
    m_stepped = config.stepped;
    m_stamp = config.stamp;
    resetSimClock();
    m_stage.configure(config);
    // The cast comes before the shift because 2048 megabytes is already 2^31 bytes, too much for a
    // 32-bit int. Zero or less selects the default.
    standin::setSpecimenCacheLimit(config.cacheMegabytes > 0 ? int64_t(config.cacheMegabytes) << 20
                                                             : standin::kSpecimenCacheDefault);
}

// The caller must hold m_mutex. A device's index equals its position in m_devices, which
// setPlugged and setCovered rely on; an entry with an unknown model uses up no index.
void Simulator::buildDevices(const SimConfig& config)
{
    m_devices.clear();
    m_plugged.clear();
    int index = 0;
    for (const CameraConfig& c : camerasOf(config)) {
        const ModelProfile* model = findModel(c.model);
        if (!model)
            continue;
        for (int k = 0; k < c.count && index < kMaxConfiguredCameras; ++k, ++index) {
            auto device = std::make_shared<Device>();
            device->index = index;
            device->config = c;
            device->profile = *model;
            if (c.frameRate > 0)
                device->profile.fullFrameRate = c.frameRate;
            if (c.exposure > 0)
                device->profile.exposureDefault =
                    std::clamp(c.exposure, device->profile.exposureMin, device->profile.exposureMax);
            // The first value decides for all three: if it is positive, the whole triple is
            // replaced.
            if (c.light[0] > 0)
                std::copy(c.light, c.light + 3, device->profile.light);
            if (!c.resolutions.empty()) {
                device->profile.resolutions.clear();
                for (const auto& r : c.resolutions)
                    device->profile.resolutions.push_back({uint32_t(r.first), uint32_t(r.second)});
                device->profile.stillCount = std::min(device->profile.stillCount, device->profile.previewCount());
            }
            device->name = c.name.empty() ? model->name : c.name;
            // With an id of "cam" and a count of 2 the devices become "cam-1" and "cam-2". Without
            // an id, the index plus one keeps the generated ids apart.
            std::string id = c.id.empty() ? "rvd-" + std::to_string(index + 1) + "-" + model->key : c.id;
            if (!c.id.empty() && c.count > 1)
                id += "-" + std::to_string(k + 1);
            device->displayName = utf16(device->name);
            device->id = utf16(id);
            device->sensorSeed = seedOf(index);
            device->covered = c.covered;
            m_recordNames.push_back(model->name);
            m_records.push_back(modelRecord(device->profile, m_recordNames.back().c_str()));
            // enumerate hands this address to callers, so m_records must not move its elements as
            // it grows. Neither it nor m_recordNames is emptied on a reset.
            device->record = &m_records.back();
            m_plugged[index] = !c.unplugged;
            m_devices.push_back(device);
        }
    }
}

// The array must have room for SDK_MAX_USB_DEVICES records. Unplugged devices leave no gap, so a
// position in it is not a device index.
int Simulator::enumerate(SdkDeviceRecord* records)
{
    if (!records)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& device : m_devices) {
        if (n >= SDK_MAX_USB_DEVICES)
            break;
        if (!m_plugged[device->index])
            continue;
        SdkDeviceRecord& r = records[n++];
        copyField(r.displayName, device->displayName);
        copyField(r.id, device->id);
        r.model = device->record;
    }
    return n;
}

SdkHandle Simulator::open(const char16_t* id)
{
    if (!id)
        return nullptr;
    std::u16string wanted;
    for (int i = 0; i < 64 && id[i]; ++i) // the id field holds at most 64 units
        wanted += id[i];
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Both sides are compared on 63 units because copyField shortens longer ids: one of 70
        // letters comes back from the caller as 63.
        for (const auto& d : m_devices)
            if (d->id.substr(0, 63) == wanted.substr(0, 63) && m_plugged[d->index]) {
                device = d;
                break;
            }
        // The map holds weak references, so a device counts as open only while its camera object
        // lives. A device never opened gets an empty entry here, which locks to null.
        if (!device || m_openByDevice[device->index].lock())
            return nullptr; // unknown, unplugged, or already open
        auto camera = std::make_shared<SimCamera>(device, m_nextSerial++);
        m_openByDevice[device->index] = camera;
        return m_handles.add(std::move(camera));
    }
}

int Simulator::close(SdkHandle handle)
{
    // m_openByDevice needs no update: its weak reference expires once the last owner lets go of
    // the camera.
    const std::shared_ptr<SimCamera> camera = m_handles.take(handle);
    if (!camera)
        return SDK_E_INVALIDARG;
    camera->shutdown();
    joinRetired();
    return SDK_S_OK;
}

int Simulator::find(SdkHandle handle, std::shared_ptr<SimCamera>& camera) const
{
    camera = m_handles.find(handle);
    return camera ? SDK_S_OK : SDK_E_INVALIDARG;
}

std::string Simulator::handleText(SdkHandle handle) const
{
    const auto p = reinterpret_cast<uintptr_t>(handle);
    if (!handle)
        return "null";
    // A serial of 0 means the table does not know the handle, and its raw value is printed
    // instead, such as 0x10.
    if (const uint64_t serial = m_handles.serial(handle))
        return "#" + std::to_string(serial);
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(p));
    return text;
}

int Simulator::setHotPlug(SdkHotPlugCallback callback, void* context)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_hotPlug = callback;
    m_hotPlugContext = context;
    if (!callback) {
        m_notesDone = m_notesQueued; // nothing pending is delivered any more
        // Once this wait is over the caller may free the context. Inside the callback it is
        // skipped, since the callback cannot wait for its own return.
        if (!onLibraryThread())
            m_notifierDone.wait(lock, [this] { return !m_notifying; });
    }
    return SDK_S_OK;
}

// The caller must hold m_mutex. Without a callback nothing is queued; the notifier thread is
// started by the first note that needs it.
void Simulator::notifyHotPlugLocked()
{
    if (!m_hotPlug)
        return;
    ++m_notesQueued;
    if (!m_notifier.joinable()) {
        m_quit = false;
        m_notifier = std::thread(&Simulator::hotPlugLoop, this);
    }
    m_notifierWake.notify_all();
}

void Simulator::hotPlugLoop()
{
    markLibraryThread();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (m_notesDone >= m_notesQueued) {
            m_notifierWake.wait(lock);
            continue;
        }
        // With 2 notes done and 5 queued, one call covers all three and m_notesDone becomes 5.
        // Notes queued during the call lead to another round.
        const uint64_t upTo = m_notesQueued; // several changes, one notification
        SdkHotPlugCallback callback = m_hotPlug;
        void* context = m_hotPlugContext;
        if (callback) {
            m_notifying = true;
            // The callback runs unlocked so that it can call back into functions that take
            // m_mutex, such as enumerate or open.
            lock.unlock();
            callback(context);
            lock.lock();
            m_notifying = false;
        }
        // setHotPlug or reset may have moved m_notesDone past upTo during the callback, and it
        // must not go backwards.
        m_notesDone = std::max(m_notesDone, upTo);
        m_notifierDone.notify_all();
    }
}

int Simulator::setPlugged(int index, bool plugged)
{
    std::shared_ptr<SimCamera> camera;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index < 0 || index >= int(m_devices.size()))
            return SDK_E_INVALIDARG;
        // No change means no notification.
        if (m_plugged[index] == plugged)
            return SDK_S_OK;
        m_plugged[index] = plugged;
        if (!plugged) {
            camera = m_openByDevice[index].lock();
            m_openByDevice.erase(index); // the device can be opened again once it is back
        }
    }
    // The disconnect runs without m_mutex and before the note is queued, so the callback for this
    // change finds the camera already disconnected.
    if (camera)
        camera->disconnect();
    std::unique_lock<std::mutex> lock(m_mutex);
    notifyHotPlugLocked();
    // Waiting for this count, not for an idle notifier, lets the call return even if other threads
    // keep queuing changes. With no callback set, the wait ends at once.
    const uint64_t ticket = m_notesQueued;
    if (!onLibraryThread())
        m_notifierDone.wait(lock, [&] { return m_notesDone >= ticket || !m_hotPlug; });
    return SDK_S_OK;
}

int Simulator::setCovered(int index, bool covered)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= int(m_devices.size()))
        return SDK_E_INVALIDARG;
    m_devices[size_t(index)]->covered = covered;
    return SDK_S_OK;
}

int Simulator::deviceCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_devices.size());
}

bool Simulator::takeFault(const std::string& entry, int32_t& status)
{
    return m_faults.take(entry, status);
}

int Simulator::failNext(const std::string& entry, int32_t status, int times)
{
    return m_faults.plan(standin::FaultPlan{entry, status, times}) ? SDK_S_OK : SDK_E_INVALIDARG;
}

// Uses only m_logMutex, so it can be called with m_mutex held. Beyond kLogLines the oldest lines
// are dropped.
void Simulator::log(std::string line)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.push_back(std::move(line));
    while (m_log.size() > kLogLines)
        m_log.pop_front();
}

// Returns the size of the whole log without the terminator, however little was copied. A null
// buffer thus asks for the size, and a full copy needs one byte more.
size_t Simulator::copyLog(char* buffer, size_t capacity) const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    size_t total = 0, written = 0;
    bool full = !buffer;
    for (const std::string& line : m_log) {
        total += line.size() + 1;
        // The comparison keeps a byte for the terminator: "ab" and "cde" total 7, but capacity 7
        // takes only "ab" and 8 takes both. Once set, full stays set, so no shorter later line is
        // copied after a gap.
        full = full || written + line.size() + 1 >= capacity; // whole lines, oldest first
        if (!full) {
            std::memcpy(buffer + written, line.data(), line.size());
            buffer[written + line.size()] = '\n';
            written += line.size() + 1;
        }
    }
    if (buffer && capacity > 0)
        buffer[written] = '\0';
    return total;
}

void Simulator::clearLog()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.clear();
}

} // namespace raverad
