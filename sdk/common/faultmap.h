// Injected failures of a stand-in library: the next so many calls of an entry answer a
// given status. Entries are named by their suffix ("_Snap") or their whole name
// ("DllEnumCamera", "MJPGDecoderOpen"); a prefixed name ("Rvd_Snap") counts as its suffix.
#pragma once

#include "sdkapi.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace standin {

// One failure to inject, as a configuration file or a test hook names it.
struct FaultPlan {
    std::string entry;
    int32_t status = SDK_E_FAIL;
    int times = 1;
};

class FaultMap
{
public:
    // prefix: the library's entry prefix ("Rvd"), removed from names that start with it
    // and an underscore.
    explicit FaultMap(std::string prefix) : m_prefix(std::move(prefix)) {}

    // The name faults and call logs use for an entry.
    std::string key(const std::string& entry) const;
    // Plans a failure; times <= 0 clears the entry's plan. False for an empty entry.
    bool plan(const FaultPlan& fault);
    void clear();
    // True when the entry fails this time, with its status; counts the call down.
    bool take(const std::string& entry, int32_t& status);

private:
    const std::string m_prefix;
    std::mutex m_mutex;
    std::map<std::string, std::pair<int32_t, int>> m_faults;
};

} // namespace standin
