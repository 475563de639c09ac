/*
 * Keeps entries in a recency list, with a map from stream number to list position for lookup.
 * Inserting or finding an entry puts it at the front, and eviction takes from the back. List, map
 * and byte total describe the same entries, so single removals go through one method that updates
 * all three.
 */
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
    // Stays negative until a first pair is read, so a damaged start enters nothing.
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
            // The range is checked before narrowing to 32 bits. After an unreadable pair the
            // previous values come round again, and emplace leaves the existing entry alone.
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
    // 1000 bytes with 10 indexed numbers cost 1000 + 10 * 48 = 1480.
    return static_cast<size_t>(length) + offsets.size() * kIndexEntryCost;
}

ObjectStreamCache::ObjectStreamCache(size_t byteLimit) : byteLimit_(byteLimit) {}

ObjectStreamCache::~ObjectStreamCache() = default;

std::shared_ptr<const ObjectStreamCache::Entry> ObjectStreamCache::Find(int32_t number, const PDFObject* source)
{
    const auto found = byNumber_.find(number);
    if (found == byNumber_.end())
        return nullptr;
    // An expired source locks to null and so never equals the non-null `source`, even if a new
    // object reuses the old address.
    const Order::iterator position = found->second;
    // A live source at the same address is the same object.
    if (!source || position->entry->source.lock().get() != source) {
        Erase(position);
        return nullptr;
    }
    // Splicing relinks the node without invalidating iterators, so the map needs no update.
    order_.splice(order_.begin(), order_, position);
    return position->entry;
}

std::shared_ptr<const ObjectStreamCache::Entry> ObjectStreamCache::Insert(int32_t number, Entry entry)
{
    if (const auto found = byNumber_.find(number); found != byNumber_.end())
        Erase(found->second);
    ++decodeCount_;
    auto shared = std::make_shared<const Entry>(std::move(entry));
    heldBytes_ += shared->Cost();
    // Counts distinct numbers, since a repeated one is indexed once.
    order_.push_front(Slot{number, shared, shared->offsets.size()});
    byNumber_[number] = order_.begin();
    DropBeyondLimit();
    return shared;
}

void ObjectStreamCache::SetByteLimit(size_t byteLimit)
{
    byteLimit_ = byteLimit;
    DropBeyondLimit();
}

void ObjectStreamCache::DropBeyondLimit()
{
    // With a limit of 1000 and costs 600, 300, 400 from the front, dropping the 400 leaves 900 and
    // the loop stops.
    while (heldBytes_ > byteLimit_ && order_.size() > 1)
        Erase(std::prev(order_.end()));
}

void ObjectStreamCache::ObjectRead(int32_t number)
{
    const auto found = byNumber_.find(number);
    if (found == byNumber_.end())
        return;
    Slot& slot = *found->second;
    // An entry without pairs starts at zero; the unsigned count must not wrap.
    if (slot.unread > 0)
        --slot.unread;
    if (slot.unread == 0)
        Erase(found->second);
}

void ObjectStreamCache::Erase(Order::iterator position)
{
    // Cost and number are read before the list node that holds them is destroyed.
    heldBytes_ -= position->entry->Cost();
    byNumber_.erase(position->number);
    order_.erase(position);
}

void ObjectStreamCache::Clear()
{
    // The decode count is kept, as it covers the cache's whole life.
    order_.clear();
    byNumber_.clear();
    heldBytes_ = 0;
}

} // namespace Core
