// One simulated network camera as the network sees it: its record, and the parameter
// values it keeps in itself, which therefore survive closing and opening.
#pragma once

#include "netconfig.h"
#include "sdkapi.h"

#include <array>
#include <mutex>

namespace kestnam {

class NetDevice
{
public:
    explicit NetDevice(const NetCameraProfile& profile);

    const NetCameraProfile& profile() const { return m_profile; }
    const std::string& id() const { return m_profile.id; }
    void fillRecord(SdkNetDeviceRecord* record) const;

    // Reading and writing by parameter id. A parameter the camera lacks answers
    // "not implemented", an unknown id "invalid argument"; values are clamped.
    int32_t get(int id, int* value) const;
    int32_t put(int id, int value);
    // A value the camera changed itself (automatic exposure, white balance).
    void setInternal(int id, int value);
    int value(int id) const;

    // The size the camera sends at its next opening (follows the resolution index).
    SdkResolution resolution() const;
    bool mono() const;

    bool visible() const;
    void setVisible(bool visible);
    // false when already open. The white-balance rectangle is in the coordinates of
    // the frames the camera sends, so a new frame size carries it along.
    bool claim();
    void release();

private:
    bool has(int id) const;
    int clampValue(int id, int value) const;
    SdkResolution resolutionLocked() const;
    void carryWbRect(SdkResolution frame);

    const NetCameraProfile m_profile;
    mutable std::mutex m_mutex;
    std::array<int, kParamCount> m_values{};
    bool m_visible = true;
    bool m_open = false;
    SdkResolution m_rectFrame{}; // the frame size the rectangle was given for
};

} // namespace kestnam
