// LZW, RunLength, ASCII85 and ASCIIHex codecs.
#include "filters/Codecs.h"
#include "filters/DecodeLimits.h"
#include "filters/LZW_Filter.h"
#include "filter_test_util.h"

#include <gtest/gtest.h>

#include <map>

using namespace filter_test;

namespace {

using Codec = bool (*)(const uint8_t*, int32_t, uint8_t*&, int32_t&);

// The success flag and the bytes are compared together, so a case for failing input also fixes how
// much partial output the codec hands back.
struct Result {
    bool ok;
    Bytes bytes;
    bool operator==(const Result& o) const { return ok == o.ok && bytes == o.bytes; }
};

// GoogleTest uses this to print mismatches. Bytes appear as decimal numbers because a uint8_t
// would otherwise be streamed as a character.
std::ostream& operator<<(std::ostream& os, const Result& r)
{
    os << (r.ok ? "ok [" : "failed [");
    for (uint8_t b : r.bytes)
        os << int(b) << ' ';
    return os << ']';
}

Result Apply(Codec codec, const Bytes& in)
{
    uint8_t* out = nullptr;
    int32_t length = 0;
    // Empty input is passed as a null pointer with length 0. The output is collected whatever the
    // codec returns, so partial results of failures can be checked.
    const bool ok = codec(in.empty() ? nullptr : in.data(), int32_t(in.size()), out, length);
    return {ok, Adopt(out, length)};
}

Result Apply(Codec codec, const std::string& in) { return Apply(codec, ToBytes(in)); }

// Writes codes of the given widths, most significant bit first.
class BitWriter {
public:
    // Bits left over in acc_ carry into the next call, so codes may straddle bytes. Put(256, 9)
    // pushes the byte 0x80 and keeps one 0 bit pending.
    void Put(uint32_t code, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            acc_ = (acc_ << 1) | ((code >> i) & 1u);
            if (++bits_ == 8) {
                out_.push_back(uint8_t(acc_));
                acc_ = 0;
                bits_ = 0;
            }
        }
    }
    Bytes Finish()
    {
        // The last partial byte is filled with zero bits on the right: pending bits 101 become
        // 0xA0. The accumulator is not reset, so call this once, after the last code.
        if (bits_)
            out_.push_back(uint8_t(acc_ << (8 - bits_)));
        return out_;
    }

private:
    Bytes out_;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

// A plain LZW encoder for the tests: clear code first, a clear when the
// table is nearly full, end-of-data last; widths follow the decoder's table
// with the given early change.
Bytes LzwEncode(const Bytes& in, int earlyChange)
{
    BitWriter w;
    // Maps a known string, given by its code, plus one more byte to the code of the longer string.
    std::map<std::pair<int, uint8_t>, int> table;
    // 0 to 255 are the plain bytes, 256 is clear and 257 is end-of-data, so 258 is the first free
    // code.
    int next = 258;
    auto width = [&](int reach) { return reach >= 2048 ? 12 : reach >= 1024 ? 11 : reach >= 512 ? 10 : 9; };
    w.Put(256, 9);
    int prefix = -1;
    for (uint8_t c : in) {
        if (prefix < 0) {
            prefix = c;
            continue;
        }
        auto it = table.find({prefix, c});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        // The decoder adds an entry only when it has read the following code, so it runs one entry
        // behind; next - 1 is the code it would define next. With early change 1 the 10-bit codes
        // start when next is 512, with 0 when it is 513.
        w.Put(uint32_t(prefix), width(next - 1 + earlyChange));
        table[{prefix, c}] = next++;
        prefix = c;
        // Clearing here keeps codes within 12 bits, the highest one assigned being 4093. prefix
        // survives the clear because it is now a single byte, which is valid in an empty table.
        if (next == 4094) {
            w.Put(256, width(next - 1 + earlyChange));
            table.clear();
            next = 258;
        }
    }
    // Empty input leaves prefix at -1, and only the clear and end codes are written.
    int reach = next - 1 + earlyChange;
    if (prefix >= 0) {
        w.Put(uint32_t(prefix), width(reach));
        // Reading the last data code makes the decoder add one more entry, although the encoder
        // adds none. The end code must therefore be sized with a reach one higher, or it could be
        // written too narrow at a width boundary.
        reach = next + earlyChange;
    }
    w.Put(257, width(reach));
    return w.Finish();
}

Result Lzw(const Bytes& in, int earlyChange = 1)
{
    // Predictor 1 leaves the decoded bytes as they are, so the row layout arguments after it have
    // no effect on these tests.
    Core::CLZW_Filter filter(1, 1, 1, 8, earlyChange);
    uint8_t* out = nullptr;
    int32_t length = 0;
    const bool ok = filter.DecodeBytes(in.data(), int32_t(in.size()), out, length);
    return {ok, Adopt(out, length)};
}

// Folding the bytes onto the six letters a to f makes repeated strings frequent, so the encoders
// meet longer matches and runs than in noise.
Bytes Redundant(size_t n)
{
    Bytes b = Pseudo(n, 3);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t('a' + b[i] % 6);
    return b;
}

} // namespace

