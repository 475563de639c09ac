/*
 * Checks how CPDF_Root reads a document catalog and builds the dictionary that is written back.
 * Catalogs are put together in memory, CosTestFile supplies the numbered objects their references
 * lead to, and results are compared as text. Objects added while the root works get numbers from
 * 100 upwards in the order they are made, so the expected numbers depend on that order. The /Pages
 * entry written is the reference handed to BuildDictionary, not the one that was read.
 */
#include "cos/PDFObjectWrapper.h"
#include "navigation/PDF_Root.h"
#include "doc_test_util.h"

#include <gtest/gtest.h>

using namespace Core;

namespace {

// Takes ownership of the catalog. The owner is declared before the root, so the dictionary the
// root was built from is destroyed after it.
std::string Rebuilt(CosTestFile& file, PDFObjectDictionary* catalog)
{
    std::unique_ptr<PDFObjectDictionary> owned(catalog);
    CPDF_Root root(&file, *owned, nullptr);
    return Text(root.BuildDictionary(PDFObjectReference(2, 0)).get());
}

} // namespace

// Known keys are interpreted: /PageLayout is followed through object 9 and written as the name
// itself, and /Pages 5 becomes 2. The integer /PageMode, the false /NeedsRendering and the null
// entry are dropped. /Foo, which the root has no meaning for, is carried over unchanged, and /Lang
// stays a hex string.
TEST(CPDF_Root, CarriesEntriesAndKeepsUnknownKeys)
{
    CosTestFile file;
    file.Put(9, Name("TwoColumnLeft"));
    EXPECT_EQ(Rebuilt(file,
                  Dict({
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

// A direct /Outlines and /OutputIntents move out to objects 100 and 101, while a direct
// /PageLabels stays inline and /AcroForm keeps its reference to 20. /OpenAction as an integer and
// /Lang as a name are left out.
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
    // Save stores the built catalog in the file as an object and returns its reference, which is
    // used below to read it back.
    auto reference = root.Save(PDFObjectReference(2, 0));
    ASSERT_TRUE(reference);
    EXPECT_EQ(Text(DictAt(file, reference->GetNumber())->Get("Type")), "/Catalog");
}

TEST(CPDF_Root, NamesDictionaryIsLoadedAndRewritten)
{
    CosTestFile file;
    // A name tree with a single key, d, whose value is an explicit destination.
    file.Put(30, Dict({{"Dests", Dict({{"Names", Arr({Str("d"), Arr({Ref(4), Name("Fit")})})}})}}));
    std::unique_ptr<PDFObjectDictionary> catalog(Dict({{"Pages", Ref(5)}, {"Names", Ref(30)}}));
    CPDF_Root root(&file, *catalog, nullptr);
    EXPECT_EQ(Text(root.GetNamesDictionary().GetDestinations().Find(u"d").get()), "[4 0 R/Fit]");
    auto written = root.BuildDictionary(PDFObjectReference(2, 0));
    // The dictionary is written anew rather than pointing back to object 30. The tree gets its
    // number first because the dictionary refers to it.
    EXPECT_EQ(Text(written->Get("Names")), "101 0 R"); // tree 100, dictionary 101
    EXPECT_EQ(Text(DictAt(file, 101)), "<</Dests 100 0 R>>");

    // All trees empty: no /Names at all.
    root.GetNamesDictionary().GetDestinations().GetMap().clear();
    // What is written follows the trees in memory, so emptying the map is enough to drop the
    // entry, although the catalog that was read still has it.
    EXPECT_EQ(root.BuildDictionary(PDFObjectReference(2, 0))->Get("Names"), nullptr);
}

TEST(CPDF_Root, EntriesOfTheWrongTypeAreLeftOutWithADiagnostic)
{
    // Other readers open such catalogs; the entry is dropped (the /Type is
    // always written as /Catalog) and the file's diagnostics say why.
    const struct {
        const char* key;
        // A bare pointer that the loop hands to a unique_ptr, so the table can be walked just
        // once.
        PDFObject* value;
        const char* diagnostic;
    } cases[] = {
        {"Type", Str("Catalog"), "damaged: the catalog's /Type is not a name; read as /Catalog"},
        {"Type", Name("Pages"), "damaged: the catalog's /Type is /Pages, not /Catalog; read as the catalog"},
        {"Type", Ref(3), "damaged: the catalog's /Type is not a name; read as /Catalog"},
        {"Version", Str("1.4"), "damaged: the catalog's /Version is not a name; left out"},
        {"Pages", Int(2), "damaged: the catalog's /Pages is not a reference to the page tree; left out"},
        {"PageLabels", Int(1), "damaged: the catalog's /PageLabels is neither a dictionary nor a reference; left out"},
        {"Metadata", Dict({}), "damaged: the catalog's /Metadata is not a reference to a stream; left out"},
        {"NeedsRendering", Int(1), "damaged: the catalog's /NeedsRendering is not a boolean; left out"},
        {"Outlines", Int(1), "damaged: the catalog's /Outlines is not a dictionary; left out"},
        {"Threads", Dict({}), "damaged: the catalog's /Threads is not an array; left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diagnostic);
        // A new file for each case keeps the diagnostics of one from showing up in the next.
        CosTestFile file;
        std::unique_ptr<PDFObjectDictionary> catalog(Dict({}));
        catalog->Put(c.key, std::unique_ptr<PDFObject>(c.value));
        CPDF_Root root(&file, *catalog, nullptr);
        // Whichever entry is bad, the result is the same minimal catalog. In the /Type cases the
        // wrong value is replaced by /Catalog instead of being left out.
        EXPECT_EQ(Text(root.BuildDictionary(PDFObjectReference(2, 0)).get()), "<</Pages 2 0 R/Type/Catalog>>");
        // Compares the whole list, so a second message would fail too. Most of these catalogs have
        // neither /Type nor /Pages, which means a missing entry is not reported.
        EXPECT_EQ(file.diagnostics, std::vector<std::string>{c.diagnostic});
    }
    // A page tree root written into the catalog becomes an object of its own.
    {
        CosTestFile file;
        std::unique_ptr<PDFObjectDictionary> catalog(Dict({{"Pages", Dict({{"Type", Name("Pages")}})}}));
        CPDF_Root root(&file, *catalog, nullptr);
        // The move has already happened here, before BuildDictionary is called: the root gives a
        // reference to object 100, which now holds the page tree root.
        ASSERT_NE(root.GetPages(), nullptr);
        EXPECT_EQ(Text(root.GetPages()), "100 0 R");
        EXPECT_EQ(Text(DictAt(file, 100)), "<</Type/Pages>>");
        EXPECT_EQ(file.diagnostics,
            std::vector<std::string>{
                "damaged: the catalog's /Pages is written directly in the catalog; it becomes an object of its own"});
    }
    // A /Names reference to something other than a dictionary fails where
    // it is resolved; to the null object it gives empty trees.
    CosTestFile file;
    file.Put(3, Int(1));
    std::unique_ptr<PDFObjectDictionary> bad(Dict({{"Names", Ref(3)}}));
    // The constructor itself resolves /Names, so the root has to be built inside the lambda for
    // the exception to be caught and its code compared.
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { CPDF_Root root(&file, *bad, nullptr); }, ECE_CannotLoadObject));
    // Object 99 was never put into the file, so the reference leads to null. The root is still
    // built, with its names dictionary not loaded.
    std::unique_ptr<PDFObjectDictionary> missing(Dict({{"Names", Ref(99)}}));
    CPDF_Root root(&file, *missing, nullptr);
    EXPECT_FALSE(root.GetNamesDictionary().IsLoaded());
}
