// CCITT fax decoding: code tables, the general and the simple decoder, and
// the fallback between them.
#include "filters/CCITTFaxDecoder.h"
#include "filters/CCITTTables.h"
#include "filters/DecodeLimits.h"
#include "filter_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace filter_test;

namespace {

class Bits {
public:
    Bits& Put(const std::string& bits)
    {
        for (char c : bits)
            if (c == '0' || c == '1')
                PutBit(c == '1');
        return *this;
    }
    Bits& Put(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            PutBit((code >> i) & 1u);
        return *this;
    }
    // Run-length codes of one colour: make-up codes, then a terminating code.
    Bits& Run(bool black, int run)
    {
        auto put = [&](int wanted) {
            int r = 0, length = 0;
            uint32_t code = 0;
            for (int i = 0; Core::ccitt::RunCodeAt(black, i, r, code, length); ++i)
                if (r == wanted) {
                    Put(code, length);
                    return;
                }
            ADD_FAILURE() << "no code for " << wanted;
        };
        while (run >= 2560) {
            put(2560);
            run -= 2560;
        }
        if (run >= 64) {
            put(run / 64 * 64);
            run %= 64;
        }
        put(run);
        return *this;
    }
    // A one-dimensional row from its run lengths, white first.
    Bits& Row(std::initializer_list<int> runs)
    {
        bool black = false;
        for (int r : runs) {
            Run(black, r);
            black = !black;
        }
        return *this;
    }
    Bits& Eol() { return Put("000000000001"); }
    Bytes Finish() const
    {
        Bytes out = bytes_;
        if (count_ % 8)
            out.push_back(uint8_t(acc_ << (8 - count_ % 8)));
        return out;
    }

private:
    void PutBit(bool on)
    {
        acc_ = uint8_t((acc_ << 1) | (on ? 1 : 0));
        if (++count_ % 8 == 0) {
            bytes_.push_back(acc_);
            acc_ = 0;
        }
    }
    Bytes bytes_;
    uint8_t acc_ = 0;
    int count_ = 0;
};

struct Out {
    bool ok;
    Bytes bytes;
};

enum class Which { Filter, General, Simple };

Out Decode(const Core::CCITTFaxDecoder& d, const Bytes& in, Which which = Which::Filter)
{
    uint8_t* out = nullptr;
    int32_t length = 0;
    bool ok = false;
    switch (which) {
    case Which::Filter: ok = d.Decode(in.data(), int32_t(in.size()), out, length); break;
    case Which::General: ok = d.DecodeGeneral(in.data(), int32_t(in.size()), out, length); break;
    case Which::Simple: ok = d.DecodeSimple1D(in.data(), int32_t(in.size()), out, length); break;
    }
    return {ok, Adopt(out, length)};
}

} // namespace

TEST(CCITT, CodeTablesArePrefixFreeAndResolveEveryCode)
{
    for (bool black : {false, true}) {
        std::vector<std::pair<uint32_t, int>> codes;
        int run = 0, length = 0;
        uint32_t code = 0;
        for (int i = 0; Core::ccitt::RunCodeAt(black, i, run, code, length); ++i) {
            codes.push_back({code, length});
            const auto& rc = Core::ccitt::LookupRun(black, code << (Core::ccitt::kLookupBits - length));
            EXPECT_EQ(rc.run, run);
            EXPECT_EQ(rc.length, length);
        }
        EXPECT_EQ(codes.size(), 64u + 27u + 13u);
        for (size_t i = 0; i < codes.size(); ++i)
            for (size_t j = 0; j < codes.size(); ++j) {
                if (i == j || codes[i].second > codes[j].second)
                    continue;
                const uint32_t prefix = codes[j].first >> (codes[j].second - codes[i].second);
                EXPECT_NE(prefix, codes[i].first) << black << " " << i << " " << j;
            }
    }
}

TEST(CCITT, GroupFourAllWhite)
{
    // Each row is one vertical-0 code.
    const Bytes data = Bits().Put("11").Finish();
    Core::CCITTFaxDecoder d(-1, false, false, 8, 2);
    const Out out = Decode(d, data);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.bytes, (Bytes{0xFF, 0xFF}));
    Core::CCITTFaxDecoder blackIs1(-1, false, false, 8, 2, true, true);
    EXPECT_EQ(Decode(blackIs1, data).bytes, (Bytes{0x00, 0x00}));
}

TEST(CCITT, GroupFourModes)
{
    // Row 1: horizontal white 2, black 3, then V0 to the end (b1 = columns).
    // Row 2: V0 (to 2), VR1 (to 6), then V0 to the end.
    // Row 3: pass (to b2 = 5) then horizontal white 3 black 2, then VL1... kept simple:
    //        horizontal white 0 black 10 makes the row all black.
    // End of block, then bytes that must be ignored.
    const Bytes data = Bits()
                           .Put("001").Run(false, 2).Run(true, 3).Put("1")
                           .Put("1").Put("011").Put("1")
                           .Put("001").Run(false, 0).Run(true, 10)
                           .Eol().Eol().Put("10101010111111110000")
                           .Finish();
    Core::CCITTFaxDecoder d(-1, false, false, 10, 3, true, true);
    const Out out = Decode(d, data, Which::General);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.bytes, (Bytes{0b00111000, 0x00, 0b00111100, 0x00, 0xFF, 0xC0}));
}

