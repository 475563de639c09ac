/*
 * Builds small catalog dictionaries in memory, constructs a CPDF_Root over a CosTestFile and
 * compares the dictionary it builds again, written out as text. The test file supplies the objects
 * that references resolve to and takes in the new ones, numbered here from 100. The last test
 * covers catalogs the constructor refuses.
 */
#include "cos/Advanced_PDF_Objects.h"
#include "document/PDF_Root.h"
#include "doc_test_util.h"

#include <gtest/gtest.h>

using namespace Core;

namespace {

// Takes ownership of catalog. The pages reference handed in is 2 0, so /Pages comes out as 2 0 R
// whatever the catalog held.
std::string Rebuilt(CosTestFile& file, PDFObjectDictionary* catalog)
{
    std::unique_ptr<PDFObjectDictionary> owned(catalog);
    CPDF_Root root(&file, *owned, nullptr);
    return Text(root.BuildDictionary(PDFObjectReference(2, 0)).get());
}

} // namespace

// Keys come out sorted. /PageLayout is resolved through object 9 and written directly, while
// /Metadata stays a reference. /PageMode with a number, a false /NeedsRendering and a null entry
// are dropped without an error.
TEST(CPDF_Root, CarriesEntriesAndKeepsUnknownKeys)
{
    CosTestFile file;
    file.Put(9, Name("TwoColumnLeft"));
    EXPECT_EQ(Rebuilt(file, Dict({
                  {"Type", Name("Catalog")},
                  {"Pages", Ref(5)},
                  {"Foo", Arr({Int(1), Str("x")})},
                  {"Version", Name("1.6")},
                  {"PageLayout", Ref(9)},
                  {"PageMode", Int(5)},
                  {"OpenAction", Arr({Ref(3), Name("Fit")})},
                  {"Lang", Hex("en")},
                  {"NeedsRendering", Bool(false)},
                  {"Metadata", Ref(11)},
                  {"URI", Dict({{"Base", Str("b")}})},
                  {"Nothing", Null()},
              })),
        "<</Foo[1(x)]/Lang<656E>/Metadata 11 0 R/OpenAction[3 0 R/Fit]/PageLayout/TwoColumnLeft"
        "/Pages 2 0 R/Type/Catalog/URI<</Base(b)>>/Version/1.6>>");
}

// /Outlines and /OutputIntents become objects 100 and 101, /AcroForm keeps its reference and
// /PageLabels stays inline. /OpenAction and /Lang of a wrong type are left out, and /Type is
// written though the catalog had none.
TEST(CPDF_Root, DirectDictionariesAndArraysBecomeObjects)
{
    CosTestFile file;
    file.Put(20, Dict({{"Type", Name("Outlines")}}));
    std::unique_ptr<PDFObjectDictionary> catalog(Dict({
        {"Pages", Ref(5)},
        {"Outlines", Dict({{"Type", Name("Outlines")}})},
        {"AcroForm", Ref(20)},
        {"OutputIntents", Arr({Int(1)})},
        {"PageLabels", Dict({{"Nums", Arr({Int(0), Dict({})})}})},
        {"OpenAction", Int(5)},
        {"Lang", Name("en")},
    }));
    CPDF_Root root(&file, *catalog, nullptr);
    auto written = root.BuildDictionary(PDFObjectReference(2, 0));
    EXPECT_EQ(Text(written.get()),
        "<</AcroForm 20 0 R/Outlines 100 0 R/OutputIntents 101 0 R/PageLabels<</Nums[0<<>>]>>/Pages 2 0 R"
        "/Type/Catalog>>");
    EXPECT_EQ(Text(DictAt(file, 100)), "<</Type/Outlines>>");
    // Saved again, the same objects are referenced (no new copies).
    auto again = root.BuildDictionary(PDFObjectReference(2, 0));
    EXPECT_EQ(Text(again->Get("Outlines")), "100 0 R");
    auto reference = root.Save(PDFObjectReference(2, 0));
    ASSERT_TRUE(reference);
    EXPECT_EQ(Text(DictAt(file, reference->GetNumber())->Get("Type")), "/Catalog");
}

TEST(CPDF_Root, NamesDictionaryIsLoadedAndRewritten)
{
    CosTestFile file;
    file.Put(30, Dict({{"Dests", Dict({{"Names", Arr({Str("d"), Arr({Ref(4), Name("Fit")})})}})}}));
    std::unique_ptr<PDFObjectDictionary> catalog(Dict({{"Pages", Ref(5)}, {"Names", Ref(30)}}));
    CPDF_Root root(&file, *catalog, nullptr);
    EXPECT_EQ(Text(root.GetNamesDictionary().GetDestinations().Find(u"d").get()), "[4 0 R/Fit]");
    auto written = root.BuildDictionary(PDFObjectReference(2, 0));
    EXPECT_EQ(Text(written->Get("Names")), "101 0 R"); // tree 100, dictionary 101
    EXPECT_EQ(Text(DictAt(file, 101)), "<</Dests 100 0 R>>");

    // All trees empty: no /Names at all.
    root.GetNamesDictionary().GetDestinations().GetMap().clear();
    // The source catalog still holds /Names 30 0 R, so this shows that the loaded trees decide
    // what is written.
    EXPECT_EQ(root.BuildDictionary(PDFObjectReference(2, 0))->Get("Names"), nullptr);
}

TEST(CPDF_Root, ConstructionFailures)
{
    // Raw pointers: each value passes to its catalog in the loop, so a row can be used only once.
    const std::pair<const char*, PDFObject*> cases[] = {
        {"Type", Str("Catalog")},
        {"Type", Name("Pages")},
        {"Version", Str("1.4")},
        {"Pages", Dict({})},
        {"PageLabels", Int(1)},
        {"Metadata", Dict({})},
        {"NeedsRendering", Int(1)},
        {"Outlines", Int(1)},
        {"Threads", Dict({})},
    };
    for (const auto& [key, value] : cases) {
        CosTestFile file;
        // The tested key is the catalog's only entry, so the error comes from it and not from a
        // missing /Type or /Pages, which the last catalog below also lacks without failing.
        std::unique_ptr<PDFObjectDictionary> catalog(Dict({}));
        catalog->Put(key, std::unique_ptr<PDFObject>(value));
        EXPECT_TRUE(RaisesCore([&] { CPDF_Root root(&file, *catalog, nullptr); }, 36)) << key;
    }
    // A /Names reference to something other than a dictionary fails where
    // it is resolved; to the null object it gives empty trees.
    CosTestFile file;
    file.Put(3, Int(1));
    std::unique_ptr<PDFObjectDictionary> bad(Dict({{"Names", Ref(3)}}));
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { CPDF_Root root(&file, *bad, nullptr); }, 23));
    std::unique_ptr<PDFObjectDictionary> missing(Dict({{"Names", Ref(99)}}));
    CPDF_Root root(&file, *missing, nullptr);
    EXPECT_FALSE(root.GetNamesDictionary().IsLoaded());
}
