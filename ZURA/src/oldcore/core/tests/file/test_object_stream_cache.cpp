// The cache of decoded object streams: its byte limit, the order in which
// it drops entries, stale entries and entries whose objects were all read.
#include "file/Object_Stream_Cache.h"
#include "cos/PDF_Objects.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ObjectStreamCache, DropsTheLeastRecentlyUsedBeyondItsLimit)
{
    auto entry = [](std::shared_ptr<Core::PDFObject> source, int32_t length) {
        Core::ObjectStreamCache::Entry e;
        e.source = source;
        e.decoded = true;
        e.data = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
        e.data[0] = static_cast<uint8_t>(length);
        e.length = length;
        return e;
    };
    std::shared_ptr<Core::PDFObject> a = std::make_shared<Core::PDFObjectNull>();
    std::shared_ptr<Core::PDFObject> b = std::make_shared<Core::PDFObjectNull>();
    std::shared_ptr<Core::PDFObject> c = std::make_shared<Core::PDFObjectNull>();
    Core::ObjectStreamCache cache(1000);
    cache.Insert(1, entry(a, 400));
    cache.Insert(2, entry(b, 400));
    std::shared_ptr<const Core::ObjectStreamCache::Entry> held = cache.Find(2, b.get());
    ASSERT_NE(cache.Find(1, a.get()), nullptr); // 1 is now the most recent
    cache.Insert(3, entry(c, 400));
    EXPECT_EQ(cache.Find(2, b.get()), nullptr) << "least recently used";
    EXPECT_NE(cache.Find(1, a.get()), nullptr);
    EXPECT_NE(cache.Find(3, c.get()), nullptr);
    EXPECT_LE(cache.GetHeldBytes(), 1000u);
    // An entry handed out before it was dropped stays readable.
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->data[0], static_cast<uint8_t>(400 & 0xFF));

    // The newest entry is kept even beyond the limit: its objects are read.
    cache.Insert(4, entry(a, 5000));
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_NE(cache.Find(4, a.get()), nullptr);

    // An entry made from another object, or from one no longer alive, is
    // stale.
    EXPECT_EQ(cache.Find(4, b.get()), nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    cache.Insert(5, entry(c, 10));
    c.reset();
    EXPECT_EQ(cache.Find(5, b.get()), nullptr);
    EXPECT_EQ(cache.GetHeldBytes(), 0u);
    EXPECT_EQ(cache.GetDecodeCount(), 5u);
}

TEST(ObjectStreamCache, EntryGoesOnceAllItsObjectsAreRead)
{
    std::shared_ptr<Core::PDFObject> source = std::make_shared<Core::PDFObjectNull>();
    Core::ObjectStreamCache::Entry entry;
    entry.source = source;
    entry.decoded = true;
    entry.offsets = {{7, 0}, {8, 2}};
    Core::ObjectStreamCache cache;
    cache.Insert(3, std::move(entry));
    cache.ObjectRead(3);
    EXPECT_NE(cache.Find(3, source.get()), nullptr) << "object 8 is still to be read";
    cache.ObjectRead(3);
    EXPECT_EQ(cache.Find(3, source.get()), nullptr);
    EXPECT_EQ(cache.GetHeldBytes(), 0u);
}
