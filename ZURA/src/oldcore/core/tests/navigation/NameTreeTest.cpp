#include "navigation/NameTree.h"
#include "doc_test_util.h"

#include <gtest/gtest.h>

using namespace Core;
using namespace std::string_literals;

namespace {

// The pairs of a loaded tree as "key=value" lines.
std::string Pairs(const NameTree& tree)
{
    std::string out;
    for (const auto& [key, value] : tree.GetMap())
        out += std::string(key.begin(), key.end()) + "=" + Text(value.get()) + ";";
    return out;
}

} // namespace

TEST(NameTree, ReadsLeavesUnderKidsAndLastPairWins)
{
    CosTestFile file;
    // Root -> kids [1, 2]; kid 2 -> kids [3]. Keys: strings, a reference to a
    // string, a name key (skipped with its value), an odd last key.
    file.Put(1, Dict({{"Names", Arr({Str("b"), Ref(20), Str("a"), Ref(21)})}}));
    file.Put(2, Dict({{"Kids", Ref(4)}, {"Limits", Arr({Str("zz"), Str("zz")})}}));
    file.Put(4, Arr({Ref(3)}));
    file.Put(3, Dict({{"Names", Arr({Str("a"), Int(7), Name("x"), Int(8), Ref(9), Int(10), Str("odd")})}}));
    file.Put(9, Str("viaref"));
    std::unique_ptr<PDFObject> root(Dict({{"Kids", Arr({Ref(1), Ref(2), Int(5)})}}));

    NameTree tree;
    tree.Load(root.get(), &file);
    EXPECT_EQ(Pairs(tree), "a=7;b=20 0 R;odd=null;viaref=10;");
    EXPECT_EQ(Text(tree.Find(u"b").get()), "20 0 R"); // not resolved
    EXPECT_EQ(tree.Find(u"missing"), nullptr);
}

TEST(NameTree, NamesWinOverKidsAndKeysStayBytes)
{
    CosTestFile file;
    file.Put(1, Dict({{"Names", Arr({Str("kid"), Int(1)})}}));
    std::unique_ptr<PDFObject> root(Dict({{"Names", Arr({Hex("\xFE\xFF\x04\x10"), Int(2)})}, {"Kids", Arr({Ref(1)})}}));
    NameTree tree;
    tree.Load(root.get(), &file);
    ASSERT_EQ(tree.GetMap().size(), 1u);
    EXPECT_EQ(tree.GetMap().begin()->first, "\xFE\xFF\x04\x10");
    EXPECT_EQ(NameTree::TextOf(tree.GetMap().begin()->first), std::u16string(1, u'\u0410'));
    EXPECT_EQ(Text(tree.Find(u"\u0410").get()), "2");
}

TEST(NameTree, KeysThatReadAsTheSameTextStayApartAndKeepTheirBytes)
{
    // 0x7F and 0x9F both read as U+0000; a UTF-16LE key reads as "A".
    CosTestFile file;
    std::unique_ptr<PDFObject> root(Dict({{"Names",
        Arr({Str("a\x7F"), Int(1), Str("a\x9F"), Int(2), Hex("\xFF\xFE\x41\x00"s), Int(3), Str("caf\xC3\xA9"),
            Int(4)})}}));
    NameTree tree;
    tree.Load(root.get(), &file);
    EXPECT_EQ(Pairs(tree), "a\x7F=1;a\x9F=2;caf\xC3\xA9=4;\xFF\xFE\x41\x00=3;"s);
    EXPECT_EQ(Text(tree.Find(std::string("a\x9F")).get()), "2");

    // Owners that keep names as text refill the tree after emptying it: the
    // names they read come back under the bytes they were read from.
    const std::u16string name = NameTree::TextOf("\xFF\xFE\x41\x00"s);
    EXPECT_EQ(name, u"A");
    tree.GetMap().clear();
    tree.Set(name, std::shared_ptr<PDFObject>(Int(5)));
    tree.Set(u"new \u20AC", std::shared_ptr<PDFObject>(Int(6)));
    EXPECT_EQ(Pairs(tree), "new \xA0=6;\xFF\xFE\x41\x00=5;"s);
    auto reference = tree.Save(file);
    ASSERT_TRUE(reference);
    EXPECT_EQ(Text(DictAt(file, reference->GetNumber())), "<</Names[(new \xA0)6(\xFF\xFE\x41\x00)5]>>"s);
}

