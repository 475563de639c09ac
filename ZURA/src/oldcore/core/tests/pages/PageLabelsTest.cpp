// Page labels: ranges, styles, prefixes and start values turned into one
// label per page; lookups by page and by label; malformed ranges.
#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "pages/PDFPageLabels.h"
#include "doc_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Core::PDFPageLabels;

namespace {

std::vector<std::string> LabelsOf(CosTestFile& file, Core::PDFObjectDictionary* labels, int32_t pages)
{
    std::unique_ptr<Core::PDFObjectDictionary> owned(labels);
    PDFPageLabels built(&file, *owned, pages);
    std::vector<std::string> out;
    for (int32_t page = 1; page <= pages; ++page)
        out.push_back(Core::WStringToUtf8(built.GetLabel(page)));
    return out;
}

using Labels = std::vector<std::string>;

} // namespace

TEST(PageLabels, RangesStylesPrefixesAndStartValues)
{
    CosTestFile file;
    struct Case {
        const char* name;
        Core::PDFObjectDictionary* labels;
        int32_t pages;
        Labels expected;
    };
    const Case cases[] = {
        {"roman then decimal", Dict({{"Nums", Arr({Int(0), Dict({{"S", Name("r")}}), Int(4), Dict({{"S", Name("D")}})})}}),
            6, {"i", "ii", "iii", "iv", "1", "2"}},
        {"prefix alone", Dict({{"Nums", Arr({Int(0), Dict({{"P", Str("Cover")}})})}}), 2, {"Cover", "Cover"}},
        {"pages before the first range", Dict({{"Nums", Arr({Int(2), Dict({{"S", Name("D")}, {"St", Int(10)}})})}}), 4,
            {"1", "2", "10", "11"}},
        {"neither style nor prefix", Dict({{"Nums", Arr({Int(0), Dict({{"S", Name("D")}}), Int(2), Dict({})})}}), 4,
            {"1", "2", "3", "4"}},
        {"empty prefix, no style", Dict({{"Nums", Arr({Int(0), Dict({{"P", Str("")}})})}}), 2, {"1", "2"}},
        {"letters from 27", Dict({{"Nums", Arr({Int(0), Dict({{"S", Name("A")}, {"St", Int(26)}})})}}), 3,
            {"Z", "AA", "BB"}},
        {"lower letters", Dict({{"Nums", Arr({Int(0), Dict({{"S", Name("a")}})})}}), 3, {"a", "b", "c"}},
        {"unknown style keeps the prefix", Dict({{"Nums", Arr({Int(0), Dict({{"S", Name("Q")}, {"P", Str("p")}})})}}),
            1, {"p"}},
        {"typed range", Dict({{"Nums", Arr({Int(0), Dict({{"Type", Name("PageLabel")}, {"S", Name("R")}})})}}), 2,
            {"I", "II"}},
        {"reference to the range", Dict({{"Nums", Arr({Int(0), Ref(7)})}}), 2, {"x1", "x2"}},
        {"keys that are not numbers or out of range are skipped",
            Dict({{"Nums", Arr({Name("k"), Dict({{"S", Name("r")}}), Int(-1), Dict({{"S", Name("r")}}), Int(9),
                                   Dict({{"S", Name("r")}}), Int(0), Dict({{"S", Name("D")}, {"St", Int(5)}})})}}),
            2, {"5", "6"}},
        {"value not a dictionary is skipped", Dict({{"Nums", Arr({Int(0), Int(3), Int(1), Dict({{"S", Name("a")}})})}}),
            3, {"1", "a", "b"}},
    };
    file.Put(7, Dict({{"S", Name("D")}, {"P", Str("x")}}));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(LabelsOf(file, test.labels, test.pages), test.expected);
    }
}

TEST(PageLabels, NumberTreesUnderKidsAreReadWhole)
{
    CosTestFile file;
    // Leaves 8 and 9 under node 7 (with /Limits), a leaf 10 straight under
    // the root, and a kid that leads back to node 7 (read once).
    file.Put(8, Dict({{"Limits", Arr({Int(0), Int(0)})}, {"Nums", Arr({Int(0), Dict({{"S", Name("r")}})})}}));
    file.Put(9,
        Dict({{"Limits", Arr({Int(2), Int(2)})}, {"Nums", Arr({Int(2), Dict({{"P", Str("B-")}, {"S", Name("D")}})})}}));
    file.Put(7, Dict({{"Limits", Arr({Int(0), Int(2)})}, {"Kids", Arr({Ref(8), Ref(9), Ref(7)})}}));
    file.Put(10, Dict({{"Limits", Arr({Int(4), Int(4)})}, {"Nums", Arr({Int(4), Dict({{"S", Name("A")}})})}}));
    // A leaf whose /Nums has an odd count is left out; the rest stands.
    file.Put(11, Dict({{"Nums", Arr({Int(5)})}}));
    EXPECT_EQ(LabelsOf(file, Dict({{"Kids", Arr({Ref(7), Ref(10), Ref(11)})}}), 6),
        (Labels{"i", "ii", "B-1", "B-2", "A", "B"}));
    // Without any usable /Nums the tree gives no labels at all.
    EXPECT_EQ(LabelsOf(file, Dict({{"Kids", Arr({Ref(11)})}}), 2), (Labels{"", ""}));
}

