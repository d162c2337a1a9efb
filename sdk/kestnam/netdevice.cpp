// Parameters of a simulated network camera and its enumeration record.
#include "netdevice.h"

#include <algorithm>
#include <cstring>

namespace kestnam {

namespace {

// The flips answer to two ids each; the second is the one a camera uses when the
// descriptor of the first is disabled.
int canonicalId(int id)
{
    // Both ids of a flip share one stored value: 129 maps to 36 and 130 to 37, so a value written
    // under one is read back under the other.
    if (id == VFlipAlt)
        return VFlip;
    if (id == HFlipAlt)
        return HFlip;
    return id;
}

} // namespace

// Loads the default of every id, absent ones included. The profile must have at least one
// resolution, since front() on an empty list is undefined.
NetDevice::NetDevice(const NetCameraProfile& profile) : m_profile(profile)
{
    for (int id = 1; id < 64; ++id)
        m_values[size_t(id)] = profile.params[size_t(id)].defaultValue;
    m_values[Monochrome] = profile.mono ? 1 : 0;
    // The rectangle's range and default are given for the largest frame.
    m_rectFrame = m_profile.resolutions.front();
}

void NetDevice::fillRecord(SdkNetDeviceRecord* record) const
{
    std::memset(record, 0, sizeof *record);
    // One byte less than the field is copied, so the zero left by memset always ends the string.
    std::strncpy(record->id, m_profile.id.c_str(), sizeof record->id - 1);
    std::strncpy(record->name, m_profile.name.c_str(), sizeof record->name - 1);
    record->flags = m_profile.flags;
    for (int id = 1; id <= SDK_NET_DESCRIPTORS; ++id) {
        const ParamRange& range = m_profile.params[size_t(id)];
        SdkNetParamDescriptor& d = record->descriptors[id - 1];
        // A flip whose first id is absent is reported as disabled here although has() accepts it;
        // that tells the program to use the second id.
        d.disabled = range.present ? 0 : 1;
        d.minimum = range.present ? range.minimum : 0;
        d.maximum = range.present ? range.maximum : 0;
        d.defaultValue = range.present ? range.defaultValue : 0;
    }
}

bool NetDevice::has(int id) const
{
    if (id == VFlipAlt || id == HFlipAlt || id == Monochrome)
        return true;
    if (id == VFlip || id == HFlip) {
        // A flip is always there: under its first id or under its second.
        return true;
    }
    return id >= 1 && id < 64 && m_profile.params[size_t(id)].present;
}

// Flips and monochrome become 0 or 1 without consulting a range. Monochrome must return before the
// lookup, because its id 128 lies beyond the 64 entries of params.
int NetDevice::clampValue(int id, int value) const
{
    if (id == VFlip || id == HFlip || id == Monochrome)
        return value ? 1 : 0;
    const ParamRange& range = m_profile.params[size_t(id)];
    return std::clamp(value, range.minimum, range.maximum);
}

int32_t NetDevice::get(int id, int* value) const
{
    if (!value)
        return SDK_E_POINTER;
    const int key = canonicalId(id);
    // The id is folded first, so 129 and 130 pass as 36 and 37. Ids 64 to 127 are refused as
    // invalid, while a valid id the camera lacks gives SDK_E_NOTIMPL.
    if (key < 1 || key >= kParamCount || (key >= 64 && key != Monochrome))
        return SDK_E_INVALIDARG;
    if (!has(key))
        return SDK_E_NOTIMPL;
    std::lock_guard<std::mutex> lock(m_mutex);
    *value = m_values[size_t(key)];
    return SDK_S_OK;
}

// A value out of range is clamped and still reported as success: a gain of 5000 with a range of
// 100 to 1600 is stored as 1600.
int32_t NetDevice::put(int id, int value)
{
    const int key = canonicalId(id);
    if (key < 1 || key >= kParamCount || (key >= 64 && key != Monochrome))
        return SDK_E_INVALIDARG;
    if (!has(key))
        return SDK_E_NOTIMPL;
    if (key == BinSkip)
        return SDK_E_ACCESSDENIED; // the camera's own way to its smaller sizes
    // A monochrome sensor accepts being switched to mono, which changes nothing, and refuses
    // colour.
    if (key == Monochrome && m_profile.mono)
        return value ? SDK_S_OK : SDK_E_NOTIMPL;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values[size_t(key)] = clampValue(key, value);
    return SDK_S_OK;
}

// Skips the access checks of put(), so it can also write BinSkip and absent ids. Second flip ids
// and Monochrome fall outside 1..63 and are ignored.
void NetDevice::setInternal(int id, int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (id >= 1 && id < 64)
        m_values[size_t(id)] = clampValue(id, value);
}

// Unlike get() it reports no errors: an id outside the table reads as 0 and an absent one as its
// stored value. It takes the lock, so it must not be called with m_mutex held.
int NetDevice::value(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return id >= 0 && id < kParamCount ? m_values[size_t(canonicalId(id))] : 0;
}

SdkResolution NetDevice::resolution() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return resolutionLocked();
}

// The caller holds m_mutex, which is not recursive. A negative index gives the first entry and one
// past the end gives the last.
SdkResolution NetDevice::resolutionLocked() const
{
    const size_t index = std::min(size_t(std::max(0, m_values[Resolution])), m_profile.resolutions.size() - 1);
    return m_profile.resolutions[index];
}

// Rescales the white-balance rectangle from the frame it was last fitted to; the caller holds
// m_mutex. From 1920x1080 to 1280x720, left 800 and width 320 give edges 533 and 746, so the width
// becomes 213.
void NetDevice::carryWbRect(SdkResolution frame)
{
    const SdkResolution from = m_rectFrame;
    m_rectFrame = frame;
    if (!m_profile.params[WbRectLeft].present || from.width == 0 || from.height == 0 ||
        (from.width == frame.width && from.height == frame.height))
        return;
    auto scale = [](int value, uint32_t to, uint32_t from) { return int(int64_t(value) * to / from); };
    // The edges move with the frame; the size follows from them.
    const int left = scale(m_values[WbRectLeft], frame.width, from.width);
    // All four edges are computed before any value is written, because right and bottom need the
    // old left and top.
    const int right = scale(m_values[WbRectLeft] + m_values[WbRectWidth], frame.width, from.width);
    const int top = scale(m_values[WbRectTop], frame.height, from.height);
    const int bottom = scale(m_values[WbRectTop] + m_values[WbRectHeight], frame.height, from.height);
    m_values[WbRectLeft] = clampValue(WbRectLeft, left);
    m_values[WbRectTop] = clampValue(WbRectTop, top);
    m_values[WbRectWidth] = clampValue(WbRectWidth, right - left);
    m_values[WbRectHeight] = clampValue(WbRectHeight, bottom - top);
}

bool NetDevice::mono() const
{
    return m_profile.mono || value(Monochrome) != 0;
}

bool NetDevice::visible() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_visible;
}

void NetDevice::setVisible(bool visible)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_visible = visible;
}

// Gives the camera to one user at a time; it fails when the camera is already open or not visible.
// Test and set share one lock, so of two simultaneous callers only one succeeds.
bool NetDevice::claim()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open || !m_visible)
        return false;
    m_open = true;
    // The resolution may have changed since the rectangle was last fitted, so it is brought to the
    // selected size on opening.
    carryWbRect(resolutionLocked());
    return true;
}

// Clears only the open mark; parameter values stay for the next claim().
void NetDevice::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
}

} // namespace kestnam
