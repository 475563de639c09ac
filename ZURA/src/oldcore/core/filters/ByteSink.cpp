#include "filters/ByteSink.h"

#include "filters/DecodeLimits.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Core::detail {
namespace {
constexpr size_t kShrinkBelow = size_t(4) << 20;
}

ByteSink::ByteSink(int64_t expected)
    : m_limit(size_t(GetDecodeOutputLimit()))
{
    if (expected > 0)
        Grow(std::min(size_t(expected), m_limit));
}

ByteSink::~ByteSink()
{
    delete[] m_data;
}

bool ByteSink::Grow(size_t minimum)
{
    if (minimum <= m_capacity)
        return true;
    size_t capacity = std::max<size_t>(m_capacity * 2, 4096);
    capacity = std::min(std::max(capacity, minimum), m_limit);
    if (capacity < minimum)
        return false;
    uint8_t* grown = new (std::nothrow) uint8_t[capacity];
    if (!grown)
        return false;
    if (m_size)
        std::memcpy(grown, m_data, m_size);
    delete[] m_data;
    m_data = grown;
    m_capacity = capacity;
    return true;
}

uint8_t* ByteSink::Reserve(size_t wanted, size_t& granted)
{
    granted = 0;
    const size_t room = m_limit - m_size;
    wanted = std::min(wanted, room);
    if (wanted == 0)
        return nullptr;
    if (m_capacity - m_size < wanted && !Grow(m_size + wanted)) {
        // Out of memory for the whole request: offer what is already there.
        wanted = m_capacity - m_size;
        if (wanted == 0)
            return nullptr;
    }
    granted = std::max(wanted, std::min(m_capacity - m_size, room));
    return m_data + m_size;
}

bool ByteSink::Append(const uint8_t* data, size_t count)
{
    while (count) {
        size_t granted = 0;
        uint8_t* dest = Reserve(count, granted);
        if (!dest) {
            m_overflow = true;
            return false;
        }
        const size_t n = std::min(granted, count);
        std::memcpy(dest, data, n);
        m_size += n;
        data += n;
        count -= n;
    }
    return true;
}

void ByteSink::Release(uint8_t*& out, int32_t& outLength)
{
    if (m_size == 0) {
        delete[] m_data;
        out = nullptr;
        outLength = 0;
    } else if (m_capacity <= kShrinkBelow && m_capacity - m_size > m_size / 2) {
        // Small arrays give their slack back. Large ones keep it: their
        // untouched pages cost no memory, and a copy would cost a second
        // round of page faults and a pass over the data.
        uint8_t* exact = new (std::nothrow) uint8_t[m_size];
        if (exact) {
            std::memcpy(exact, m_data, m_size);
            delete[] m_data;
            m_data = exact;
        }
        out = m_data;
        outLength = int32_t(m_size);
    } else {
        out = m_data;
        outLength = int32_t(m_size);
    }
    m_data = nullptr;
    m_size = m_capacity = 0;
}

uint8_t* NewEncodeOutput(int64_t capacity)
{
    if (capacity <= 0 || capacity > std::numeric_limits<int32_t>::max())
        return nullptr;
    return new (std::nothrow) uint8_t[size_t(capacity)];
}

} // namespace Core::detail
