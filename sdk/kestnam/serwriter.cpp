// SER video files (version 3): a 178-byte little-endian header, the frames top row
// first with no row padding, then one UTC time stamp per frame: the moment of opening
// plus the frame's place on the recording's time line. Frames are stored as
// 8-bit BGR, so a bottom-up padded frame only has its rows reversed and unpadded.
// The header's frame count follows every whole frame written, so a recording cut off
// by a crash, a kill or a full disk still reads back every frame it holds.
#include "videowriter.h"

#include "filesink.h"
#include "sdkapi.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace kestnam {

namespace {

constexpr size_t kHeaderSize = 178;
constexpr int64_t kFrameCountOffset = 38;
constexpr int32_t kColourBgr = 101;
// Ticks of 100 ns from 0001-01-01 to 1970-01-01, the epoch of the file's time stamps.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

void putInt32(uint8_t* at, int32_t value)
{
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

void putInt64(uint8_t* at, int64_t value)
{
    const auto v = uint64_t(value);
    for (int i = 0; i < 8; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

void putText(uint8_t* at, size_t field, const std::string& text)
{
    std::memcpy(at, text.data(), std::min(field, text.size()));
}

int64_t ticksFromUnixMicroseconds(int64_t microseconds)
{
    return kUnixEpochTicks + microseconds * 10;
}

class SerBackend : public VideoBackend
{
public:
    SerBackend(const VideoFormat& format) : m_width(format.width), m_height(format.height) {}

    bool start(const VideoFormat& format)
    {
        if (!m_sink.open(format.path, format.sizeLimit))
            return false;
        if (!writeHeader(format)) {
            // Not even the header fits: leave no broken file behind.
            m_sink.close();
            ::unlink(format.path.c_str());
            return false;
        }
        return true;
    }

    bool writeHeader(const VideoFormat& format)
    {
        const auto now = std::chrono::system_clock::now();
        m_startMicroseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&seconds, &local);
        const int64_t localMicroseconds = m_startMicroseconds + int64_t(local.tm_gmtoff) * 1000000;

        uint8_t header[kHeaderSize] = {};
        std::memcpy(header, "LUCAM-RECORDER", 14);
        putInt32(header + 14, 0);          // LuID
        putInt32(header + 18, kColourBgr); // ColorID
        // Byte order of samples wider than 8 bits. Readers disagree on what 0 and 1
        // mean, but with 8-bit planes none of them looks at it.
        putInt32(header + 22, 0);
        putInt32(header + 26, m_width);
        putInt32(header + 30, m_height);
        putInt32(header + 34, 8); // bits per plane
        putInt32(header + kFrameCountOffset, 0);
        putText(header + 82, 40, format.instrument);
        putText(header + 122, 40, std::string());
        putInt64(header + 162, ticksFromUnixMicroseconds(localMicroseconds));
        putInt64(header + 170, ticksFromUnixMicroseconds(m_startMicroseconds));
        return m_sink.write(header, sizeof header);
    }

    size_t packedFrameBytes() const override { return size_t(m_width) * 3 * size_t(m_height); }

    void pack(const uint8_t* frame, uint8_t* packed) const override
    {
        const size_t stride = size_t(sdkFrameStride(m_width));
        const size_t row = size_t(m_width) * 3;
        for (int y = 0; y < m_height; ++y)
            std::memcpy(packed + size_t(y) * row, frame + size_t(m_height - 1 - y) * stride, row);
    }

    int32_t writeFrame(const uint8_t* packed, int64_t atMs) override
    {
        if (m_frames == INT32_MAX)
            return kStatusDiskFull;
        if (!m_sink.write(packed, packedFrameBytes()))
            return m_sink.status();
        m_stamps.push_back(ticksFromUnixMicroseconds(m_startMicroseconds + atMs * 1000));
        ++m_frames;
        // Four bytes in place, in the page cache the frame just went to: no new space.
        if (!writeFrameCount())
            return kStatusWriteFault;
        return SDK_S_OK;
    }

    // The format has no length of its own: the frames' time stamps say it.
    int32_t finish(int64_t) override
    {
        int32_t status = m_sink.status();
        // The count covers the whole frames only; a partly written frame is cut off, and
        // neither step needs new space on a full disk.
        const int64_t framesEnd = int64_t(kHeaderSize) + int64_t(m_frames) * int64_t(packedFrameBytes());
        if (!writeFrameCount() && status == 0)
            status = kStatusWriteFault;
        if (m_sink.size() > framesEnd)
            m_sink.truncate(framesEnd);
        if (status == 0) {
            std::vector<uint8_t> trailer(m_stamps.size() * 8);
            for (size_t i = 0; i < m_stamps.size(); ++i)
                putInt64(trailer.data() + 8 * i, m_stamps[i]);
            if (!m_sink.seek(framesEnd) || !m_sink.write(trailer.data(), trailer.size())) {
                status = m_sink.status() ? m_sink.status() : kStatusWriteFault;
                m_sink.truncate(framesEnd); // time stamps are optional; half of them are not
            }
        }
        m_sink.close();
        if (status == 0)
            status = m_sink.status();
        return status;
    }

private:
    bool writeFrameCount()
    {
        uint8_t count[4];
        putInt32(count, m_frames);
        return m_sink.writeAt(kFrameCountOffset, count, sizeof count);
    }

    const int m_width;
    const int m_height;
    FileSink m_sink;
    int32_t m_frames = 0;
    int64_t m_startMicroseconds = 0;
    std::vector<int64_t> m_stamps;
};

} // namespace

std::unique_ptr<VideoBackend> openSerBackend(const VideoFormat& format, int32_t* status)
{
    auto backend = std::make_unique<SerBackend>(format);
    if (!backend->start(format)) {
        *status = SDK_E_ACCESSDENIED;
        return nullptr;
    }
    *status = SDK_S_OK;
    return backend;
}

} // namespace kestnam
