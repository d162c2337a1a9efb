// Linux form of the free-physical-memory query: MemAvailable of /proc/meminfo, and the
// limit and use of the process's memory cgroup when it sets one.
#include "systemmemory.h"

#include <algorithm>
#include <fstream>
#include <limits>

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

// The number after "key " on a line of a file of such lines; -1 when there is none.
std::int64_t keyedNumber(const std::string& path, const std::string& wanted)
{
    std::ifstream in(path);
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == wanted)
            return value;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return -1;
}

std::int64_t memAvailable(const std::string& root)
{
    const std::int64_t kilobytes = keyedNumber(root + "/proc/meminfo", "MemAvailable:");
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// What the cgroup still allows; -1 without a limit. Version 2 names its group on the
// line "0::", version 1 on the line of its memory controller. The group's use counts the
// file pages it cached; the inactive ones are given back before it runs out, as
// MemAvailable counts them too.
std::int64_t cgroupRoom(const std::string& root)
{
    std::ifstream in(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        std::string folder;
        std::string limitFile;
        std::string usageFile;
        std::string inactiveKey;
        if (line.rfind("0::", 0) == 0) {
            folder = root + "/sys/fs/cgroup" + line.substr(3);
            limitFile = "/memory.max";
            usageFile = "/memory.current";
            inactiveKey = "inactive_file";
        } else {
            const std::size_t at = line.find(":memory:");
            if (at == std::string::npos)
                continue;
            folder = root + "/sys/fs/cgroup/memory" + line.substr(at + 8);
            limitFile = "/memory.limit_in_bytes";
            usageFile = "/memory.usage_in_bytes";
            inactiveKey = "total_inactive_file";
        }
        const std::int64_t limit = readNumber(folder + limitFile);
        const std::int64_t used = readNumber(folder + usageFile);
        if (limit >= 0 && used >= 0) {
            const std::int64_t inactive =
                std::max<std::int64_t>(0, keyedNumber(folder + "/memory.stat", inactiveKey));
            return std::max<std::int64_t>(0, limit - std::max<std::int64_t>(0, used - inactive));
        }
    }
    return -1;
}

} // namespace

std::int64_t availableMemory()
{
    return availableMemoryUnder(std::string());
}

std::int64_t availableMemoryUnder(const std::string& root)
{
    const std::int64_t system = memAvailable(root);
    const std::int64_t group = cgroupRoom(root);
    if (system < 0)
        return std::max<std::int64_t>(group, 0);
    return group < 0 ? system : std::min(system, group);
}