TEST(NameTree, KidsLoopIsAStructuralErrorNotAHang)
{
    CosTestFile file;
    file.Put(1, Dict({{"Kids", Arr({Ref(2)})}}));
    file.Put(2, Dict({{"Kids", Arr({Ref(1)})}}));
    std::unique_ptr<PDFObject> root(Ref(1));
    NameTree tree;
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { tree.Load(root.get(), &file); }, ECE_BadCatalogEntry));

    // A node that names itself through an indirect /Kids array.
    CosTestFile self;
    self.Put(1, Dict({{"Kids", Ref(2)}}));
    self.Put(2, Arr({Ref(1)}));
    NameTree other;
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { other.Load(root.get(), &self); }, ECE_BadCatalogEntry));
}

TEST(NameTree, SharedKidIsReadOnceAndDeepChainsStop)
{
    CosTestFile file;
    file.Put(1, Dict({{"Names", Arr({Str("k"), Int(1)})}}));
    std::unique_ptr<PDFObject> root(Dict({{"Kids", Arr({Ref(1), Ref(1)})}}));
    NameTree tree;
    tree.Load(root.get(), &file);
    EXPECT_EQ(Pairs(tree), "k=1;");

    // A chain of distinct nodes far deeper than any real tree.
    CosTestFile deep;
    for (uint32_t n = 1; n < 5000; ++n)
        deep.Put(n, Dict({{"Kids", Arr({Ref(n + 1)})}}));
    std::unique_ptr<PDFObject> first(Ref(1));
    NameTree chain;
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { chain.Load(first.get(), &deep); }, ECE_BadCatalogEntry));
}

TEST(NameTree, SaveWritesOneSortedFlatLeaf)
{
    CosTestFile file;
    NameTree tree;
    EXPECT_EQ(tree.Save(file), nullptr);
    tree.Set(u"b", std::shared_ptr<PDFObject>(Ref(2)));
    tree.Set(u"a", std::shared_ptr<PDFObject>(Ref(1)));
    tree.Set(u"\u00e9t\u00e9", std::shared_ptr<PDFObject>(Int(3)));
    tree.Set(u"\u0416", std::shared_ptr<PDFObject>(Int(4)));
    auto reference = tree.Save(file);
    ASSERT_TRUE(reference);
    EXPECT_EQ(Text(DictAt(file, reference->GetNumber())),
        "<</Names[(a)1 0 R(b)2 0 R(\xE9t\xE9)3(\xFE\xFF\x04\x16)4]>>");
}

TEST(NamesDictionary, LoadsAndWritesTreesUnderTheirKeys)
{
    CosTestFile file;
    std::unique_ptr<PDFObjectDictionary> names(Dict({
        {"AP", Dict({{"Names", Arr({Str("ap"), Int(1)})}})},
        {"IDS", Dict({{"Names", Arr({Str("id"), Int(2)})}})},
        {"URLS", Dict({{"Names", Arr({Str("u"), Int(3)})}})},
        {"Unknown", Dict({{"Names", Arr({Str("x"), Int(4)})}})},
    }));
    NamesDictionary dictionary(&file);
    EXPECT_EQ(dictionary.Save(), nullptr);
    EXPECT_FALSE(dictionary.IsLoaded());
    dictionary.Load(*names);
    EXPECT_TRUE(dictionary.IsLoaded());
    EXPECT_EQ(Text(dictionary.GetTree(NamesDictionary::IDS).Find(u"id").get()), "2");

    auto reference = dictionary.Save();
    ASSERT_TRUE(reference);
    const PDFObjectDictionary* written = DictAt(file, reference->GetNumber());
    ASSERT_TRUE(written);
    std::string keys;
    for (const auto& [key, value] : written->GetEntries())
        keys += key + (value->Is(EPOT_Reference) ? "(ref) " : " ");
    EXPECT_EQ(keys, "AP(ref) IDS(ref) URLS(ref) ");
}

