// The picture ring: the choice of a free buffer and the hand-over happen under a short
// lock; the conversion itself, the long part, outside it, into a buffer only the writer
// can reach (it is neither the newest nor shared).
#include "picturering.h"

#include "frameops.h"
#include "framepicture.h"

#include <opencv2/core/utility.hpp>

#include <atomic>

namespace {

// A large frame is written in bands on a few threads: one thread alone gets only part of
// the memory bandwidth that the pull and the pictures need at 60 frames a second.
int bandsFor(int width, int height)
{
    return qint64(width) * height >= 1000000 ? 3 : 1;
}

} // namespace

PictureRing::Published PictureRing::publish(const uchar* frame, int width, int height, bool deviceLayout)
{
    if (!frame || width <= 0 || height <= 0)
        return Published::None;
    const QSize size(width, height);
    int chosen = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A buffer of the right size first, then any buffer nobody holds, then an empty slot.
        for (int pass = 0; pass < 3 && chosen < 0; ++pass) {
            for (int i = 0; i < capacity; ++i) {
                if (i == newest)
                    continue;
                const LivePicture& slot = images[size_t(i)];
                const bool free = !slot.isNull() && slot.picture.isDetached() &&
                                  (slot.half.isNull() || slot.half.isDetached());
                if ((pass == 0 && free && slot.picture.size() == size) || (pass == 1 && free) ||
                    (pass == 2 && slot.isNull())) {
                    chosen = i;
                    break;
                }
            }
        }
        if (chosen < 0) {
            ++leftOutCount;
            return Published::None;
        }
        writing = chosen;
    }
    // The last holder let go of this buffer before its count reached one: what it read
    // happened before what is written now.
    std::atomic_thread_fence(std::memory_order_acquire);
    LivePicture& slot = images[size_t(chosen)];
    if (slot.picture.size() != size || slot.picture.format() != QImage::Format_RGB32) {
        slot.picture = QImage(size, QImage::Format_RGB32);
        // A frame of one row or column has no half.
        slot.half =
            width >= 2 && height >= 2 ? QImage(width / 2, height / 2, QImage::Format_RGB32) : QImage();
    }
    const bool made = !slot.picture.isNull();
    if (made) {
        const PictureTarget target = pictureTarget(slot.picture, slot.half.isNull() ? nullptr : &slot.half);
        const qint64 stride = frameStride(width);
        const int bands = bandsFor(width, height);
        // Band edges on even rows, so each half-size row comes from one band.
        auto band = [&](int b) {
            const int first = (height * b / bands) & ~1;
            const int end = b + 1 == bands ? height : (height * (b + 1) / bands) & ~1;
            copyFrameRows(frame, stride, deviceLayout, target, first, end);
        };
        if (bands == 1)
            band(0);
        else
            cv::parallel_for_(cv::Range(0, bands), [&band](const cv::Range& r) {
                for (int b = r.start; b < r.end; ++b)
                    band(b);
            }, bands);
    }
    std::lock_guard<std::mutex> lock(mutex);
    writing = -1;
    if (!made) {
        ++leftOutCount;
        return Published::None;
    }
    if (newest >= 0)
        ++replacedCount;
    newest = chosen;
    if (noticeWaiting)
        return Published::Newest;
    noticeWaiting = true;
    ++noticesWaiting;
    noticesMax = std::max(noticesMax, noticesWaiting);
    return Published::Notify;
}

LivePicture PictureRing::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (noticeWaiting) {
        noticeWaiting = false;
        --noticesWaiting;
    }
    if (newest < 0)
        return LivePicture();
    LivePicture picture = images[size_t(newest)];
    newest = -1;
    return picture;
}

void PictureRing::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    newest = -1;
    for (int i = 0; i < capacity; ++i)
        if (i != writing)
            images[size_t(i)] = LivePicture(); // a picture still shown keeps its own share
}

quint64 PictureRing::replaced() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return replacedCount;
}

quint64 PictureRing::leftOut() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return leftOutCount;
}

int PictureRing::noticesWaitingMax() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return noticesMax;
}

int PictureRing::buffers() const
{
    std::lock_guard<std::mutex> lock(mutex);
    int count = 0;
    for (const LivePicture& slot : images)
        count += slot.isNull() ? 0 : 1;
    return count;
}
