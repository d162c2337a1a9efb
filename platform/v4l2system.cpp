/*
 * Forwards each call to the kernel and turns the -1 and errno convention into one returned number,
 * so callers read no per-thread state. host() hands out a single shared object, built on first
 * use, that holds no data of its own.
 */
#include "v4l2system.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

V4l2System::~V4l2System() = default;

namespace {

int answer(int result)
{
    return result < 0 ? -errno : result;
}

class HostSystem final : public V4l2System
{
public:
    int open(const char* path) override { return answer(::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC)); }
    int close(int fd) override { return answer(::close(fd)); }
    int ioctl(int fd, unsigned long request, void* arg) override
    {
        int result;
        // A signal can interrupt the request, so EINTR repeats it instead of reaching the caller
        // as a failure.
        do {
            result = ::ioctl(fd, request, arg);
        } while (result < 0 && errno == EINTR);
        return answer(result);
    }
    void* mmap(size_t length, int fd, off_t offset) override
    {
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
        return p == MAP_FAILED ? nullptr : p;
    }
    int munmap(void* address, size_t length) override { return answer(::munmap(address, length)); }
    int poll(int fd, int timeoutMs) override
    {
        pollfd p{fd, POLLIN, 0};
        const int result = ::poll(&p, 1, timeoutMs);
        // An interrupted wait reads as a timeout, so 0 can come back before timeoutMs has passed.
        if (result < 0)
            return errno == EINTR ? 0 : -errno;
        return result == 0 ? 0 : p.revents;
    }
};

} // namespace

V4l2System& V4l2System::host()
{
    static HostSystem system;
    return system;
}
