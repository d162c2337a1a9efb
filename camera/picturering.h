// The pictures a camera's frame thread makes for the live canvas: 32-bit pictures
// (Format_RGB32, what the canvas paints), each with its half-size version for a zoomed-out
// view, in a small ring of reused buffers. The frame
// thread converts each frame into a buffer nobody holds and makes it the newest; the GUI
// thread takes the newest (sharing its pixels, no copy) and gives it back simply by
// letting go of it. A buffer is reused only once no picture shares it any more, so a
// picture never changes while it is shown; a GUI thread that does not come costs no
// memory and no allocation, only the pictures it never took.
#pragma once

#include "framepicture.h"

#include <QImage>

#include <array>
#include <mutex>

class PictureRing
{
public:
    // The canvas, a processing view and the newest picture may each hold a buffer while
    // the next one is written.
    static constexpr int capacity = 4;

    enum class Published {
        None,   // no buffer was free (every one is shown or waits); the frame is left out
        Newest, // the newest picture now; a notice already waits for the GUI thread
        Notify  // the newest picture now; post one notice to the GUI thread
    };

    // Any one thread at a time: converts a frame (24-bit RGB, top row first, rows padded
    // to 4 bytes; with deviceLayout 24-bit BGR, bottom row first, as a device delivers
    // it) into a free buffer and makes it the newest picture.
    Published publish(const uchar* frame, int width, int height, bool deviceLayout = false);
    // GUI thread: the newest picture (null when there is none) and the end of the waiting
    // notice.
    LivePicture take();
    // Forgets the newest picture and the buffers nobody holds (the camera closed).
    void clear();

    // Pictures made that a newer one replaced before they were taken, frames left out for
    // want of a free buffer, and the most notices that ever waited for the GUI thread.
    quint64 replaced() const;
    quint64 leftOut() const;
    int noticesWaitingMax() const;
    // Buffers allocated now.
    int buffers() const;

private:
    mutable std::mutex mutex;
    std::array<LivePicture, capacity> images;
    int newest = -1;
    int writing = -1;
    bool noticeWaiting = false;
    int noticesWaiting = 0;
    int noticesMax = 0;
    quint64 replacedCount = 0;
    quint64 leftOutCount = 0;
};
