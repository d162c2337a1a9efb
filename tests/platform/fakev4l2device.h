// A fake kernel behind the V4L2 system-call seam: capture nodes with their capabilities,
// a format list, controls, an extension-unit register file and a frame queue, with a log
// of every request, behaving as the driver does where the port relies on it (the format
// is locked while buffers exist, the nearest size is answered, ENODEV once gone).
#pragma once

#include "captureport.h"
#include "v4l2system.h"

#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Answers V4L2 calls from tables that the test fills in, so capture code runs without a camera.
// Frames put in by pushFrame() wait in one queue and the buffer numbers given back by QBUF in
// another; poll() wakes once streaming is on and both hold something, and DQBUF joins the two
// fronts. One mutex guards that state, because the test feeds frames while a streaming thread
// polls. Errors come back as negative errno values. The usual order is open, S_FMT, REQBUFS,
// QUERYBUF with mmap, QBUF, STREAMON, and at the end STREAMOFF before REQBUFS(0).
class FakeV4l2Device : public V4l2System
{
public:
    // The first size is the initial size and the fallback answer of S_FMT, so the list must not be
    // empty.
    struct Format
    {
        uint32_t fourcc;
        std::vector<std::pair<int, int>> sizes;
    };
    struct Control
    {
        v4l2_queryctrl query;
        int value;
        std::set<int> menu;
    };
    struct XuCall
    {
        int unit;
        int selector;
        int request;
    };

    // Spacing of the made-up mmap offsets, not the machine's page size: buffer 2 gets offset 8192,
    // and mmap() divides by 4096 to get 2 back.
    static constexpr size_t pageSize = 1 << 12;

    // Node paths and their device capabilities; a path not listed does not open.
    std::map<std::string, uint32_t> nodes;
    std::string card = "Fake Camera";
    std::vector<Format> formats;
    std::map<uint32_t, Control> controls;
    std::map<std::pair<int, int>, std::vector<uint8_t>> xuRegisters;

    // What happened, in order: request names, control writes, extension-unit calls.
    std::vector<std::string> log;
    // Holds refused exposure writes too, because S_CTRL records before it checks the mode; a write
    // to an unknown control is not recorded.
    std::vector<std::pair<uint32_t, int>> controlWrites;
    std::vector<XuCall> xuCalls;

    // The default also becomes the current value, so a control reads as def until it is written.
    // Adding an id again replaces the control.
    void addControl(uint32_t id, int type, int minimum, int maximum, int step, int def, std::set<int> menu = {})
    {
        Control c{};
        c.query.id = id;
        c.query.type = uint32_t(type);
        c.query.minimum = minimum;
        c.query.maximum = maximum;
        c.query.step = step;
        c.query.default_value = def;
        c.value = def;
        c.menu = std::move(menu);
        controls[id] = c;
    }

