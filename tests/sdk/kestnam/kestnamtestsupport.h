// Helpers for the tests of the network-camera library: an event log the library's
// callback fills, and starting the library with a configuration of small cameras.
#pragma once

#include "kestnamsim.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace KestnamTest {

struct EventLog {
    std::mutex mutex;
    std::vector<std::pair<int, int>> events;
    std::set<std::thread::id> threads;
    std::atomic<int> inCallback{0};
    std::atomic<int> delivered{0};
    std::atomic<bool> wrongContext{false};
    std::atomic<int> sleepMs{0};
    // On the next image event the callback closes or stops this camera, or tries to
    // shut the library down, and keeps the status.
    std::atomic<void*> closeOnImage{nullptr};
    std::atomic<void*> stopOnImage{nullptr};
    std::atomic<bool> finiOnImage{false};
    std::atomic<int> callStatus{1};

    int count(int event, int parameter = -1);
    void clear();
};

// The callback registered with "_Init"; its context must be the log.
void eventCallback(int event, int parameter, void* context);

// Three small cameras: "net-colour" (64x48, 32x24, 16x12; temperature and tint, white
// balance rectangle, vertical flip under id 129), "net-rgb" (64x48; red, green and blue
// gains, horizontal flip under id 130) and "net-mono" (48x32).
QByteArray smallCameras();

// Writes the configuration, points the library at it and starts the library; true once
// the device-list event has arrived.
bool startLibrary(QTemporaryDir& dir, EventLog& log, const QByteArray& config);

// The record of a listed camera by id (false when not listed).
bool findCamera(const char* id, SdkNetDeviceRecord* record);

} // namespace KestnamTest
