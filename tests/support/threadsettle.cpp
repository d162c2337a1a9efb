// Linked into every test. At exit, before the leak checker runs, waits a moment for
// threads that are finishing (Qt Test's watchdog, workers of the camera libraries) to
// complete their thread-exit cleanup. A thread that has returned but not yet released
// its thread-local data holds the last reference to it where the checker may not look,
// which would be reported as a leak at random.
#include <dirent.h>

#include <chrono>
#include <thread>

namespace {

int threadCount()
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++n;
    }
    closedir(dir);
    return n;
}

struct ThreadSettle {
    ~ThreadSettle()
    {
        // Done once only the main thread is left, or once the count has held still for a
        // few polls (threads a library keeps to the end), and never longer than half a
        // second.
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + milliseconds(500);
        int last = threadCount();
        int still = 0;
        while (last > 1 && still < 4 && steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(5));
            const int n = threadCount();
            still = n == last ? still + 1 : 0;
            last = n;
        }
    }
} settle;

} // namespace
