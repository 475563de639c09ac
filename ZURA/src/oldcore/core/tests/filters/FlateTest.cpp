// Flate decoding and encoding, and the PNG and TIFF predictors.
#include "filters/DecodeLimits.h"
#include "filters/Flate_Filter.h"
#include "filter_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace filter_test;

namespace {

struct Decoded {
    bool ok;
    Bytes bytes;
};

Decoded Inflate(const Bytes& in, int predictor = 1, int columns = 1, int colors = 1, int bits = 8)
{
    Core::CFlate_Filter filter(predictor, columns, colors, bits);
    uint8_t* out = nullptr;
    int32_t length = 0;
    const bool ok = filter.DecodeBytes(in.data(), int32_t(in.size()), out, length);
    return {ok, Adopt(out, length)};
}

class LimitGuard {
public:
    explicit LimitGuard(int64_t limit) { Core::SetDecodeOutputLimit(limit); }
    ~LimitGuard() { Core::SetDecodeOutputLimit(0); }
};

} // namespace

TEST(Flate, RoundTripsThroughEncodeAndDecode)
{
    for (size_t size : {size_t(1), size_t(4095), size_t(4096), size_t(70000), size_t(3000000)}) {
        Bytes plain = Pseudo(size);
        for (size_t i = 0; i < plain.size(); i += 7)
            plain[i] = 'a'; // some redundancy
        uint8_t* enc = nullptr;
        int32_t encLength = 0;
        ASSERT_TRUE(Core::FlateEncode(plain.data(), int32_t(plain.size()), enc, encLength));
        Bytes packed = Adopt(enc, encLength);
        // The same settings as zlib's one-call compression at level 6.
        EXPECT_EQ(packed, Zlib(plain)) << size;
        Decoded d = Inflate(packed);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.bytes, plain) << size;
    }
}

TEST(Flate, EncodeRejectsEmptyInput)
{
    uint8_t byte = 0;
    uint8_t* out = &byte;
    int32_t length = 5;
    EXPECT_FALSE(Core::FlateEncode(&byte, 0, out, length));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0);
}

TEST(Flate, DamagedAndTruncatedStreamsKeepWhatInflates)
{
    Bytes plain = Pseudo(200000);
    for (size_t i = 0; i < plain.size(); i += 3)
        plain[i] = 0;
    const Bytes packed = Zlib(plain);

    // Truncated in the middle: a prefix of the full output, and success.
    Decoded half = Inflate(Bytes(packed.begin(), packed.begin() + packed.size() / 2));
    EXPECT_TRUE(half.ok);
    ASSERT_GT(half.bytes.size(), 0u);
    ASSERT_LT(half.bytes.size(), plain.size());
    EXPECT_TRUE(std::equal(half.bytes.begin(), half.bytes.end(), plain.begin()));

    // Every truncation point yields a prefix.
    for (size_t cut = 3; cut < packed.size(); cut += packed.size() / 37) {
        Decoded d = Inflate(Bytes(packed.begin(), packed.begin() + cut));
        ASSERT_LE(d.bytes.size(), plain.size());
        EXPECT_TRUE(std::equal(d.bytes.begin(), d.bytes.end(), plain.begin())) << cut;
    }

    // Damage in the middle: the bytes before it survive.
    Bytes damaged = packed;
    for (size_t i = packed.size() / 2; i < packed.size() / 2 + 64; ++i)
        damaged[i] = 0xFF;
    Decoded d = Inflate(damaged);
    EXPECT_TRUE(d.ok);
    ASSERT_GT(d.bytes.size(), 0u);
    EXPECT_TRUE(std::equal(d.bytes.begin(), d.bytes.begin() + std::min(d.bytes.size(), half.bytes.size() / 2),
        plain.begin()));

    // Trailing garbage after the end of the zlib stream is ignored.
    Bytes trailing = packed;
    trailing.insert(trailing.end(), {'\r', '\n', 'x', 'y'});
    Decoded t = Inflate(trailing);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.bytes, plain);
}

TEST(Flate, FailsWhenNothingIsProduced)
{
    EXPECT_FALSE(Inflate(ToBytes("x")).ok);                 // header cut short
    EXPECT_FALSE(Inflate(ToBytes("not zlib at all")).ok);   // wrong header
    const Bytes raw = Zlib(ToBytes("hello"));
    EXPECT_FALSE(Inflate(Bytes(raw.begin() + 2, raw.end())).ok); // raw deflate without header
    Decoded empty = Inflate(Bytes());
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.bytes.empty());
    // A complete stream of no bytes (as pdfTeX writes for an empty page) is
    // valid; the same stream cut before its end marker is not.
    const Bytes nothing = {0x78, 0x5e, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    Decoded complete = Inflate(nothing);
    EXPECT_TRUE(complete.ok);
    EXPECT_TRUE(complete.bytes.empty());
    EXPECT_FALSE(Inflate(Bytes(nothing.begin(), nothing.begin() + 3)).ok);
}

TEST(Flate, DecompressionBombStopsAtTheOutputLimit)
{
    LimitGuard guard(1 << 20);
    const Bytes packed = Zlib(Bytes(50u << 20, 0), 9);
    Decoded d = Inflate(packed);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.bytes.size(), size_t(1) << 20);
    EXPECT_EQ(d.bytes, Bytes(1u << 20, 0));
    // With a predictor the same bound holds.
    Decoded p = Inflate(packed, 12, 100);
    EXPECT_FALSE(p.ok);
    EXPECT_LE(p.bytes.size(), size_t(1) << 20);
}

