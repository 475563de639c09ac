#include "file/ObjectStreamCache.h"

#include "base/Core_Exception.h"
#include "cos/InputBuffer.h"
#include "cos/Token.h"

namespace Core {

namespace {

// What one index entry costs beside the bytes: the node of the hash map,
// its bucket and the allocator's header.
constexpr size_t kIndexEntryCost = 48;

} // namespace

void ObjectStreamCache::Entry::IndexPairs(int64_t count, const LenientRead& damage)
{
    offsets.clear();
    MemoryInputBuffer buffer(data.get(), length, MemoryInputBuffer::Borrowed{});
    int64_t number = -1;
    int64_t offset = 0;
    try {
        // /N is bounded by the data: every pair read consumes at least one byte.
        for (int64_t i = 0; i < count && !buffer.AtEnd(); ++i) {
            int64_t a = 0;
            int64_t b = 0;
            if (CToken::Load_Token_Int(buffer, a) && CToken::Load_Token_Int(buffer, b)) {
                number = a;
                offset = b;
            }
            if (number >= 0 && number <= INT32_MAX)
                offsets.emplace(static_cast<int32_t>(number), offset);
        }
    } catch (const CCore_Exception& error) {
        // The pairs read so far stay usable.
        RecordSkippedError(damage, error);
    }
}

size_t ObjectStreamCache::Entry::Cost() const
{
    return static_cast<size_t>(length) + offsets.size() * kIndexEntryCost;
}

ObjectStreamCache::ObjectStreamCache(size_t byteLimit) : m_byteLimit(byteLimit) {}

ObjectStreamCache::~ObjectStreamCache() = default;

std::shared_ptr<const ObjectStreamCache::Entry> ObjectStreamCache::Find(int32_t number, const PDFObject* source)
{
    const auto found = m_byNumber.find(number);
    if (found == m_byNumber.end())
        return nullptr;
    const Order::iterator position = found->second;
    // A live source at the same address is the same object.
    if (!source || position->entry->source.lock().get() != source) {
        Erase(position);
        return nullptr;
    }
    m_order.splice(m_order.begin(), m_order, position);
    return position->entry;
}

std::shared_ptr<const ObjectStreamCache::Entry> ObjectStreamCache::Insert(int32_t number, Entry entry)
{
    if (const auto found = m_byNumber.find(number); found != m_byNumber.end())
        Erase(found->second);
    ++m_decodeCount;
    auto shared = std::make_shared<const Entry>(std::move(entry));
    m_heldBytes += shared->Cost();
    m_order.push_front(Slot{number, shared, shared->offsets.size()});
    m_byNumber[number] = m_order.begin();
    DropBeyondLimit();
    return shared;
}

void ObjectStreamCache::SetByteLimit(size_t byteLimit)
{
    m_byteLimit = byteLimit;
    DropBeyondLimit();
}

void ObjectStreamCache::DropBeyondLimit()
{
    while (m_heldBytes > m_byteLimit && m_order.size() > 1)
        Erase(std::prev(m_order.end()));
}

void ObjectStreamCache::ObjectRead(int32_t number)
{
    const auto found = m_byNumber.find(number);
    if (found == m_byNumber.end())
        return;
    Slot& slot = *found->second;
    if (slot.unread > 0)
        --slot.unread;
    if (slot.unread == 0)
        Erase(found->second);
}

void ObjectStreamCache::Erase(Order::iterator position)
{
    m_heldBytes -= position->entry->Cost();
    m_byNumber.erase(position->number);
    m_order.erase(position);
}

void ObjectStreamCache::Clear()
{
    m_order.clear();
    m_byNumber.clear();
    m_heldBytes = 0;
}

} // namespace Core