    void pushFrame(std::vector<uint8_t> frame)
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(std::move(frame));
        changed.notify_all();
    }

    // There is no way back: gone stays set. The wake-up makes a waiting poll() return at once
    // instead of at its timeout.
    void unplug()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gone = true;
        changed.notify_all();
    }

    // Zero means that the frames have been dequeued, not that the receiver has already got them.
    size_t pendingFrames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }

    bool streamingNow()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return streaming;
    }

    int open(const char* path) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto node = nodes.find(path);
        if (node == nodes.end())
            return -ENOENT;
        const int fd = nextFd++;
        openNodes[fd] = node->second;
        return fd;
    }

    int close(int fd) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return openNodes.erase(fd) ? 0 : -EBADF;
    }

    // Hands out a pointer into memory itself, valid until the next REQBUFS clears it. A closed
    // descriptor, an unknown buffer or too great a length gives null, not MAP_FAILED.
    void* mmap(size_t length, int fd, off_t offset) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t index = size_t(offset) / pageSize;
        if (!openNodes.count(fd) || index >= memory.size() || length > memory[index].size())
            return nullptr;
        return memory[index].data();
    }

    int munmap(void*, size_t) override { return 0; }

    int poll(int, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait lets go of the mutex, so pushFrame(), QBUF and unplug() can get in; the
        // condition is tested again after each wake-up.
        changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return gone || (streaming && !frames.empty() && !queued.empty()); });
        if (gone)
            return POLLERR | POLLHUP;
        return streaming && !frames.empty() && !queued.empty() ? POLLIN : 0;
    }

    int ioctl(int fd, unsigned long request, void* arg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!openNodes.count(fd))
            return -EBADF;
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(arg);
            std::memset(cap, 0, sizeof *cap);
            // One byte less than the field, which the memset has zeroed, so a long name is cut but
            // still ends in a zero.
            std::strncpy(reinterpret_cast<char*>(cap->card), card.c_str(), sizeof cap->card - 1);
            std::strncpy(reinterpret_cast<char*>(cap->bus_info), "usb-fake-1", sizeof cap->bus_info - 1);
            cap->device_caps = openNodes[fd];
            cap->capabilities = openNodes[fd] | V4L2_CAP_DEVICE_CAPS;
            return note("QUERYCAP", 0);
        }
        case VIDIOC_ENUM_FMT: {
            auto* d = static_cast<v4l2_fmtdesc*>(arg);
            if (d->index >= formats.size())
                return -EINVAL;
            d->pixelformat = formats[d->index].fourcc;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* s = static_cast<v4l2_frmsizeenum*>(arg);
            const Format* f = find(s->pixel_format);
            if (!f || s->index >= f->sizes.size())
                return -EINVAL;
            s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            s->discrete.width = uint32_t(f->sizes[s->index].first);
            s->discrete.height = uint32_t(f->sizes[s->index].second);
            return 0;
        }
        case VIDIOC_G_FMT:
            *static_cast<v4l2_format*>(arg) = current();
            return 0;
        case VIDIOC_S_FMT: {
            log.push_back("S_FMT");
            // Buffers of the old size may not outlive a format change; REQBUFS(0) has to come
            // first.
            if (!memory.empty())
                return -EBUSY;
            auto* f = static_cast<v4l2_format*>(arg);
            const Format* format = find(f->fmt.pix.pixelformat);
            if (!format)
                format = &formats.front();
            // The nearest size it has: here simply its first unless the size is listed.
            std::pair<int, int> size = format->sizes.front();
            // With sizes 8x4 and 16x8, a request for 800x600 is answered with 8x4 and still
            // returns 0, so the caller has to compare.
            for (const auto& s : format->sizes)
                if (s.first == int(f->fmt.pix.width) && s.second == int(f->fmt.pix.height))
                    size = s;
            currentFourcc = format->fourcc;
            currentSize = size;
            *f = current();
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* r = static_cast<v4l2_requestbuffers*>(arg);
            log.push_back(r->count == 0 ? "REQBUFS(0)" : "REQBUFS");
            if (streaming)
                return -EBUSY;
            // The queue goes as well, since its numbers refer to the buffers just dropped.
            memory.clear();
            queued.clear();
            r->count = std::min<uint32_t>(r->count, 4);
            for (uint32_t i = 0; i < r->count; ++i)
                memory.emplace_back(current().fmt.pix.sizeimage);
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            if (b->index >= memory.size())
                return -EINVAL;
            b->length = uint32_t(memory[b->index].size());
            b->m.offset = uint32_t(b->index * pageSize);
            return 0;
        }
        case VIDIOC_QBUF: {
            if (gone)
                return -ENODEV;
            auto* b = static_cast<v4l2_buffer*>(arg);
            if (b->index >= memory.size())
                return -EINVAL;
            queued.push_back(int(b->index));
            changed.notify_all();
            return 0;
        }
        case VIDIOC_DQBUF: {
            if (gone)
                return -ENODEV;
            if (!streaming || frames.empty() || queued.empty())
                return -EAGAIN;
            auto* b = static_cast<v4l2_buffer*>(arg);
            b->index = uint32_t(queued.front());
            queued.pop_front();
            std::vector<uint8_t>& target = memory[b->index];
            // A 100-byte frame in a 256-byte buffer gives bytesused 100 and leaves the other bytes
            // as they were; a longer frame is cut.
            const size_t n = std::min(target.size(), frames.front().size());
            std::memcpy(target.data(), frames.front().data(), n);
            b->bytesused = uint32_t(n);
            b->flags = 0;
            frames.pop_front();
            return 0;
        }
        case VIDIOC_STREAMON:
            streaming = true;
            changed.notify_all();
            return note("STREAMON", 0);
        // Takes effect even when the device is gone, so that a REQBUFS(0) after it is not refused
        // as busy. Waiting frames are kept, queued buffers are not.
        case VIDIOC_STREAMOFF:
            streaming = false;
            queued.clear();
            return note("STREAMOFF", gone ? -ENODEV : 0);
        case VIDIOC_QUERYCTRL: {
            auto* q = static_cast<v4l2_queryctrl*>(arg);
            auto c = controls.find(q->id);
            if (c == controls.end())
                return -EINVAL;
            *q = c->second.query;
            return 0;
        }
        case VIDIOC_QUERYMENU: {
            auto* m = static_cast<v4l2_querymenu*>(arg);
            auto c = controls.find(m->id);
            return c != controls.end() && c->second.menu.count(int(m->index)) ? 0 : -EINVAL;
        }
        case VIDIOC_G_CTRL: {
            auto* c = static_cast<v4l2_control*>(arg);
            auto it = controls.find(c->id);
            if (it == controls.end())
                return -EINVAL;
            c->value = it->second.value;
            return 0;
        }
        case VIDIOC_S_CTRL: {
            auto* c = static_cast<v4l2_control*>(arg);
            auto it = controls.find(c->id);
            if (it == controls.end())
                return -EINVAL;
            controlWrites.emplace_back(c->id, c->value);
            // The mode is looked up with count() first because operator[] would add a missing
            // control. Without a mode control the value is accepted.
            if (c->id == V4L2_CID_EXPOSURE_ABSOLUTE && controls.count(V4L2_CID_EXPOSURE_AUTO) &&
                controls[V4L2_CID_EXPOSURE_AUTO].value != V4L2_EXPOSURE_MANUAL)
                return -EACCES;
            // Stored as given, without a range or step check, so a test sees just what the port
            // wrote.
            it->second.value = c->value;
            return 0;
        }
        case UVCIOC_CTRL_QUERY: {
            auto* q = static_cast<uvc_xu_control_query*>(arg);
            xuCalls.push_back({q->unit, q->selector, q->query});
            std::vector<uint8_t>& reg = xuRegisters[{q->unit, q->selector}];
            if (q->query == capture::XuSetCur) {
                // A write sets the register's length, and a read must ask for that same length.
                // Other requests succeed and leave the data alone.
                reg.assign(q->data, q->data + q->size);
            } else if (q->query == capture::XuGetCur) {
                if (reg.size() != q->size)
                    return -EINVAL;
                std::memcpy(q->data, reg.data(), q->size);
            }
            return 0;
        }
        default:
            return -ENOTTY;
        }
    }

