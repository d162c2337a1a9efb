// Opaque handles for objects a stand-in library hands out (cameras, video writers,
// decoders).
// A handle is a token, never the object's address, and tokens are never reused, so a
// stale, foreign or null handle is recognised and answered with an error.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

template <typename T> class HandleRegistry
{
public:
    // tag: the kind of object, kept in the token's top bits so that a writer handle
    // given to a decoder entry is refused.
    explicit HandleRegistry(uint32_t tag) : m_tag(uint64_t(tag) << 40) {}

    void* add(std::shared_ptr<T> object)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t token = m_tag | (++m_counter << 4);
        m_objects.emplace(token, std::move(object));
        return reinterpret_cast<void*>(uintptr_t(token));
    }

    std::shared_ptr<T> find(const void* handle) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_objects.find(uint64_t(reinterpret_cast<uintptr_t>(handle)));
        return it == m_objects.end() ? nullptr : it->second;
    }

    // Removes the handle and gives its object back (null when unknown).
    std::shared_ptr<T> take(const void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_objects.find(uint64_t(reinterpret_cast<uintptr_t>(handle)));
        if (it == m_objects.end())
            return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }

    // The handle's number, counted from 1 in the order handles were made ("#3" in call
    // logs); 0 for a value this registry never made, whether still live or not.
    uint64_t serial(const void* handle) const
    {
        const uint64_t token = uint64_t(reinterpret_cast<uintptr_t>(handle));
        if ((token & ~kSerialMask) != m_tag || (token & 0xF) != 0)
            return 0;
        const uint64_t serial = (token & kSerialMask) >> 4;
        std::lock_guard<std::mutex> lock(m_mutex);
        return serial <= m_counter ? serial : 0;
    }

    std::vector<std::shared_ptr<T>> takeAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::shared_ptr<T>> all;
        for (auto& entry : m_objects)
            all.push_back(std::move(entry.second));
        m_objects.clear();
        return all;
    }

private:
    static constexpr uint64_t kSerialMask = (uint64_t(1) << 40) - 1;
    const uint64_t m_tag;
    mutable std::mutex m_mutex;
    uint64_t m_counter = 0;
    std::map<uint64_t, std::shared_ptr<T>> m_objects;
};

} // namespace standin
