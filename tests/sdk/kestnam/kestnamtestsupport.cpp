// Event log and start-up helpers of the network-camera library tests.
#include "kestnamtestsupport.h"

#include <QFile>
#include <QTest>

#include <chrono>
#include <cstring>

namespace KestnamTest {

// A negative parameter matches any value, so count(event) ignores it. The lock lets a test poll
// while the callback is still appending.
int EventLog::count(int event, int parameter)
{
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const auto& e : events)
        if (e.first == event && (parameter < 0 || e.second == parameter))
            ++n;
    return n;
}

void EventLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    events.clear();
}

// inCallback is raised first and lowered last, so it covers any library call and sleep made here,
// while delivered counts only callbacks that have got past both.
void eventCallback(int event, int parameter, void* context)
{
    auto* log = static_cast<EventLog*>(context);
    log->inCallback.fetch_add(1);
    {
        // The lock ends with this block, before the library calls and the sleep, so count() and
        // clear() are not held up by a slow callback and an event raised meanwhile can still be
        // logged.
        std::lock_guard<std::mutex> lock(log->mutex);
        log->events.emplace_back(event, parameter);
        log->threads.insert(std::this_thread::get_id());
    }
    if (event == SDK_NET_EVENT_IMAGE) {
        // Exchanging in null claims the request, so only one image event acts on it.
        if (void* camera = log->closeOnImage.exchange(nullptr))
            log->callStatus = Ksn_Close(camera);
        if (void* camera = log->stopOnImage.exchange(nullptr))
            log->callStatus = Ksn_Stop(camera);
        if (log->finiOnImage.exchange(false))
            log->callStatus = Ksn_Fini();
    }
    if (const int ms = log->sleepMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    log->delivered.fetch_add(1);
    log->inCallback.fetch_sub(1);
}

QByteArray smallCameras()
{
    return "[sdk]\n"
           "discovery_ms = 20\n"
           "[camera]\n"
           "kind = colour\n"
           "id = net-colour\n"
           "name = Colour camera\n"
           "resolutions = 64x48, 32x24, 16x12\n"
           "frame_rate = 200\n"
           "[camera]\n"
           "kind = rgb\n"
           "id = net-rgb\n"
           "name = RGB camera\n"
           "resolutions = 64x48\n"
           "frame_rate = 200\n"
           "[camera]\n"
           "kind = mono\n"
           "id = net-mono\n"
           "name = Mono camera\n"
           "resolutions = 48x32\n";
}

bool startLibrary(QTemporaryDir& dir, EventLog& log, const QByteArray& config)
{
    const QString path = dir.filePath(QStringLiteral("kestnam.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        return false;
    // Closing flushes the buffered text, so the file is complete before the library starts.
    file.close();
    qputenv("KESTNAM_SIM_CONFIG", path.toLocal8Bit());
    if (Ksn_Init(eventCallback, &log) != SDK_S_OK)
        return false;
    return QTest::qWaitFor([&] { return log.count(SDK_NET_EVENT_DEVICELIST) > 0; }, 5000);
}

bool findCamera(const char* id, SdkNetDeviceRecord* record)
{
    std::vector<SdkNetDeviceRecord> records(SDK_MAX_NET_DEVICES);
    const int n = Ksn_Enum(records.data(), SDK_MAX_NET_DEVICES);
    // A count of zero or below skips the loop, leaving *record untouched. The comparison is
    // bounded by the field size, so an id that fills the field needs no terminator.
    for (int i = 0; i < n; ++i)
        if (std::strncmp(records[size_t(i)].id, id, sizeof records[size_t(i)].id) == 0) {
            *record = records[size_t(i)];
            return true;
        }
    return false;
}

} // namespace KestnamTest