TEST(LZW, RoundTripsWithEitherEarlyChange)
{
    for (size_t n : {size_t(1), size_t(2), size_t(300), size_t(5000), size_t(200000)}) {
        const Bytes plain = Redundant(n);
        EXPECT_EQ(Lzw(LzwEncode(plain, 1), 1), (Result{true, plain})) << n;
        EXPECT_EQ(Lzw(LzwEncode(plain, 0), 0), (Result{true, plain})) << n;
    }
    // Random bytes grow the table fast and pass every width change and clear.
    const Bytes noise = Pseudo(100000, 9);
    EXPECT_EQ(Lzw(LzwEncode(noise, 1)), (Result{true, noise}));
}

TEST(LZW, EarlyChangeMovesTheWidthSwitchByOneCode)
{
    const Bytes plain = Redundant(5000);
    const Bytes late = LzwEncode(plain, 0);
    // A decoder with early change 1 goes to 10 bits one code too soon for this data and reads the
    // rest out of step. The input has to be long enough to push the table past the 9-bit range.
    EXPECT_NE(Lzw(late, 1).bytes, plain);
    EXPECT_EQ(Lzw(late, 0).bytes, plain);
}

TEST(LZW, CodesAndEnds)
{
    BitWriter invalid; // A B, then a code two above the next code
    invalid.Put(256, 9), invalid.Put('A', 9), invalid.Put('B', 9), invalid.Put(261, 9), invalid.Put('C', 9);
    // After A and B the next code to define is 259, so 261 cannot be resolved. Decoding stops
    // there: AB is kept and C is not reached.
    EXPECT_EQ(Lzw(invalid.Finish()), (Result{false, ToBytes("AB")}));

    BitWriter kwk; // A, then the code being defined (A A), then end of data with text after it
    kwk.Put('A', 9), kwk.Put(258, 9), kwk.Put(257, 9), kwk.Put('Z', 9);
    // There is no leading clear code, so the decoder must start with a ready table. Code 258
    // stands for the previous string plus its own first byte, AA, which gives A + AA.
    EXPECT_EQ(Lzw(kwk.Finish()), (Result{true, ToBytes("AAA")}));

    BitWriter early; // the code being defined right after a clear has no string
    early.Put(256, 9), early.Put(258, 9);
    EXPECT_FALSE(Lzw(early.Finish()).ok);

    BitWriter noEnd; // no end-of-data code: the data simply ends
    noEnd.Put('H', 9), noEnd.Put('i', 9);
    // Two 9-bit codes fill 18 bits, and the writer pads them to 24. The six spare bits are too few
    // for a code and must count as the end, not as an error.
    EXPECT_EQ(Lzw(noEnd.Finish()), (Result{true, ToBytes("Hi")}));

    EXPECT_EQ(Lzw(Bytes()), (Result{true, {}}));
}