// Rows of (predictor parameters, raw rows, decoded bytes).
struct PredictorCase {
    const char* name;
    int predictor, columns, colors, bits;
    Bytes raw;
    Bytes expected;
};

TEST(Flate, Predictors)
{
    const PredictorCase cases[] = {
        // PNG Up on the first row adds zeros; Sub, Average and Paeth on the second.
        {"png-up-first-row", 12, 2, 3, 8, {2, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"png-sub", 15, 3, 1, 8, {1, 10, 1, 1}, {10, 11, 12}},
        {"png-up", 15, 2, 1, 8, {0, 5, 6, 2, 1, 1}, {5, 6, 6, 7}},
        {"png-average", 15, 2, 1, 8, {0, 10, 20, 3, 1, 1}, {10, 20, 6, 14}},
        {"png-paeth", 15, 2, 1, 8, {0, 10, 20, 4, 1, 1}, {10, 20, 11, 1 + 20}},
        // A tag above 4 copies the row unchanged; so does Predictor 10 with tag 0.
        {"png-tag-7", 15, 3, 1, 8, {7, 9, 8, 7}, {9, 8, 7}},
        {"png-wraps", 11, 2, 1, 8, {1, 200, 100}, {200, 44}},
        // 16-bit PNG: the left byte is two bytes back.
        {"png-sub-16", 15, 2, 1, 16, {1, 1, 2, 3, 4}, {1, 2, 4, 6}},
        // TIFF with 8 bits: each byte adds the byte one pixel to its left.
        {"tiff-8-rgb", 2, 2, 3, 8, {1, 2, 3, 1, 1, 1}, {1, 2, 3, 2, 3, 4}},
        // TIFF with 4 bits: nibbles 1 2 3 give 1 3 6, the pad nibble keeps its value.
        {"tiff-4", 2, 3, 1, 4, {0x12, 0x3F}, {0x13, 0x6F}},
        // TIFF with 1 bit: each bit is the XOR with the decoded bit before it.
        {"tiff-1", 2, 8, 1, 1, {0b01000001}, {0b01111110}},
        // TIFF with 16 bits, most significant byte first, with a carry.
        {"tiff-16", 2, 2, 1, 16, {0x01, 0xFF, 0x00, 0x02}, {0x01, 0xFF, 0x02, 0x01}},
        // Two components at 4 bits: each adds the previous sample of its own component.
        {"tiff-4-two-colors", 2, 2, 2, 4, {0x12, 0x11}, {0x12, 0x23}},
        // Other predictor values read rows as they are.
        {"predictor-3", 3, 2, 1, 8, {1, 2, 3, 4}, {1, 2, 3, 4}},
        // Invalid parameters switch the predictor off.
        {"columns-0", 2, 0, 1, 8, {1, 2, 3}, {1, 2, 3}},
        {"colors-negative", 15, 4, -1, 8, {1, 2, 3}, {1, 2, 3}},
        {"row-overflows", 15, 0x40000000, 4, 8, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        Decoded d = Inflate(Zlib(c.raw), c.predictor, c.columns, c.colors, c.bits);
        EXPECT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.bytes, c.expected) << c.name;
    }
}

TEST(Flate, PredictorRowCutShortIsCompletedFromThePreviousRow)
{
    // Second row has only one of its three data bytes (Up predictor).
    Decoded d = Inflate(Zlib({0, 1, 2, 3, 2, 10}), 15, 3);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.bytes, (Bytes{1, 2, 3, 11, 2, 3}));
    // Data ending on a tag byte ends the output there.
    Decoded tag = Inflate(Zlib({0, 1, 2, 3, 2}), 15, 3);
    EXPECT_EQ(tag.bytes, (Bytes{1, 2, 3}));
}

TEST(Flate, AbsurdRowSizeFailsWithoutAllocatingIt)
{
    LimitGuard guard(1 << 20);
    // Valid parameters, but one row is larger than the output limit.
    Decoded d = Inflate(Zlib({1, 2, 3, 4}), 15, 100000000, 1, 8);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.bytes.empty());
}

TEST(Flate, DecodersOnSeveralThreadsAreCorrect)
{
    const Bytes plain = Pseudo(300000, 7);
    const Bytes packed = Zlib(plain);
    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                good[t] += Inflate(packed).bytes == plain;
        });
    for (auto& th : threads)
        th.join();
    for (int g : good)
        EXPECT_EQ(g, 5);
}

// A filter alive on one thread does not hold up a decode on another (pages
// load on several threads), nor a second filter on the same thread.
TEST(Flate, FiltersDecodeWhileAnotherFilterIsAlive)
{
    const Bytes plain = Pseudo(100000, 3);
    const Bytes packed = Zlib(plain);
    auto held = std::make_unique<Core::CFlate_Filter>();
    auto other = std::async(std::launch::async, [&] { return Inflate(packed).bytes == plain; });
    const bool finished = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "a decode on another thread waited for the living filter";
    held.reset(); // lets a waiting decode end, so the test fails rather than hangs
    EXPECT_TRUE(other.get());
    if (finished) {
        Core::CFlate_Filter first;
        EXPECT_EQ(Inflate(packed).bytes, plain);
    }
}
