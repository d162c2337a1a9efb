// The one thread that calls the program's event callback. Every event of the library
// and of its cameras is queued here and delivered in order; an event may wait for a
// due time and may run an action on the thread just before it is delivered.
#pragma once

#include "sdkapi.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestnam {

class EventDispatcher
{
public:
    using Clock = std::chrono::steady_clock;

    ~EventDispatcher();

    void start(SdkNetEventCallback callback, void* context);
    // Joins the thread; queued events are dropped. Once it returns no callback runs.
    // Must not be called on the dispatcher thread.
    void stop();
    bool running() const;
    bool onDispatcherThread() const;

    // source: the camera an event belongs to (null for the library's own). coalesce:
    // skip the event when an equal one of the same source is still waiting.
    void post(const void* source, int event, int parameter, bool coalesce = false);
    // An event delivered at due; action runs first on the thread (it may cancel the
    // event by returning false).
    void postAt(Clock::time_point due, const void* source, int event, int parameter,
                std::function<bool()> action = {});
    // Queues an event whose delivery can be waited for: waitFor() returns once the
    // callback has returned (or the event was dropped); on the dispatcher thread itself
    // it returns at once. 0: not queued.
    uint64_t postTracked(const void* source, int event, int parameter);
    void waitFor(uint64_t serial);
    // Drops the queued events of a source and waits for one of its events that is being
    // delivered (unless called from the callback itself).
    void purge(const void* source);

private:
    struct Event {
        Clock::time_point due;
        const void* source;
        int event;
        int parameter;
        uint64_t serial;
        std::function<bool()> action;
    };

    void run();
    uint64_t enqueue(Event event);
    bool pending(uint64_t serial) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Event> m_queue;
    std::thread m_thread;
    std::thread::id m_threadId;
    SdkNetEventCallback m_callback = nullptr;
    void* m_context = nullptr;
    bool m_running = false;
    bool m_stopping = false;
    uint64_t m_serial = 0;
    uint64_t m_inFlightSerial = 0;
    const void* m_inFlightSource = nullptr;
    bool m_inFlight = false;
};

} // namespace kestnam
