// The stream registry behind "StreamService": bytes appended per stream,
// read back in part or whole, and the codes of misuse.
#include <services/StreamRegistry.h>

#include <service-common/ServiceObject.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform_services::StreamRegistry;

// The string is made `capacity` long so that Read has real memory to fill, then cut to the count
// Read reports. The check is an EXPECT because the ASSERT macros return without a value, which a
// function returning a string cannot do.
std::string ReadAll(const StreamRegistry& registry, uint32_t stream, uint32_t capacity)
{
    std::string bytes(capacity, '\0');
    uint32_t copied = 0;
    EXPECT_EQ(registry.Read(stream, reinterpret_cast<uint8_t*>(bytes.data()), capacity, &copied), SO_OK);
    bytes.resize(copied);
    return bytes;
}

TEST(StreamRegistry, StreamsKeepTheirOwnBytesUntilClosed)
{
    StreamRegistry registry;
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_EQ(registry.Open(&a), SO_OK);
    ASSERT_EQ(registry.Open(&b), SO_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(registry.Write(reinterpret_cast<const uint8_t*>("abc"), 3, a), SO_OK);
    EXPECT_EQ(registry.Write(reinterpret_cast<const uint8_t*>("de"), 2, a), SO_OK);
    // Null is accepted when the count is zero; the misuse cases below pair null with a count of 4
    // and get SO_BAD_PARAMETER.
    EXPECT_EQ(registry.Write(nullptr, 0, b), SO_OK) << "nothing to write";
    uint32_t size = 0;
    EXPECT_EQ(registry.Size(a, &size), SO_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(ReadAll(registry, a, 16), "abcde");
    // The read before took all five bytes, yet this one starts at "a" again: reading does not use
    // bytes up.
    EXPECT_EQ(ReadAll(registry, a, 2), "ab") << "no more than the caller's room";
    EXPECT_EQ(ReadAll(registry, b, 16), "");
    EXPECT_EQ(registry.Close(a), SO_OK);
    uint32_t again = 0;
    ASSERT_EQ(registry.Open(&again), SO_OK);
    // Only b is still open here, so the new value may equal the closed a.
    EXPECT_NE(again, b) << "an open stream's value is not given twice";
}

TEST(StreamRegistry, MisuseAnswersItsCode)
{
    StreamRegistry registry;
    uint32_t stream = 0;
    ASSERT_EQ(registry.Open(&stream), SO_OK);
    uint32_t copied = 0;
    uint32_t size = 0;
    struct Case {
        const char* what;
        int32_t status;
        int32_t expected;
    };
    // The calls run in the order listed while the array is filled, on a registry whose one open
    // stream is `stream`, so `stream + 1` is not open. The last read passes null with no room,
    // which leaves the unknown stream as the only cause for refusal.
    const Case cases[] = {
        {"open without out", registry.Open(nullptr), SO_BAD_PARAMETER},
        {"null bytes with a count", registry.Write(nullptr, 4, stream), SO_BAD_PARAMETER},
        {"write to a stream not open", registry.Write(reinterpret_cast<const uint8_t*>("x"), 1, stream + 1),
            SO_NOT_FOUND},
        {"size without out", registry.Size(stream, nullptr), SO_BAD_PARAMETER},
        {"size of a stream not open", registry.Size(stream + 1, &size), SO_NOT_FOUND},
        {"read into null with room", registry.Read(stream, nullptr, 4, &copied), SO_BAD_PARAMETER},
        {"read of a stream not open", registry.Read(stream + 1, nullptr, 0, &copied), SO_NOT_FOUND},
        {"close of a stream not open", registry.Close(stream + 1), SO_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, c.expected) << c.what;
    }
}

} // namespace
