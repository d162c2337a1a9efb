// Event queue and delivery thread.
#include "eventdispatcher.h"

#include <algorithm>

namespace kestnam {

// Queues events by due time and hands them one at a time to a single callback on a thread of its
// own. The post functions insert under m_mutex and signal m_changed; run() takes the front event
// once it is due, marks it in flight and calls out with the mutex released. waitFor() and purge()
// sleep on the same condition variable until that mark or the queue entry is gone. Events are
// accepted only between start() and stop().
EventDispatcher::~EventDispatcher()
{
    if (!onDispatcherThread())
        stop();
}

void EventDispatcher::start(SdkNetEventCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running)
        return;
    m_callback = callback;
    m_context = context;
    m_running = true;
    m_stopping = false;
    m_queue.clear();
    m_thread = std::thread([this] { run(); });
    m_threadId = m_thread.get_id();
}

void EventDispatcher::stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return;
        m_stopping = true;
        m_queue.clear();
        // Moved out under the lock so that the join can happen without it: run() needs the mutex
        // to see m_stopping and leave.
        thread = std::move(m_thread);
    }
    m_changed.notify_all();
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_stopping = false;
    m_callback = nullptr;
    m_context = nullptr;
    m_threadId = std::thread::id();
    m_changed.notify_all();
}

bool EventDispatcher::running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running && !m_stopping;
}

bool EventDispatcher::onDispatcherThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running && std::this_thread::get_id() == m_threadId;
}

// The caller must hold m_mutex. Serials start at 1, which leaves 0 free to mean not queued.
uint64_t EventDispatcher::enqueue(Event event)
{
    if (!m_running || m_stopping)
        return 0;
    event.serial = ++m_serial;
    // Ordered by due time; events due at the same time keep their order.
    auto at = std::upper_bound(m_queue.begin(), m_queue.end(), event.due,
                               [](Clock::time_point due, const Event& e) { return due < e.due; });
    // With dues 10, 20, 20 and 30 waiting, a new event due at 20 goes in just before the 30.
    m_queue.insert(at, std::move(event));
    return m_serial;
}

void EventDispatcher::post(const void* source, int event, int parameter, bool coalesce)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (coalesce) {
            // Only waiting events are compared. The one being delivered has already left the
            // queue, so an equal event posted during its callback is still queued.
            for (const Event& e : m_queue)
                if (e.source == source && e.event == event && e.parameter == parameter)
                    return;
        }
        enqueue(Event{Clock::now(), source, event, parameter, 0, {}});
    }
    // notify_all, because run(), waitFor() and purge() share m_changed and a single wake-up could
    // reach the wrong one.
    m_changed.notify_all();
}

void EventDispatcher::postAt(Clock::time_point due, const void* source, int event, int parameter,
                             std::function<bool()> action)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        enqueue(Event{due, source, event, parameter, 0, std::move(action)});
    }
    m_changed.notify_all();
}

bool EventDispatcher::pending(uint64_t serial) const
{
    if (m_inFlight && m_inFlightSerial == serial)
        return true;
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [serial](const Event& e) { return e.serial == serial; });
}

uint64_t EventDispatcher::postTracked(const void* source, int event, int parameter)
{
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        serial = enqueue(Event{Clock::now(), source, event, parameter, 0, {}});
    }
    m_changed.notify_all();
    return serial;
}

void EventDispatcher::waitFor(uint64_t serial)
{
    if (serial == 0 || onDispatcherThread())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_running || m_stopping || !pending(serial); });
}

void EventDispatcher::purge(const void* source)
{
    // Asked before locking, since onDispatcherThread() takes the same non-recursive mutex.
    const bool self = onDispatcherThread();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [source](const Event& e) { return e.source == source; }),
                  m_queue.end());
    m_changed.notify_all();
    if (self)
        return;
    m_changed.wait(lock, [&] { return !(m_inFlight && m_inFlightSource == source); });
}

void EventDispatcher::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopping)
            break;
        if (m_queue.empty()) {
            m_changed.wait(lock);
            continue;
        }
        // A copy, because the wait releases the lock and the front element may be moved or erased
        // meanwhile.
        const Clock::time_point due = m_queue.front().due;
        if (Clock::now() < due) {
            m_changed.wait_until(lock, due);
            continue;
        }
        Event event = std::move(m_queue.front());
        m_queue.pop_front();
        // Set before the lock is released, so pending() finds the event either in the queue or in
        // flight, with no gap between.
        m_inFlight = true;
        m_inFlightSerial = event.serial;
        m_inFlightSource = event.source;
        const SdkNetEventCallback callback = m_callback;
        void* const context = m_context;
        // The action and the callback may post or purge, which takes m_mutex, so it must be free
        // here.
        lock.unlock();
        bool deliver = true;
        if (event.action)
            deliver = event.action();
        if (deliver && callback)
            callback(event.event, event.parameter, context);
        lock.lock();
        m_inFlight = false;
        m_inFlightSource = nullptr;
        m_changed.notify_all();
    }
}

} // namespace kestnam
