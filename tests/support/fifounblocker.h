// A FIFO for tests of code that must not wait on one: once a deadline has passed, its
// writing end is opened and closed again and again, so that a read that waits for a
// writer ends (at the end of the file) instead of hanging the test; whether that was
// needed is what the test checks.
#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

class FifoUnblocker
{
public:
    // Makes the FIFO at path (isValid says whether it could) and starts waiting.
    FifoUnblocker(const QString& path, std::chrono::milliseconds deadline)
        : m_path(QFile::encodeName(path)), m_valid(::mkfifo(m_path.constData(), 0600) == 0)
    {
        m_thread = std::thread([this, deadline] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_done.wait_for(lock, deadline, [this] { return m_stop; }))
                return;
            while (!m_stop) {
                // Without a reader this open fails at once (ENXIO); with one, it ends the
                // reader's wait for a writer. A file saved in the FIFO's place was read by
                // nobody.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    struct stat kind;
                    if (::fstat(fd, &kind) == 0 && S_ISFIFO(kind.st_mode))
                        m_unblocked = true;
                    ::close(fd);
                }
                m_done.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; });
            }
        });
    }
    ~FifoUnblocker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    bool isValid() const { return m_valid; }
    // Whether a reader had the FIFO open after the deadline and was let go.
    bool unblocked() const { return m_unblocked; }

private:
    QByteArray m_path;
    bool m_valid;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::atomic<bool> m_unblocked{false};
    std::thread m_thread;
};

} // namespace TestSupport