private:
    // Runs with the mutex held, like find() and current(); the mutex is not recursive, so none of
    // them may lock it.
    int note(const char* name, int result)
    {
        log.push_back(name);
        return result;
    }

    const Format* find(uint32_t fourcc) const
    {
        for (const Format& f : formats)
            if (f.fourcc == fourcc)
                return &f;
        return nullptr;
    }

    v4l2_format current() const
    {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // A zero currentFourcc means that no S_FMT has succeeded yet.
        const uint32_t fourcc = currentFourcc ? currentFourcc : formats.front().fourcc;
        const std::pair<int, int> size = currentFourcc ? currentSize : formats.front().sizes.front();
        f.fmt.pix.pixelformat = fourcc;
        f.fmt.pix.width = uint32_t(size.first);
        f.fmt.pix.height = uint32_t(size.second);
        f.fmt.pix.bytesperline = uint32_t(size.first * 2);
        // Two bytes a pixel whatever the format, compressed ones included: 32x16 MJPEG gets 1024
        // bytes, so a larger test frame would be cut.
        f.fmt.pix.sizeimage = uint32_t(size.first * size.second * 2);
        return f;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, uint32_t> openNodes;
    int nextFd = 3;
    uint32_t currentFourcc = 0;
    std::pair<int, int> currentSize;
    std::vector<std::vector<uint8_t>> memory;
    std::deque<int> queued;
    std::deque<std::vector<uint8_t>> frames;
    bool streaming = false;
    bool gone = false;
};
