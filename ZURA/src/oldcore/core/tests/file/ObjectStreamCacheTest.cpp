// The cache of decoded object streams: its byte limit, the order in which
// it drops entries, stale entries and entries whose objects were all read.
#include "file/ObjectStreamCache.h"
#include "cos/PDFObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

// An index cut off by a token that cannot be read keeps the pairs before
// it, and the damage is recorded as the reader asked.
TEST(ObjectStreamCache, ADamagedIndexKeepsThePairsBeforeItAndIsRecorded)
{
    struct Sink : Core::IDiagnosticSink {
        void ReportDiagnostic(Core::DiagnosticKind, int64_t object, int64_t, const std::string& text) override
        {
            lines.push_back(std::to_string(object) + ": " + text);
        }
        std::vector<std::string> lines;
    } sink;
    // The third object number has more digits than any number may have.
    const std::string index = "7 0 8 4 " + std::string(40, '9') + " 9";
    Core::ObjectStreamCache::Entry entry;
    entry.length = static_cast<int32_t>(index.size());
    entry.data = std::make_unique<uint8_t[]>(index.size());
    std::memcpy(entry.data.get(), index.data(), index.size());
    entry.IndexPairs(3,
        {.sink = &sink, .what = "the index is cut off", .outcome = "later objects are lost", .object = 5});
    EXPECT_EQ(entry.offsets, (std::unordered_map<int32_t, int64_t>{{7, 0}, {8, 4}}));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].rfind("5: the index is cut off (", 0), 0u) << sink.lines[0];
    EXPECT_NE(sink.lines[0].find("); later objects are lost"), std::string::npos) << sink.lines[0];

    // Without a sink the index is read the same way.
    entry.IndexPairs(3);
    EXPECT_EQ(entry.offsets.size(), 2u);
}
