// POSIX file output for the video writers.
#include "filesink.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestnam {

// Writes one regular file through a raw descriptor while keeping its own record of position and
// size. The first write failure is latched in m_status and blocks further write() calls until
// open() resets it. writeAt() does not look at that status, so existing bytes can still be patched
// after the disk has filled up.
FileSink::~FileSink()
{
    close();
}

bool FileSink::open(const std::string& path, int64_t sizeLimit)
{
    close();
    m_status = 0;
    m_position = m_size = 0;
    m_limit = sizeLimit;
    if (path.empty())
        return false;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    struct stat info {
    };
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close();
        return false;
    }
    return true;
}

void FileSink::close()
{
    if (m_fd >= 0) {
        // A close error counts only if no earlier failure is recorded, so the first cause stays
        // visible.
        if (::close(m_fd) != 0 && m_status == 0)
            m_status = kStatusWriteFault;
        m_fd = -1;
    }
}

bool FileSink::fail(int error)
{
    if (m_status == 0)
        m_status =
            (error == ENOSPC || error == EDQUOT || error == EFBIG) ? kStatusDiskFull : kStatusWriteFault;
    return false;
}

bool FileSink::write(const void* data, size_t size)
{
    if (m_fd < 0)
        return fail(EBADF);
    if (m_status != 0)
        return false;
    size_t allowed = size;
    // With a limit of 100 and the position at 90, a 20-byte write stores 10 bytes and then fails
    // as disk full. A position beyond the limit allows 0 bytes.
    if (m_limit >= 0)
        allowed = size_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(size), m_limit - m_position)));
    auto bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < allowed) {
        const ssize_t n = ::write(m_fd, bytes + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += size_t(n);
        m_position += n;
        // After a seek back, writes overwrite old bytes, so the size grows only once the position
        // passes it.
        m_size = std::max(m_size, m_position);
    }
    if (allowed < size)
        return fail(ENOSPC);
    return true;
}

bool FileSink::writeAt(int64_t offset, const void* data, size_t size)
{
    if (m_fd < 0 || offset < 0 || offset + int64_t(size) > m_size)
        return false;
    auto bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        // pwrite leaves the file offset alone, so the next write() still continues at m_position.
        const ssize_t n = ::pwrite(m_fd, bytes + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += size_t(n);
    }
    return true;
}

bool FileSink::seek(int64_t offset)
{
    if (m_fd < 0 || offset < 0 || ::lseek(m_fd, off_t(offset), SEEK_SET) < 0)
        return false;
    m_position = offset;
    return true;
}

bool FileSink::truncate(int64_t size)
{
    if (m_fd < 0 || size < 0 || ::ftruncate(m_fd, off_t(size)) != 0)
        return false;
    m_size = size;
    m_position = std::min(m_position, size);
    // ftruncate does not move the offset; without this seek, a write after shrinking would leave a
    // gap of zeros.
    return ::lseek(m_fd, off_t(m_position), SEEK_SET) >= 0;
}

} // namespace kestnam
