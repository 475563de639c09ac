// Core::ObjectStreamCache: the decoded object streams of one file, kept
// while their objects are read.
//
// Without it every object inside an object stream would pay for inflating
// the whole stream and scanning its pairs again, which makes reading all the
// objects of a file quadratic in the size of its object streams. An entry
// holds a stream's decoded bytes and the index of its (object number, offset)
// pairs, read once. An entry goes once every object its pairs name has been
// read from it (the file keeps the objects). The cache is bounded by bytes:
// the least recently used entries are dropped first, and the newest is
// always kept, however large, since its objects are being read.
//
// Entries are handed out shared: one dropped while an object is parsed from
// it (the parse resolves a /Length, which decodes another stream) stays
// alive until the parse is done. The cache takes no lock: its file
// serialises access under its parse lock.
#pragma once

#include "base/Lenient.h"
#include "base/Limits.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

namespace Core {

class PDFObject;

class ObjectStreamCache {
public:
    struct Entry {
        // The stream object the bytes were decoded from: an entry whose
        // object was replaced or dropped from the store is stale.
        std::weak_ptr<PDFObject> source;
        // False when the stream cannot be decoded: its objects are null.
        bool decoded = false;
        std::unique_ptr<uint8_t[]> data;
        int32_t length = 0;
        // /First: where the objects start, after the pairs.
        int64_t first = 0;
        // Offset (from /First) of each object number; the first pair naming
        // a number wins.
        std::unordered_map<int32_t, int64_t> offsets;

        // Reads up to `count` pairs from the start of the data. A pair whose
        // integers cannot be read leaves the previous pair's values; a token
        // that cannot be read ends the index (the objects after it are not
        // found), recorded as `damage` says.
        void IndexPairs(int64_t count, const LenientRead& damage = {});
        // Bytes the entry holds, for the limit.
        size_t Cost() const;
    };

    explicit ObjectStreamCache(size_t byteLimit = Limits::kDefaultObjectStreamCacheBytes);
    ~ObjectStreamCache();
    ObjectStreamCache(const ObjectStreamCache&) = delete;
    ObjectStreamCache& operator=(const ObjectStreamCache&) = delete;

    // The entry of object stream `number` decoded from `source` (marked as
    // the most recently used); null when there is none or it was made from
    // another object.
    std::shared_ptr<const Entry> Find(int32_t number, const PDFObject* source);
    // Enters the entry of object stream `number` (replacing an older one)
    // and drops the least recently used entries beyond the byte limit.
    std::shared_ptr<const Entry> Insert(int32_t number, Entry entry);
    // Records that an object was read from stream `number`; the entry is
    // dropped when none of its objects is left to read.
    void ObjectRead(int32_t number);
    void Clear();
    // Changes the byte limit, dropping entries beyond it at once.
    void SetByteLimit(size_t byteLimit);

    // How many object streams were decoded into the cache over its life:
    // with the cache working, once per stream while it stays cached.
    size_t GetDecodeCount() const { return decodeCount_; }
    size_t GetHeldBytes() const { return heldBytes_; }
    size_t GetEntryCount() const { return order_.size(); }

private:
    struct Slot {
        int32_t number;
        std::shared_ptr<const Entry> entry;
        // Objects named by the pairs and not read yet.
        size_t unread;
    };
    using Order = std::list<Slot>;

    void Erase(Order::iterator position);
    void DropBeyondLimit();

    size_t byteLimit_;
    size_t heldBytes_ = 0;
    size_t decodeCount_ = 0;
    // Most recently used first.
    Order order_;
    std::unordered_map<int32_t, Order::iterator> byNumber_;
};

} // namespace Core