namespace {

// Counts the reads of each object, to tell which trees were walked.
class CountingFile : public CosTestFile {
public:
    PDFObject* LoadObjByRef(const PDFObjectReference& reference) override
    {
        ++reads[reference.GetNumber()];
        return CosTestFile::LoadObjByRef(reference);
    }
    std::map<uint32_t, int> reads;
};

} // namespace

TEST(NamesDictionary, DestinationsAreReadOnFirstUseAndScriptsAtOnce)
{
    CountingFile file;
    file.Put(1, Dict({{"Kids", Arr({Ref(3)})}}));
    file.Put(3, Dict({{"Names", Arr({Str("d"), Arr({Ref(4), Name("Fit")})})}}));
    file.Put(2, Dict({{"Names", Arr({Str("js"), Ref(5)})}}));
    std::unique_ptr<PDFObjectDictionary> names(Dict({{"Dests", Ref(1)}, {"JavaScript", Ref(2)}}));
    NamesDictionary dictionary(&file);
    dictionary.Load(*names);
    EXPECT_EQ(file.reads[2], 1);
    EXPECT_EQ(file.reads.count(1), 0u);
    EXPECT_EQ(file.reads.count(3), 0u);

    EXPECT_EQ(Text(dictionary.GetDestinations().Find(u"d").get()), "[4 0 R/Fit]");
    EXPECT_EQ(Text(dictionary.GetTree(NamesDictionary::JavaScript).Find(u"js").get()), "5 0 R");
    // Read once, however often asked for.
    EXPECT_EQ(dictionary.GetDestinations().GetMap().size(), 1u);
    EXPECT_EQ(file.reads[1], 1);
    EXPECT_EQ(file.reads[3], 1);
    EXPECT_TRUE(file.diagnostics.empty());
}

TEST(NamesDictionary, BrokenTreeReadLateKeepsItsPairsAndSaysSo)
{
    // Dests: a leaf, then a /Kids loop. Its damage no longer fails the
    // open; the lookup finds what was read before it.
    CosTestFile file;
    file.Put(1, Dict({{"Kids", Arr({Ref(2), Ref(3)})}}));
    file.Put(2, Dict({{"Names", Arr({Str("a"), Int(1)})}}));
    file.Put(3, Dict({{"Kids", Arr({Ref(1)})}}));
    std::unique_ptr<PDFObjectDictionary> names(Dict({{"Dests", Ref(1)}}));
    NamesDictionary dictionary(&file);
    dictionary.Load(*names);
    EXPECT_TRUE(file.diagnostics.empty());
    EXPECT_EQ(Text(dictionary.GetDestinations().Find(u"a").get()), "1");
    ASSERT_EQ(file.diagnostics.size(), 1u);
    EXPECT_NE(file.diagnostics[0].find("a name tree cannot be read to its end"), std::string::npos)
        << file.diagnostics[0];
    // A save writes the pairs that could be read.
    auto reference = dictionary.Save();
    ASSERT_TRUE(reference);
    EXPECT_EQ(Text(DictAt(file, reference->GetNumber())), "<</Dests 100 0 R>>");
    EXPECT_EQ(Text(DictAt(file, 100)), "<</Names[(a)1]>>");

    // The scripts' tree is read as the document opens: its damage still
    // raises there.
    std::unique_ptr<PDFObjectDictionary> scripts(Dict({{"JavaScript", Ref(1)}}));
    NamesDictionary other(&file);
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { other.Load(*scripts); }, ECE_BadCatalogEntry));
}