TEST(CCITT, GroupFourPassMode)
{
    // Row 1: white 2, black 2, white 2, black 2 (10 columns, rest white).
    // Row 2: pass (a0 to b2 = 4), then V0 at b1 = 6 (white run 0..5), V0 at b2 = 8.
    const Bytes data = Bits()
                           .Put("001").Run(false, 2).Run(true, 2).Put("001").Run(false, 2).Run(true, 2).Put("1")
                           .Put("0001").Put("1").Put("1").Put("1")
                           .Finish();
    Core::CCITTFaxDecoder d(-1, false, false, 10, 2, true, true);
    const Out out = Decode(d, data, Which::General);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.bytes, (Bytes{0b00110011, 0x00, 0b00000011, 0x00}));
}

TEST(CCITT, VerticalLeftBeforeTheRowFails)
{
    // Row 1: white 1, black 7; row 2: VL3 at a0 = -1 with b1 = 1.
    const Bytes data = Bits().Put("001").Run(false, 1).Run(true, 7).Put("0000010").Finish();
    Core::CCITTFaxDecoder d(-1, false, false, 8, 2);
    const Out out = Decode(d, data, Which::General);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.bytes.empty());
}

TEST(CCITT, InputEndingInsideARowEmitsThePartialRow)
{
    // 16 columns: white 4, black 4, then the data stops.
    const Bytes data = Bits().Put("001").Run(false, 4).Run(true, 4).Finish();
    Core::CCITTFaxDecoder d(-1, false, false, 16, 1);
    const Out out = Decode(d, data, Which::General);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.bytes, (Bytes{0xF0, 0xFF}));
}

TEST(CCITT, OneDimensionalWithEndOfLineCodes)
{
    // Three rows of 12 columns, each after an end-of-line code, then the
    // return-to-control sequence.
    Bits b;
    b.Eol().Row({12}).Eol().Row({3, 6, 3}).Eol().Row({0, 1, 10, 1});
    for (int i = 0; i < 6; ++i)
        b.Eol();
    const Bytes data = b.Finish();
    // Black is 0 here, and the padding bits after the last column come out as 1.
    const Bytes expected = {0xFF, 0xFF, 0xE0, 0x7F, 0x7F, 0xEF};
    for (Which w : {Which::Simple, Which::General, Which::Filter}) {
        Core::CCITTFaxDecoder d(0, false, false, 12, 3);
        const Out out = Decode(d, data, w);
        EXPECT_TRUE(out.ok) << int(w);
        EXPECT_EQ(out.bytes, expected) << int(w);
    }
}

TEST(CCITT, OneDimensionalWithoutEndOfLineFallsBackToTheGeneralDecoder)
{
    const Bytes data = Bits().Row({12}).Row({3, 6, 3}).Row({0, 1, 10, 1}).Finish();
    Core::CCITTFaxDecoder d(0, false, false, 12, 3);
    EXPECT_FALSE(Decode(d, data, Which::Simple).ok);
    const Out out = Decode(d, data);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.bytes, (Bytes{0xFF, 0xFF, 0xE0, 0x7F, 0x7F, 0xEF}));
}

TEST(CCITT, LongRunsUseMakeUpCodes)
{
    // 3000 columns: white 1800 (extended make-up), black 1200; then white 64 black 2936.
    Bits b;
    b.Row({1800, 1200}).Row({64, 2936});
    Core::CCITTFaxDecoder d(0, false, false, 3000, 2, true, true);
    const Out out = Decode(d, b.Finish());
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.bytes.size(), 2u * 375);
    EXPECT_EQ(out.bytes[224], 0x00);
    EXPECT_EQ(out.bytes[225], 0xFF);
    EXPECT_EQ(out.bytes[374], 0xFF);
    EXPECT_EQ(out.bytes[375 + 7], 0x00);
    EXPECT_EQ(out.bytes[375 + 8], 0xFF);
}

TEST(CCITT, MixedTwoDimensionalUsesTheTagAfterEachEndOfLine)
{
    // K = 2: row 1 one-dimensional (tag 1), row 2 two-dimensional (tag 0), row 3 one-dimensional.
    Bits b;
    b.Eol().Put("1").Row({2, 4, 2}).Eol().Put("0").Put("011").Put("1").Put("1").Eol().Put("1").Row({8});
    for (int i = 0; i < 6; ++i)
        b.Eol().Put("1");
    Core::CCITTFaxDecoder d(2, false, false, 8, 3, true, true);
    const Out out = Decode(d, b.Finish());
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.bytes, (Bytes{0b00111100, 0b00011100, 0x00}));
}

TEST(CCITT, DamagedOneDimensionalRowsResynchroniseAtEndOfLine)
{
    Bits b;
    b.Eol().Row({8}).Eol().Put("0000000011111111").Eol().Row({0, 8});
    Core::CCITTFaxDecoder d(0, false, false, 8, 3, true, true);
    const Out simple = Decode(d, b.Finish(), Which::Simple);
    EXPECT_TRUE(simple.ok);
    // The damaged row carries nothing decodable and is dropped.
    EXPECT_EQ(simple.bytes, (Bytes{0x00, 0xFF}));
}

TEST(CCITT, AbsurdSizesFailCleanly)
{
    const Bytes data = Bits().Put("1111").Finish();
    for (int32_t columns : {0, -5}) {
        Core::CCITTFaxDecoder d(-1, false, false, columns, 1);
        EXPECT_FALSE(Decode(d, data).ok) << columns;
    }
    Core::SetDecodeOutputLimit(1 << 16);
    Core::CCITTFaxDecoder wide(-1, false, false, 1 << 30, 4);
    EXPECT_FALSE(Decode(wide, data).ok);
    // Many all-white rows from few bytes stop at the output limit.
    Core::CCITTFaxDecoder many(-1, false, false, 8000, 0);
    const Out bomb = Decode(many, Bytes(4096, 0xFF), Which::General);
    Core::SetDecodeOutputLimit(0);
    EXPECT_FALSE(bomb.ok);
    EXPECT_LE(bomb.bytes.size(), size_t(1) << 16);
}
