// The handler only writes a byte into a socket pair (all a signal handler may safely
// do); the read end wakes the event loop through a socket notifier, which emits the Qt
// signal.
#include "terminationwatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int wakeFds[2] = {-1, -1};
const int watchedSignals[] = {SIGTERM, SIGHUP};

extern "C" void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full socket already holds a wake-up: a lost byte loses nothing.
    if (::write(wakeFds[0], &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent)
{
    if (wakeFds[0] >= 0)
        return; // another watch has the signals
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
        wakeFds[0] = wakeFds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatch::drain);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : watchedSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationWatch::~TerminationWatch()
{
    if (!m_notifier)
        return;
    for (int signal : watchedSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

void TerminationWatch::drain()
{
    char bytes[64];
    ssize_t got = 0;
    int received = 0;
    while ((got = ::read(wakeFds[1], bytes, sizeof bytes)) > 0)
        received += int(got);
    if (received > 0)
        m_requested = true;
    for (int i = 0; i < received; ++i)
        emit terminationRequested();
}
