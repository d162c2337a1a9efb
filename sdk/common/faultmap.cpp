// Failures planned per entry, counted down call by call.
#include "faultmap.h"

namespace standin {

std::string FaultMap::key(const std::string& entry) const
{
    // With the prefix Rvd, Rvd_Snap becomes _Snap, keeping the underscore, while RvdSnap stays
    // whole.
    if (!m_prefix.empty() && entry.size() > m_prefix.size() && entry.compare(0, m_prefix.size(), m_prefix) == 0 &&
        entry[m_prefix.size()] == '_')
        return entry.substr(m_prefix.size());
    return entry;
}

bool FaultMap::plan(const FaultPlan& fault)
{
    if (fault.entry.empty())
        return false;
    const std::string name = key(fault.entry);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fault.times <= 0)
        m_faults.erase(name);
    else
        m_faults[name] = {fault.status, fault.times};
    return true;
}

void FaultMap::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

// The name is looked up as given, so it must already be in the form key() returns.
bool FaultMap::take(const std::string& entry, int32_t& status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_faults.find(entry);
    if (it == m_faults.end())
        return false;
    status = it->second.first;
    // With times 2, two calls fail and the third finds no plan.
    if (--it->second.second <= 0)
        m_faults.erase(it);
    return true;
}

} // namespace standin