TEST(LZW, PredictorAppliesToTheOutput)
{
    // Each row is a tag byte 2 (Up) and three bytes. The first row adds to zeros and gives 1 2 3;
    // the second adds 1 1 1 to that and gives 2 3 4.
    const Bytes rows = {2, 1, 2, 3, 2, 1, 1, 1};
    Core::CLZW_Filter filter(12, 3, 1, 8, 1);
    const Bytes packed = LzwEncode(rows, 1);
    uint8_t* out = nullptr;
    int32_t length = 0;
    EXPECT_TRUE(filter.DecodeBytes(packed.data(), int32_t(packed.size()), out, length));
    EXPECT_EQ(Adopt(out, length), (Bytes{1, 2, 3, 2, 3, 4}));
}

TEST(LZW, OutputStopsAtTheLimit)
{
    Core::SetDecodeOutputLimit(4096);
    const Result r = Lzw(LzwEncode(Bytes(100000, 'x'), 1));
    // The limit outlives the call that sets it, so it is put back before the checks and does not
    // reach later tests.
    Core::SetDecodeOutputLimit(0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.bytes, Bytes(4096, 'x'));
}

TEST(RunLength, Encode)
{
    // A length byte L up to 127 copies L + 1 bytes, one above 128 repeats the next byte 257 - L
    // times, and 128 ends the data. So 129 equal bytes need a full run of 128 (129, 'b') and a
    // single literal (0, 'b').
    const struct {
        Bytes in;
        Result expected;
    } cases[] = {
        {ToBytes("AAB"), {true, {255, 'A', 0, 'B', 128}}},
        {Bytes(129, 'b'), {true, {129, 'b', 0, 'b', 128}}},
        {ToBytes("b"), {true, {0, 'b', 128}}},
        {ToBytes("ABCC"), {true, {1, 'A', 'B', 255, 'C', 128}}},
        {ToBytes("ABC"), {true, {2, 'A', 'B', 'C', 128}}},
        {{}, {false, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply(Core::RunLengthEncode, c.in), c.expected);
}

TEST(RunLength, Decode)
{
    // Input that yields no bytes is a failure, even a correct lone end marker, while a run cut
    // short succeeds if something was decoded. 254 repeats x three times; the following 1 promises
    // two bytes but only y is there.
    const struct {
        Bytes in;
        Result expected;
    } cases[] = {
        {{2, 'A', 'B', 'C', 128}, {true, ToBytes("ABC")}},
        {{128}, {false, {}}},
        {{}, {false, {}}},
        {{254, 'x', 1, 'y'}, {true, ToBytes("xxxy")}},        // run cut short: only the bytes present
        {{5, 'a', 'b'}, {true, ToBytes("ab")}},
        {{255}, {false, {}}},                                  // repeat without its byte
        {{0, 'q', 128, 0, 'r'}, {true, ToBytes("q")}},         // nothing after end of data
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply(Core::RunLengthDecode, c.in), c.expected);

    const Bytes plain = Redundant(10000);
    const Result enc = Apply(Core::RunLengthEncode, plain);
    EXPECT_EQ(Apply(Core::RunLengthDecode, enc.bytes), (Result{true, plain}));
}

TEST(ASCII85, Encode)
{
    EXPECT_EQ(Apply(Core::ASCII85Encode, Bytes(4, 0)), (Result{true, ToBytes("z~>")}));
    // A final group of three bytes is written as four digits, one more than its byte count.
    EXPECT_EQ(Apply(Core::ASCII85Encode, ToBytes("abc")), (Result{true, {64, 58, 69, 94, '~', '>'}}));
    EXPECT_EQ(Apply(Core::ASCII85Encode, Bytes()), (Result{true, ToBytes("~>")}));
    // 100 non-zero groups: a line feed after each 100 characters of text.
    const Result r = Apply(Core::ASCII85Encode, Bytes(400, 0xAB));
    // 100 groups give 500 digits, plus five line feeds and the two marker characters. This is an
    // ASSERT because the loop below indexes up to position 504.
    ASSERT_EQ(r.bytes.size(), 500u + 5 + 2);
    for (size_t k = 1; k <= 5; ++k)
        EXPECT_EQ(r.bytes[k * 101 - 1], '\n') << k;
    EXPECT_EQ(std::count(r.bytes.begin(), r.bytes.end(), '\n'), 5);
}

TEST(ASCII85, Decode)
{
    // The four digits @:E^ give three bytes only when the end marker follows. On an error, groups
    // already completed stay in the output. The last case passes its length explicitly because the
    // literal holds a NUL, which the decoder skips.
    const struct {
        std::string in;
        Result expected;
    } cases[] = {
        {std::string("@:E^~>"), {true, ToBytes("abc")}},
        {std::string("@:E^"), {true, {}}},                    // incomplete group without the marker is dropped
        {std::string("z~>"), {true, Bytes(4, 0)}},
        {std::string("@:E^z~>"), {false, {}}},                // z inside a group
        {std::string("9jqo^ \r\n\t\f~>"), {true, ToBytes("Man ")}},
        {std::string("9jqo^~>garbage"), {true, ToBytes("Man ")}},
        {std::string("9jqo^x"), {false, ToBytes("Man ")}},    // stray character
        {std::string("9jqo^~"), {false, ToBytes("Man ")}},    // "~" not followed by ">"
        {std::string("9jqo^@~>"), {true, ToBytes("Man ")}},   // a single digit adds nothing
        {std::string(""), {true, {}}},
        {std::string("\0z~>", 4), {true, Bytes(4, 0)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply(Core::ASCII85Decode, c.in), c.expected) << c.in;

    // 12345 is 4 x 3086 + 1, so the round trip also covers a final group of a single byte.
    const Bytes plain = Pseudo(12345);
    const Result enc = Apply(Core::ASCII85Encode, plain);
    EXPECT_EQ(Apply(Core::ASCII85Decode, enc.bytes), (Result{true, plain}));
}

TEST(ASCIIHex, EncodeAndDecode)
{
    EXPECT_EQ(Core::ByteToHex(0x0A), "0A");
    EXPECT_EQ(Core::ByteToHex(0xFF), "FF");
    EXPECT_EQ(Apply(Core::ASCIIHexEncode, Bytes{0x00, 0xAB, 0x7F}), (Result{true, ToBytes("00AB7F")}));
    EXPECT_EQ(Apply(Core::ASCIIHexEncode, Bytes()), (Result{false, {}}));

    // White space between digits is ignored, and a missing last digit counts as 0, so a trailing 4
    // becomes 0x40. A lone '>' gives no bytes and fails.
    const struct {
        std::string in;
        Result expected;
    } cases[] = {
        {"4 1 4>", {true, {0x41, 0x40}}},
        {"41 4", {true, {0x41, 0x40}}},
        {">", {false, {}}},
        {"6a6B>", {true, {0x6A, 0x6B}}},
        {"61>62", {true, {0x61}}},               // the data ends at the first '>'
        {"\x01z61\xff", {true, {0x61}}},         // characters outside '0'..'f' are skipped
        {"@0", {true, {0x00}}},                   // '@' counts as 16: 16 x 16 wraps to 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply(Core::ASCIIHexDecode, c.in), c.expected) << c.in;

    const Bytes plain = Pseudo(999);
    const Result enc = Apply(Core::ASCIIHexEncode, plain);
    EXPECT_EQ(Apply(Core::ASCIIHexDecode, enc.bytes), (Result{true, plain}));
    uint8_t* out = nullptr;
    int32_t length = 0;
    // Null input of length 0 succeeds here, unlike the lone '>' above and unlike encoding empty
    // input.
    EXPECT_TRUE(Core::ASCIIHexDecode(nullptr, 0, out, length));
}
