// The system calls the V4L2 capture port makes, in one small seam so tests can stand a
// fake device in for the kernel. Every call answers a value >= 0 on success and -errno
// on failure (never through errno, which belongs to the calling thread).
#pragma once

#include <sys/types.h>

#include <cstddef>

class V4l2System
{
public:
    virtual ~V4l2System();

    virtual int open(const char* path) = 0; // read-write, non-blocking, close-on-exec
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    // Maps a buffer shared for reading and writing; null on failure.
    virtual void* mmap(size_t length, int fd, off_t offset) = 0;
    virtual int munmap(void* address, size_t length) = 0;
    // Waits for input on fd: the poll revents, 0 on timeout.
    virtual int poll(int fd, int timeoutMs) = 0;

    // The kernel itself.
    static V4l2System& host();
};