TEST(PageLabels, RomanNumeralsOfAnySize)
{
    const std::pair<int64_t, const char*> cases[] = {{4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XL"}, {90, "XC"},
        {400, "CD"}, {1990, "MCMXC"}, {3999, "MMMCMXCIX"}, {0, ""}, {-3, ""}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(Core::RomanNumeral(number), text) << number;
    // 8888 needs 20 characters, more than a fixed numeral buffer holds.
    EXPECT_EQ(Core::RomanNumeral(8888), "MMMMMMMMDCCCLXXXVIII");
    Core::PDFObjectName lower("r");
    EXPECT_EQ(PDFPageLabels::MakeNumberingStyledString(&lower, 8888), u"mmmmmmmmdccclxxxviii");
}

TEST(PageLabels, HugeStartValuesStayBounded)
{
    // A start value near the top of the range must not make labels of
    // megabytes: such numerals fall back to decimal.
    Core::PDFObjectName roman("R"), letters("A");
    EXPECT_EQ(PDFPageLabels::MakeNumberingStyledString(&roman, 2000000000), u"2000000000");
    EXPECT_EQ(PDFPageLabels::MakeNumberingStyledString(&letters, 2000000000), u"2000000000");
    EXPECT_EQ(PDFPageLabels::MakeNumberingStyledString(&letters, 0), u"");
}

TEST(PageLabels, OutOfOrderKeysNeverLabelMorePagesThanTheDocumentHas)
{
    // [3 d1 0 d2]: the range 3..0 adds nothing, so the labels of 0..N land
    // on the first pages; repeated, such pairs must not grow without bound.
    CosTestFile file;
    auto* nums = Arr({Int(3), Dict({{"S", Name("r")}}), Int(0), Dict({{"S", Name("D")}, {"St", Int(7)}})});
    for (int i = 0; i < 50; ++i) {
        nums->Adopt(Int(0));
        nums->Adopt(Dict({{"S", Name("a")}}));
        nums->Adopt(Int(4));
        nums->Adopt(Dict({{"S", Name("a")}}));
    }
    std::unique_ptr<Core::PDFObjectDictionary> labels(Dict({{"Nums", nums}}));
    PDFPageLabels built(&file, *labels, 4);
    EXPECT_EQ(built.GetLabels().size(), 4u);
    // Pages 1..3 precede the first key; the next range that grows fills page 4.
    EXPECT_EQ(built.GetLabel(3), u"3");
    EXPECT_EQ(built.GetLabel(4), u"a");
}

TEST(PageLabels, UnusableNumsLeaveNoLabels)
{
    CosTestFile file;
    for (Core::PDFObjectDictionary* labels : {Dict({}), Dict({{"Nums", Int(3)}}),
             Dict({{"Nums", Arr({Int(0), Dict({{"S", Name("r")}}), Int(2)})}}), Dict({{"Kids", Arr({})}})}) {
        std::unique_ptr<Core::PDFObjectDictionary> owned(labels);
        PDFPageLabels built(&file, *owned, 3);
        EXPECT_FALSE(built.IsLoaded()) << Text(owned.get());
        EXPECT_EQ(built.GetLabel(2), u"");
    }
}

TEST(PageLabels, MalformedRangesRaiseObjectErrors)
{
    CosTestFile file;
    struct Case {
        Core::PDFObjectDictionary* range;
        Core::CoreErrorCode code;
    };
    const Case cases[] = {
        {Dict({{"Type", Str("PageLabel")}}), Core::ECE_WrongObjectType},
        {Dict({{"Type", Name("Label")}}), Core::ECE_WrongObjectValue},
        {Dict({{"P", Name("x")}}), Core::ECE_WrongObjectType},
        {Dict({{"S", Str("D")}}), Core::ECE_WrongObjectType},
    };
    for (const Case& test : cases) {
        std::unique_ptr<Core::PDFObjectDictionary> labels(Dict({{"Nums", Arr({Int(0), test.range})}}));
        try {
            PDFPageLabels built(&file, *labels, 2);
            ADD_FAILURE() << "no error for " << Text(labels.get());
        } catch (const Core::CObjects_Exception& e) {
            EXPECT_EQ(e.GetCode(), test.code) << Text(labels.get());
        }
    }
}

TEST(PageLabels, LookupByPageAndByLabel)
{
    CosTestFile file;
    std::unique_ptr<Core::PDFObjectDictionary> labels(
        Dict({{"Nums", Arr({Int(0), Dict({{"S", Name("r")}}), Int(2), Dict({{"S", Name("D")}})})}}));
    PDFPageLabels built(&file, *labels, 4);
    EXPECT_EQ(built.FindPageByLabel(u"ii"), 2);
    EXPECT_EQ(built.FindPageByLabel(u"2"), 4);
    EXPECT_EQ(built.FindPageByLabel(u"iii"), -1);
    // Past the labels a page is its number.
    EXPECT_EQ(built.GetLabel(9), u"9");

    // Without labels a label is a page number; text without one is not
    // found instead of an error escaping the lookup.
    PDFPageLabels none(&file);
    const std::pair<const char16_t*, int32_t> lookups[] = {{u"12", 12}, {u"12abc", 12}, {u"  +7", 7}, {u"-3", -3},
        {u"abc", -1}, {u"", -1}, {u"-", -1}, {u"99999999999", -1}};
    for (const auto& [text, page] : lookups)
        EXPECT_EQ(none.FindPageByLabel(text), page) << Core::WStringToUtf8(text);
    EXPECT_EQ(none.GetLabel(1), u"");
}
