// The file a video writer fills: plain POSIX writes that report the first failure,
// with an optional size limit that behaves like a disk filling up (for tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestnam {

// Status of a write that failed because the disk is full, and of any other failure.
constexpr int32_t kStatusDiskFull = static_cast<int32_t>(0x80070070u);
constexpr int32_t kStatusWriteFault = static_cast<int32_t>(0x8007001Du);

class FileSink
{
public:
    FileSink() = default;
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Creates or truncates the file. sizeLimit < 0: no limit.
    bool open(const std::string& path, int64_t sizeLimit);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Appends at the current position; false (and the status kept) on any failure.
    // Nothing is written once a write has failed.
    bool write(const void* data, size_t size);
    // Overwrites bytes that already exist (header fields); needs no new space.
    bool writeAt(int64_t offset, const void* data, size_t size);
    bool seek(int64_t offset);
    bool truncate(int64_t size);

    int64_t position() const { return m_position; }
    int64_t size() const { return m_size; }
    bool failed() const { return m_status != 0; }
    int32_t status() const { return m_status; }

private:
    bool fail(int error);

    int m_fd = -1;
    int64_t m_limit = -1;
    int64_t m_position = 0;
    int64_t m_size = 0;
    int32_t m_status = 0;
};

} // namespace kestnam
