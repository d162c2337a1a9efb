// Linux form of the free-physical-memory query: MemAvailable of /proc/meminfo, and the
// limit and use of the process's memory cgroup when it sets one.
#include "systemmemory.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace {

// The first number of a file ("max" and unreadable files give -1).
std::int64_t readNumber(const std::string& path)
{
    std::ifstream in(path);
    long long value = -1;
    if (!(in >> value))
        return -1;
    return value;
}

std::int64_t memAvailable()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long kilobytes = 0;
    std::string unit;
    while (in >> key >> kilobytes) {
        std::getline(in, unit);
        if (key == "MemAvailable:")
            return std::int64_t(kilobytes) * 1024;
    }
    return -1;
}

// What the cgroup still allows; -1 without a limit. Version 2 names its group on the
// line "0::", version 1 on the line of its memory controller.
std::int64_t cgroupRoom()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        std::string folder;
        std::string limitFile;
        std::string usageFile;
        if (line.rfind("0::", 0) == 0) {
            folder = "/sys/fs/cgroup" + line.substr(3);
            limitFile = "/memory.max";
            usageFile = "/memory.current";
        } else {
            const std::size_t at = line.find(":memory:");
            if (at == std::string::npos)
                continue;
            folder = "/sys/fs/cgroup/memory" + line.substr(at + 8);
            limitFile = "/memory.limit_in_bytes";
            usageFile = "/memory.usage_in_bytes";
        }
        const std::int64_t limit = readNumber(folder + limitFile);
        const std::int64_t used = readNumber(folder + usageFile);
        if (limit >= 0 && used >= 0)
            return std::max<std::int64_t>(0, limit - used);
    }
    return -1;
}

} // namespace

std::int64_t availableMemory()
{
    const std::int64_t system = memAvailable();
    const std::int64_t group = cgroupRoom();
    if (system < 0)
        return std::max<std::int64_t>(group, 0);
    return group < 0 ? system : std::min(system, group);
}
