// Destinations, actions, outlines, attachments, document scripts and
// optional content, read from small files through the document's load
// sequence and written back into the object store.
#include "cos/PDFObjectWrapper.h"
#include "document/Document.h"
#include "navigation/EmbeddedFileManager.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"
#include "optcontent/OCProperties.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDF_Destination.h"
#include "base/PDFDiagnostics.h"
#include "navigation/PDFFileSpecification.h"
#include "file/PDF_Xref_Table.h"
#include "file/PDFObjectStore.h"
#include "navigation/PDFOutlineHierarchy.h"
#include "navigation/PDF_Root.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "pages/Page.h"
#include "doc_test_document.h"
#include "doc_test_util.h"
#include "pdf_test_writer.h"

#include <charsetkit/Paths.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

using namespace Core;

namespace {

// Two pages (3, 4); an outline of One, Two (closed, with Child) and Three;
// an action chain 20 -> [21 -> 23, 22]; scripts, attachments, /Dests and
// optional content with three groups in one radio-button group.
PdfTestWriter Fixture()
{
    PdfTestWriter w;
    // The catalog carries both a name tree (object 30, under /Names) and a plain /Dests dictionary
    // (object 40). A string destination such as (chap) is looked up in the first and a name such
    // as /named in the second, so the outline below can exercise both.
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R/Names 30 0 R/Dests 40 0 R/OCProperties 50 0 R>>");
    w.Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>");
    w.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    w.Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    // Count 3 is One, Two and Three. Child stays out of it because Two is closed, which its own
    // negative /Count says; edits of the outline must keep this arithmetic.
    w.Object(10, "<</Type/Outlines/First 11 0 R/Last 13 0 R/Count 3>>");
    w.Object(11, "<</Title(One)/Parent 10 0 R/Next 12 0 R/Dest[3 0 R/Fit]/C[1 0 0]>>");
    // The tab in the title is deliberate: GetTitle is expected to give a space there. The
    // destination (chap) goes through the name tree to object 31, a dictionary whose /D holds the
    // real array.
    w.Object(12, "<</Title(Two\tTab)/Parent 10 0 R/Prev 11 0 R/Next 13 0 R/First 14 0 R/Last 14 0 R/Count -1"
                 "/Dest(chap)>>");
    w.Object(13, "<</Title(Three)/Parent 10 0 R/Prev 12 0 R/Dest/named>>");
    // Child has an action and no /Dest, so its target can be reached only through GetAction.
    w.Object(14, "<</Title(Child)/Parent 12 0 R/A 20 0 R>>");
    // /Next is an array here and a single reference in object 21, so a loader has to handle both
    // forms. Read depth first, the chain is 20, 21, 23, 22.
    w.Object(20, "<</S/GoTo/D[4 0 R/XYZ 0 792 null]/Next[21 0 R 22 0 R]>>");
    w.Object(21, "<</S/Launch/Win<</F(notepad.exe)/P(readme.txt)>>/Next 23 0 R>>");
    w.Object(22, "<</S/Hide/T(Total)/H false>>");
    w.Object(23, "<</S/GoToE/D[0/Fit]/T<</R/C/N(embedded.pdf)>>>>");
    // (broken) comes before (init) because the keys of a name tree are sorted. The two attachments
    // differ in kind: 33 embeds its file, while 36 merely names one.
    w.Object(30, "<</Dests<</Names[(chap)31 0 R]>>/JavaScript<</Names[(broken)35 0 R(init)32 0 R]>>"
                 "/EmbeddedFiles<</Names[(a.txt)33 0 R(ext.txt)36 0 R]>>>>");
    w.Object(31, "<</D[4 0 R/Fit]>>");
    w.Object(32, "<</S/JavaScript/JS<6170702E616C657274283129>>>");
    w.Object(33, "<</Type/Filespec/F(a.txt)/UF(a.txt)/EF<</F 34 0 R>>>>");
    // "hello world" hex-encoded twice: the content passes a two-stage chain.
    const std::string twice = "36383635364336433646323037373646373236433634" "3E>";
    // /Length counts the encoded bytes and /Size the decoded ones. The 44 digits plus "3E>" make
    // 47 bytes: the last ">" ends the outer hex, and 3E decodes to the ">" that ends the inner
    // one, leaving the 11 bytes of "hello world".
    w.Object(34, "<</Type/EmbeddedFile/Filter[/ASCIIHexDecode/ASCIIHexDecode]/Params<</Size 11>>/Length " +
                     std::to_string(twice.size()) + ">>stream\n" + twice + "\nendstream");
    w.Object(35, "<</S/JavaScript/JS 37 0 R>>");
    w.Object(36, "<</F(outside.txt)>>");
    // The filter does not exist, so the stream's bytes cannot be decoded. Script 35 points here to
    // show what happens to a script that cannot be read.
    w.Object(37, "<</Filter/NoSuchFilter/Length 3>>stream\nabc\nendstream");
    w.Object(40, "<</named[3 0 R/FitH 500]>>");
    // G2 starts OFF, and the three groups share one radio-button group, so turning one on has to
    // turn off the others. /Order nests G2 under a label to check that the layout survives a save.
    w.Object(50, "<</OCGs[51 0 R 52 0 R 53 0 R]/D<</Order[51 0 R[(Label)52 0 R]53 0 R]/OFF[52 0 R]"
                 "/RBGroups[[51 0 R 52 0 R 53 0 R]]>>>>");
    w.Object(51, "<</Type/OCG/Name(G1)>>");
    w.Object(52, "<</Type/OCG/Name(G2)>>");
    w.Object(53, "<</Type/OCG/Name(G3)/Intent/View>>");
    // Objects 60 and 61 name each other as /Next, an endless chain unless the loader notices.
    // Nothing in the catalog leads here; a test loads them by number.
    w.Object(60, "<</S/Named/N/NextPage/Next 61 0 R>>");
    w.Object(61, "<</S/URI/URI(x)/Next 60 0 R>>");
    return w;
}

// Writes the fixture to a file and opens it as a document, so tests go through the real load
// sequence instead of building objects by hand. The document lives as long as this struct, and the
// nodes and objects taken from it are used within that time.
struct Loaded {
    TestDocument document;
    explicit Loaded(const PdfTestWriter& writer, const std::string& name)
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function and cannot
        // be used in a constructor. A failed open is therefore reported, but the test body still
        // runs.
        EXPECT_TRUE(document.Open(writer.Write(name, "/Root 1 0 R")));
    }
    // Generation 0 suits the fixtures, which refer to their objects as "n 0 R". The caller does
    // not free the result, and should fetch it again after a save, which releases the loaded
    // objects.
    PDFObject* Object(uint32_t number) { return document.GetFile().LoadObjByRef(PDFObjectReference(number, 0)); }
    // Dictionary keys come out in alphabetical order, not in the order of the source, so an
    // expected string must list them that way: object 53 reads back as /Intent, /Name, /Type.
    std::string At(uint32_t number) { return Text(Object(number)); }
};

std::string DestinationText(const std::shared_ptr<CPDF_Destination>& destination)
{
    // The destination is compared as the array a save would write. A missing one gets a text of
    // its own, so that a failed lookup shows up as a mismatch instead of a crash.
    if (!destination)
        return "<none>";
    return Text(destination->Save().get());
}

} // namespace

// Feeds destination arrays through the reader and compares what Save writes, first from a real
// file and then from arrays built in memory, where broken input can be tried one defect at a time.
TEST(Destination, ReadAndWrittenBack)
{
    struct Case {
        const char* source; // elements after the page reference 3 0 R
        const char* written;
    };
    // A present 0 stays 0; only absent or null numbers are written as null.
    const Case cases[] = {
        {"/XYZ 100 700 1.5", "[3 0 R/XYZ 100 700 1.5]"},
        {"/XYZ null null 0", "[3 0 R/XYZ null null 0]"},
        {"/XYZ 0 0", "[3 0 R/XYZ 0 0 null]"},
        {"/FitR 0 0 612 792", "[3 0 R/FitR 0 0 612 792]"},
        {"/FitH", "[3 0 R/FitH null]"},
        {"/FitBV 5", "[3 0 R/FitBV 5]"},
        {"/Fit 1 2", "[3 0 R/Fit]"},
    };
    // For example "/XYZ 0 0" makes the array [3 0 R/XYZ 0 0]; the missing zoom comes back as null
    // while both zeros stay. "/Fit 1 2" loses its numbers because that type takes none.
    for (const Case& c : cases) {
        PdfTestWriter w = PdfTestWriter::Flat(1);
        w.Object(9, std::string("[3 0 R") + c.source + "]");
        Loaded loaded(w, "dest.pdf");
        CPDF_Destination destination(&loaded.document.GetFile(),
            CPDF_Array(loaded.Object(9), ECE_BadDestination, "Bad"));
        EXPECT_EQ(Text(destination.Save().get()), c.written) << c.source;
    }
    CosTestFile file;
    // The array is freed when this lambda returns, before the destination it produced is used. The
    // Save calls below therefore also check that a destination keeps its own copy of what it read.
    auto read = [&](PDFObjectArray* array) {
        std::unique_ptr<PDFObjectArray> owned(array);
        return CPDF_Destination(&file, CPDF_Array(owned.get(), ECE_BadDestination, "Bad"));
    };
    // A page may be given by number instead of by reference. The number must be written back as it
    // was, not turned into a reference.
    EXPECT_EQ(Text(read(Arr({Int(0), Name("Fit")})).Save().get()), "[0/Fit]");
    EXPECT_TRUE(read(Arr({Int(0), Name("Fit")})).IsByNumber());
    // A string cannot name a page. This raises no error: the result is the empty destination,
    // written as [-1], and the /Fit after it is dropped.
    EXPECT_EQ(Text(read(Arr({Str("a"), Name("Fit")})).Save().get()), "[-1]");
    // Three defects, each with its own message: an array without a type, a type that is not a
    // name, and a name that is no known type. Callers see the message, since the outline puts it
    // into its diagnostic.
    EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>([&] { read(Arr({Ref(3)})); }, ECE_BadDestination,
        "Destination array is broken"));
    EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>(
        [&] {
            read(Arr({Ref(3), Str("Fit")}));
        },
        ECE_BadDestination, "Destination type is not a Name"));
    EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>(
        [&] {
            read(Arr({Ref(3), Name("Fitt")}));
        },
        ECE_BadDestination, "Wrong Destination Type"));
}

// Loads the branching chain from object 20, checks that it becomes one flat list, then saves it
// and walks the written objects to see that no action or unmodelled key was lost.
TEST(Actions, ChainLoadsDepthFirstAndWritesBackWhatTheModelDoesNotCover)
{
    Loaded loaded(Fixture(), "actions.pdf");
    CPDF_Root* root = loaded.document.GetRoot();
    // The action is passed as a reference, as a file would hold it; the wrapper finds the
    // dictionary behind it. Ref makes a new object, which the unique_ptr frees.
    std::unique_ptr<PDFObject> start(Ref(20));
    auto tree = PDFActionTree::Load(root, CPDF_Dictionary(start.get(), ECE_BadAction, "Wrong Action"));
    std::vector<int> kinds;
    // The loaded actions are siblings under the tree's root, not nested, so following next visits
    // the whole chain. GoToE comes before Hide because object 21's own /Next is followed before
    // the second entry of object 20's array.
    for (auto* node = tree->GetTree().GetRoot().firstChild; node; node = node->next)
        kinds.push_back(node->value->GetKind());
    EXPECT_EQ(kinds, (std::vector<int>{PDFAction::GoTo, PDFAction::Launch, PDFAction::GoToE, PDFAction::Hide}));
    auto* launch = static_cast<PDFActionLaunch*>(tree->GetTree().GetRoot().firstChild->next->value.get());
    EXPECT_EQ(launch->winFile, "notepad.exe");
    EXPECT_EQ(launch->winParameters, "readme.txt");
    // The fixture gives no operation, so "open" is the default the model fills in. The saved /Win
    // below does not contain it, so a default does not leak into the file.
    EXPECT_EQ(launch->winOperation, "open");

    std::unique_ptr<PDFObject> first = tree->Save();
    // Follow the written chain: linear, each entry kept.
    std::vector<std::string> written;
    // Walks the saved chain by /Next alone. The pointers are borrowed from first or from the file,
    // so first has to stay alive until the loop ends.
    for (PDFObject* at = first.get(); at;) {
        auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(at, &loaded.document.GetFile()));
        ASSERT_TRUE(dictionary);
        // /Next is taken off a copy, because removing it from the stored dictionary would cut the
        // chain being walked. Remove hands the entry over, hence the unique_ptr that frees it.
        std::unique_ptr<PDFObjectDictionary> copy(dictionary->Clone());
        at = dictionary->Get("Next");
        // A saved /Next is missing or a single reference. An array here would mean that the branch
        // of object 20 had been written back as a branch instead of as one line.
        ASSERT_TRUE(!at || at->Is(EPOT_Reference));
        std::unique_ptr<PDFObject> next(copy->Remove("Next"));
        written.push_back(Text(copy.get()));
    }
    // ASSERT because the four indexes below would run past the end of a shorter vector.
    ASSERT_EQ(written.size(), 4u);
    // /Type/Action is added on saving although the source had none, and the branching /Next is
    // gone from this comparison since the loop removed it.
    EXPECT_EQ(written[0], "<</D[4 0 R/XYZ 0 792 null]/S/GoTo/Type/Action>>");
    EXPECT_EQ(written[1], "<</S/Launch/Type/Action/Win<</F(notepad.exe)/P(readme.txt)>>>>");
    EXPECT_EQ(written[2], "<</D[0/Fit]/S/GoToE/T<</N(embedded.pdf)/R/C>>/Type/Action>>");
    // /H false has to be written out: the PDF standard makes true the default, so leaving it off
    // would turn "show" into "hide".
    EXPECT_EQ(written[3], "<</H false/S/Hide/T(Total)/Type/Action>>");
}

// Malformed actions become a fallback kind where they can and raise an error where they cannot,
// and /Next loops end in a repeat node. The extra objects 70 to 75 are added to the common fixture
// so that its /Dests can still be searched.
TEST(Actions, FactoryFallbacksAndLoops)
{
    PdfTestWriter w = Fixture();
    w.Object(70, "<</S/Named>>");                // no N: a GoTo with an empty destination
    w.Object(71, "<</S/GoTo/D/nowhere>>");       // no such destination: kind 0
    w.Object(72, "<</S/Thread/D 1>>");           // a stub kind
    w.Object(73, "<</S/Foo/X 1>>");              // unknown: kind 0
    // The array holds one usable entry, 73, and the bare number 5. Since 73 loads without trouble
    // by itself, the error expected below comes from the 5.
    w.Object(74, "<</S/Named/N/NextPage/Next[73 0 R 5]>>");
    w.Object(75, "<</S/URI/Next<</S/URI/Next 75 0 R>>>>"); // loops through a direct dictionary
    Loaded loaded(w, "fallbacks.pdf");
    CPDF_Root* root = loaded.document.GetRoot();
    auto load = [&](uint32_t number) {
        std::unique_ptr<PDFObject> start(Ref(number));
        return PDFActionTree::Load(root, CPDF_Dictionary(start.get(), ECE_BadAction, "Wrong Action"));
    };
    // The tree is a temporary that lives until the end of the full expression. Returning the kind
    // as a number is fine; returning the action pointer would leave it dangling.
    auto kindOf = [&](uint32_t number) { return load(number)->GetTree().GetRoot().firstChild->value->GetKind(); };
    EXPECT_EQ(kindOf(70), PDFAction::GoTo);
    // [-1] is how an empty destination is written, the same text that a string in the page's place
    // gives in the destination test.
    EXPECT_EQ(Text(load(70)->GetTree().GetRoot().firstChild->value->BuildDictionary(nullptr).get()),
        "<</D[-1]/S/GoTo/Type/Action>>");
    // /Dests holds just the name "named", so the lookup of "nowhere" fails and the action falls
    // back to None instead of raising.
    EXPECT_EQ(kindOf(71), PDFAction::None);
    EXPECT_EQ(kindOf(72), PDFAction::Thread);
    // A stub kind has no fields of its own for /D, yet the entry must survive a save unchanged.
    EXPECT_EQ(Text(load(72)->GetTree().GetRoot().firstChild->value->BuildDictionary(nullptr).get()),
        "<</D 1/S/Thread/Type/Action>>");
    EXPECT_EQ(kindOf(73), PDFAction::None);
    EXPECT_TRUE(RaisesCore<CDocument_Exception>([&] { load(74); }, ECE_BadAction));
    // /Next chains that come back load each action once: the branch stops
    // at the action already loaded with a repeat node (-1 here), the file
    // records it, and a save writes each action once.
    const auto kinds = [&](uint32_t number) {
        std::vector<int32_t> found;
        const auto tree = load(number);
        for (const auto* node = tree->GetTree().GetRoot().firstChild; node != nullptr; node = node->next) {
            // -1 stands for a repeat node, which is tested before the kind so that the end of a
            // loop cannot be mistaken for a further action of that kind.
            found.push_back(node->value->IsRepeat() ? -1 : node->value->GetKind());
        }
        return found;
    };
    // From 60 the chain runs Named, then URI at 61, then back to 60, which becomes the repeat
    // node.
    EXPECT_EQ(kinds(60), (std::vector<int32_t>{PDFAction::Named, PDFAction::URI, -1}));
    // The inner URI is a direct dictionary with no object number, so the loop can be seen only
    // when its /Next returns to object 75.
    EXPECT_EQ(kinds(75), (std::vector<int32_t>{PDFAction::URI, PDFAction::URI, -1}));
    size_t loops = 0;
    for (const PDFDiagnostic& diagnostic : loaded.document.GetFile().GetDiagnostics().Get()) {
        loops += diagnostic.text.find("leads back into its chain") != std::string::npos ? 1 : 0;
    }
    // At least one and not an exact number, because the loops were loaded through separate calls
    // and the test does not fix how often the file records them.
    EXPECT_GE(loops, 1u);
}

// Both scripts are loaded, committed without an edit and read back from the name tree. The point
// is that a script which could not be read must not be overwritten with the empty text the model
// holds for it.
TEST(DocumentScripts, HexStringsAreScriptsAndASaveNeverEmptiesOne)
{
    Loaded loaded(Fixture(), "scripts.pdf");
    auto& scripts = loaded.document.GetScripts();
    ASSERT_EQ(scripts.size(), 2u);
    auto* init = scripts.at(u"init")->GetTree().GetRoot().firstChild->value.get();
    ASSERT_EQ(init->GetKind(), PDFAction::JavaScript);
    // Object 32 stores its script as a hex string, which has to give the same text as a literal
    // string would.
    EXPECT_EQ(static_cast<PDFActionJavaScript*>(init)->GetScript(), u"app.alert(1)");
    auto* broken = scripts.at(u"broken")->GetTree().GetRoot().firstChild->value.get();
    // The unknown filter makes the script read as empty. That emptiness is not an edit, which is
    // why the commit below must leave its /JS alone.
    EXPECT_EQ(static_cast<PDFActionJavaScript*>(broken)->GetScript(), u"");

    // Writes the navigation model back into the object store without saving a file; the checks
    // below look at the resulting objects.
    loaded.document.CommitNavigationObjects();
    const NameTree& tree = loaded.document.GetRoot()->GetNamesDictionary().GetScripts();
    auto* written = PDFObjectCast<PDFObjectDictionary>(ResolveObject(tree.Find(u"broken").get(), &loaded.document.GetFile()));
    ASSERT_TRUE(written);
    EXPECT_EQ(Text(written->Get("JS")), "37 0 R"); // the unreadable script's stream is kept
    written = PDFObjectCast<PDFObjectDictionary>(ResolveObject(tree.Find(u"init").get(), &loaded.document.GetFile()));
    // The hex string is written back as a literal one, with the parentheses of the script escaped.
    EXPECT_EQ(Text(written->Get("JS")), "(app.alert\\(1\\))");
}

// Reads the attributes of the fixture's items, with a different kind of target for each: an
// explicit array, a string, a name and an action.
TEST(Outline, LoadsItemsAndReadsTheirAttributes)
{
    Loaded loaded(Fixture(), "outline.pdf");
    PDFOutlineHierarchy* outline = loaded.document.GetOutlines();
    ASSERT_TRUE(outline);
    OutlineNode* one = outline->GetRoot().firstChild;
    ASSERT_TRUE(one && one->next && one->next->next);
    OutlineNode* two = one->next;
    OutlineNode* three = two->next;
    EXPECT_EQ(outline->GetTitle(two), u"Two Tab");
    EXPECT_EQ(outline->GetCount(two), -1);
    // The root has a /Count too and can be passed like an item; for it the number is the visible
    // items of the whole outline.
    EXPECT_EQ(outline->GetCount(&outline->GetRoot()), 3);
    // /C[1 0 0] is pure red. The result is packed as alpha, red, green, blue, with the alpha full:
    // FF, FF, 00, 00.
    EXPECT_EQ(outline->GetColor(one), 0xFFFF0000u);
    EXPECT_EQ(DestinationText(outline->GetDestination(one)), "[3 0 R/Fit]");
    EXPECT_EQ(DestinationText(outline->GetDestination(two)), "[4 0 R/Fit]");     // name tree
    EXPECT_EQ(DestinationText(outline->GetDestination(three)), "[3 0 R/FitH 500]"); // /Dests
    EXPECT_EQ(outline->GetAction(two->firstChild)->GetTree().GetRoot().firstChild->value->GetKind(), PDFAction::GoTo);
    EXPECT_EQ(outline->GetParent(two->firstChild), two);
    // The parent of a top-level item is null, not the root node. This matches AddItem and
    // MoveItem, where a null parent means the top level.
    EXPECT_EQ(outline->GetParent(two), nullptr);
}

// An item whose destination cannot be read has none, and the file's
// diagnostics say so once, however often it is asked for.
TEST(Outline, AnUnreadableDestinationIsSkippedAndRecorded)
{
    PdfTestWriter w;
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R>>");
    w.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    w.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    w.Object(10, "<</Type/Outlines/First 11 0 R/Last 12 0 R/Count 2>>");
    // /Sideways is a name, so it passes the check for the type's kind and fails as an unknown
    // destination type. The neighbour Good shows that one damaged item does not affect the next.
    w.Object(11, "<</Title(Bad)/Parent 10 0 R/Next 12 0 R/Dest[3 0 R/Sideways]>>");
    w.Object(12, "<</Title(Good)/Parent 10 0 R/Prev 11 0 R/Dest[3 0 R/Fit]>>");
    Loaded loaded(w, "outline_bad_destination.pdf");
    PDFOutlineHierarchy* outline = loaded.document.GetOutlines();
    ASSERT_TRUE(outline);
    OutlineNode* bad = outline->GetRoot().firstChild;
    ASSERT_TRUE(bad && bad->next);
    EXPECT_EQ(outline->GetDestination(bad), nullptr);
    // Asked a second time on purpose: the answer must stay null, and the count below would be 2 if
    // the failure were recorded at each call.
    EXPECT_EQ(outline->GetDestination(bad), nullptr);
    EXPECT_EQ(DestinationText(outline->GetDestination(bad->next)), "[3 0 R/Fit]");
    std::vector<std::string> lines;
    for (const PDFDiagnostic& diagnostic : loaded.document.GetFile().GetDiagnostics().Get())
        lines.push_back(FormatDiagnostic(diagnostic));
    // The text in parentheses is the message of the destination error, carried into the
    // diagnostic, and FormatDiagnostic adds the "damaged:" in front.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                  "damaged: an outline item's destination cannot be read (Wrong Destination Type); the item has none"),
        1)
        << ::testing::PrintToString(lines);
}

// Each case replaces items 11 and 12 of a small outline with links that contradict each other.
// Without these checks a walk along /First or /Next might not end.
TEST(Outline, LoopsAndBrokenLinksFailWithCode38)
{
    struct Case {
        const char* item11;
        const char* item12;
        const char* message;
    };
    const Case cases[] = {
        // A child whose /First leads back to its own parent.
        {"<</Title(A)/Next 12 0 R/First 11 0 R/Last 11 0 R>>", "<</Title(B)/Prev 11 0 R>>",
            "Outline items loop back to an earlier item"},
        {"<</Title(A)/Next 12 0 R>>", "<</Title(B)/Prev 11 0 R/Next 11 0 R>>",
            "Outline /First key dictionary has invalid /Prev key"},
        {"<</Title(A)/Prev 12 0 R/Next 12 0 R>>", "<</Title(B)/Prev 11 0 R>>",
            "Outline /First key dictionary has invalid /Prev key"},
    };
    // In the last case object 11 is the root's /First and yet has a /Prev. A first item can have
    // nothing before it, so the links are refused even though 11 and 12 agree with each other.
    for (const Case& c : cases) {
        PdfTestWriter w = PdfTestWriter::Flat(1);
        w.Object(10, "<</Type/Outlines/First 11 0 R/Last 12 0 R>>");
        w.Object(11, c.item11);
        w.Object(12, c.item12);
        Loaded loaded(w, "loop.pdf");
        // The hierarchy is built directly because GetOutlines does not let such an error out: it
        // gives null and records a diagnostic, so the code and message could not be checked here.
        EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>(
            [&] {
                PDFOutlineHierarchy(&loaded.document.GetFile(), loaded.document.GetRoot(), PDFObjectReference(10, 0));
            },
            ECE_BadOutline, c.message))
            << c.item11;
    }
    PdfTestWriter w = PdfTestWriter::Flat(1);
    // A /Last that is null counts as missing. One end without the other is an error, unlike an
    // outline with neither, which is simply empty.
    w.Object(10, "<</Type/Outlines/First 11 0 R/Last null>>");
    Loaded loaded(w, "firstonly.pdf");
    EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>(
        [&] { PDFOutlineHierarchy(&loaded.document.GetFile(), loaded.document.GetRoot(), PDFObjectReference(10, 0)); },
        ECE_BadOutline, "First without Last"));
}

// Adds, removes and moves items and after each undo compares the full text of the outline objects.
// Comparing titles alone would miss a wrong /Prev, /Next, /Parent or /Count.
TEST(Outline, EditsAreUndoable)
{
    Loaded loaded(Fixture(), "edits.pdf");
    PDFOutlineHierarchy* outline = loaded.document.GetOutlines();
    ASSERT_TRUE(outline);
    // Covers the root and the four items of the fixture. An added item is not in the list, but its
    // neighbours are, and their links would give away an incomplete undo.
    auto snapshot = [&] {
        std::string all;
        for (uint32_t n : {10u, 11u, 12u, 13u, 14u})
            all += loaded.At(n) + "\n";
        return all;
    };
    auto titles = [&] {
        std::string all;
        // A std::function and not auto, since the lambda has to name itself to recurse. The output
        // is depth, title and a space, such as "1Child ".
        std::function<void(OutlineNode&, int)> walk = [&](OutlineNode& parent, int depth) {
            for (OutlineNode* node = parent.firstChild; node; node = node->next) {
                all += std::to_string(depth) + Core::WStringToUtf8(outline->GetTitle(node)) + " ";
                walk(*node, depth + 1);
            }
        };
        walk(outline->GetRoot(), 0);
        return all;
    };
    const std::string before = snapshot();
    OutlineNode* one = outline->GetRoot().firstChild;
    OutlineNode* two = one->next;
    OutlineNode* three = two->next;

    // A new first child of an open item raises the open ancestors' counts.
    auto add = outline->AddItem(one, nullptr);
    // AddItem only prepares the edit; nothing changes until Redo runs it for the first time. The
    // other edit methods that return an action work the same way.
    add->Redo();
    // The new item has no title yet, so it shows up as the bare depth "1 " after One.
    EXPECT_EQ(titles(), "0One 1 0Two Tab 1Child 0Three ");
    // One had no /Count before. Gaining a child gives it 1, a positive number, so it is open and
    // its child is visible.
    EXPECT_EQ(outline->GetCount(one), 1);
    EXPECT_EQ(outline->GetCount(&outline->GetRoot()), 4); // the new item is visible: the root counts it
    add->Undo();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(titles(), "0One 0Two Tab 1Child 0Three ");

    // Removing the closed item takes one visible line from the root.
    auto remove = outline->RemoveItem(two);
    remove->Redo();
    EXPECT_EQ(titles(), "0One 0Three ");
    // Checks the link itself: One must now lead to Three, object 13, past the removed Two.
    EXPECT_EQ(loaded.At(11).find("/Next 13 0 R") != std::string::npos, true);
    // Three minus one. Child disappears as well, but it was hidden inside the closed Two and so
    // was not part of the root's number.
    EXPECT_EQ(outline->GetCount(&outline->GetRoot()), 2);
    remove->Undo();
    EXPECT_EQ(snapshot(), before);

    // Child moves to the top level after One; Two is left without children.
    auto move = outline->MoveItem(nullptr, one, two->firstChild);
    // The arguments are the new parent, the sibling to follow and the item to move. A null parent
    // is the top level, and a null sibling means the first place.
    move->Redo();
    EXPECT_EQ(titles(), "0One 0Child 0Two Tab 0Three ");
    // Child was hidden and is now visible, so the root goes from 3 to 4 although the number of
    // items has not changed.
    EXPECT_EQ(loaded.At(10).find("/Count 4") != std::string::npos, true);
    move->Undo();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(titles(), "0One 0Two Tab 1Child 0Three ");

    // Moving an item to its own place changes nothing; moves into itself are refused.
    auto stay = outline->MoveItem(nullptr, one, two);
    // Moving an item to where it already is gives a usable action, not null, so a caller can run
    // and undo it like any other. Null is kept for the impossible moves below: under itself, or
    // after itself.
    stay->Redo();
    EXPECT_EQ(snapshot(), before);
    stay->Undo();
    EXPECT_EQ(outline->MoveItem(two, nullptr, two), nullptr);
    EXPECT_EQ(outline->MoveItem(nullptr, three, three), nullptr);

    // Expand and collapse change the ancestors at once.
    outline->Expand(two);
    // Expanding turns -1 into 1, and the root goes from 3 to 4 as Child becomes visible. Expand
    // and Collapse act directly and return no action to run or undo.
    EXPECT_EQ(outline->GetCount(two), 1);
    EXPECT_EQ(outline->GetCount(&outline->GetRoot()), 4);
    outline->Collapse(two);
    // Collapse has to restore the exact text, so the sign flip and the ancestors' counts are true
    // opposites of what Expand did.
    EXPECT_EQ(snapshot(), before);
}

namespace {

// The items a reader shows with every open item expanded, counted from the
// tree and each item's own /Count.
int32_t VisibleItems(PDFOutlineHierarchy& outline, OutlineNode& parent)
{
    // Deliberately leaves the root's /Count unread, so that the two numbers can be checked against
    // each other. In the small fixture One, Two and Three give 3; Two has Count -1, so the walk
    // does not enter it.
    int32_t visible = 0;
    for (OutlineNode* node = parent.firstChild; node; node = node->next)
        visible += 1 + (outline.GetCount(node) > 0 ? VisibleItems(outline, *node) : 0);
    return visible;
}

// Same format as the lambda in the undo test, here for whole documents: depth, title, space, with
// children directly after their parent. Closed items are walked too, so the text shows the full
// tree.
std::string Titles(PDFOutlineHierarchy& outline, OutlineNode& parent, int depth = 0)
{
    std::string all;
    for (OutlineNode* node = parent.firstChild; node; node = node->next)
        all += std::to_string(depth) + Core::WStringToUtf8(outline.GetTitle(node)) + " " +
               Titles(outline, *node, depth + 1);
    return all;
}

// Twenty visible items: A1 .. A8, A3 open with B1 .. B6, B2 open with C1 ..
// C6, A6 closed with D1 and D2. The root's /Count is given or left out.
PdfTestWriter TwentyVisible(bool rootCount)
{
    PdfTestWriter w = PdfTestWriter::Flat(1);
    struct Item {
        int number;
        std::string title;
        int parent;
        int count; // 0: no /Count
    };
    // The items are listed first and turned into objects at the end, because an item's links need
    // its siblings and children to be known.
    std::vector<Item> items;
    // Object numbers run on from first, so the groups become A 11 to 18, B 31 to 36, C 41 to 46
    // and D 51 and 52. The parents 13, 32 and 16 are therefore A3, B2 and A6.
    auto add = [&](int first, const char* prefix, int n, int parent) {
        for (int i = 0; i < n; ++i)
            items.push_back({first + i, prefix + std::to_string(i + 1), parent, 0});
    };
    add(11, "A", 8, 10);
    add(31, "B", 6, 13);
    add(41, "C", 6, 32);
    add(51, "D", 2, 16);
    // Returns a reference into the vector, valid because no item is added afterwards. A wrong
    // number throws at once instead of leaving a /Count unset.
    auto at = [&](int number) -> Item& {
        for (Item& item : items)
            if (item.number == number)
                return item;
        throw std::logic_error("no item");
    };
    at(13).count = 12; // B1 .. B6 and C1 .. C6
    at(32).count = 6;
    // Negative, so closed: D1 and D2 exist but are hidden. That leaves 8 A items, 6 B items and 6
    // C items, twenty in all.
    at(16).count = -2;
    // Items are grouped in the order they were added, and that order becomes the sibling order for
    // /First, /Last, /Prev and /Next.
    std::map<int, std::vector<int>> children;
    for (const Item& item : items)
        children[item.parent].push_back(item.number);
    auto links = [&](int number) {
        std::string text;
        // count is asked first because indexing the map would create an empty list for a childless
        // item, and front on that has no element to return.
        if (children.count(number))
            text += "/First " + std::to_string(children[number].front()) + " 0 R/Last " +
                    std::to_string(children[number].back()) + " 0 R";
        return text;
    };
    // Object 1 is given again over the catalog that Flat made, so that it names the outline.
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R>>");
    w.Object(10, "<</Type/Outlines" + links(10) + (rootCount ? "/Count 20" : "") + ">>");
    for (const Item& item : items) {
        const std::vector<int>& siblings = children[item.parent];
        const size_t i = std::find(siblings.begin(), siblings.end(), item.number) - siblings.begin();
        std::string body = "<</Title(" + item.title + ")/Parent " + std::to_string(item.parent) + " 0 R" + links(item.number);
        // The first sibling gets no /Prev and the last no /Next. A stray one on the first item
        // would make the reader refuse the outline, as the broken-link test shows.
        if (i > 0)
            body += "/Prev " + std::to_string(siblings[i - 1]) + " 0 R";
        if (i + 1 < siblings.size())
            body += "/Next " + std::to_string(siblings[i + 1]) + " 0 R";
        if (item.count != 0)
            body += "/Count " + std::to_string(item.count);
        w.Object(item.number, body + ">>");
    }
    return w;
}

// Depth first, and the first match wins. Check titles with care: a title that is not there gives
// null, which AddItem and MoveItem take as "top level" or "first place" instead of an error.
OutlineNode* Find(PDFOutlineHierarchy& outline, OutlineNode& parent, const std::u16string& title)
{
    for (OutlineNode* node = parent.firstChild; node; node = node->next) {
        if (outline.GetTitle(node) == title)
            return node;
        if (OutlineNode* found = Find(outline, *node, title))
            return found;
    }
    return nullptr;
}

} // namespace

// The root's /Count is the number of visible items after every edit,
// whether the edit reaches the top level or not, and whether the file gave
// the root a /Count or not.
TEST(Outline, RootCountIsTheNumberOfVisibleItems)
{
    for (bool rootCount : {true, false}) {
        SCOPED_TRACE(rootCount ? "root /Count 20" : "no root /Count");
        Loaded loaded(TwentyVisible(rootCount), "twenty.pdf");
        PDFOutlineHierarchy* outline = loaded.document.GetOutlines();
        ASSERT_TRUE(outline);
        OutlineNode& root = outline->GetRoot();
        // Checks the fixture before the edits start; the numbers in the steps below mean nothing
        // unless the count begins at 20.
        ASSERT_EQ(VisibleItems(*outline, root), 20);
        auto find = [&](const char16_t* title) { return Find(*outline, root, title); };
        // The edit is a function and not a ready action, because its items must be looked up in
        // the tree as the earlier steps left it.
        struct Step {
            const char* what;
            std::function<std::unique_ptr<MultipleAction>()> edit;
            int32_t visible;
        };
        // Removing B2 takes away itself, C1 to C6 and the child added in the first step: 22 - 8 =
        // 14. Moving closed A6 loses one line at the top and gains one under B1, so 14 stays. D2
        // was hidden inside A6 and becomes visible at the top level, giving 15.
        const Step steps[] = {
            {"a new first child of C3's open parent", [&] { return outline->AddItem(find(u"B2"), nullptr); }, 21},
            {"a child of closed D1", [&] { return outline->AddItem(find(u"D1"), nullptr); }, 21},
            {"a top-level item", [&] { return outline->AddItem(nullptr, find(u"A8")); }, 22},
            {"open B2 removed with its children", [&] { return outline->RemoveItem(find(u"B2")); }, 14},
            {"closed A6 moved under open B1", [&] { return outline->MoveItem(find(u"B1"), nullptr, find(u"A6")); }, 14},
            {"hidden D2 moved to the top level", [&] { return outline->MoveItem(nullptr, find(u"A1"), find(u"D2")); },
                15},
        };
        std::vector<std::unique_ptr<MultipleAction>> done;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            std::unique_ptr<MultipleAction> edit = step.edit();
            ASSERT_TRUE(edit);
            edit->Redo();
            EXPECT_EQ(VisibleItems(*outline, root), step.visible);
            // Holds in the run without a root /Count as well, so the first edit has to supply the
            // number from the tree and not adjust a missing one.
            EXPECT_EQ(outline->GetCount(&root), step.visible);
            done.push_back(std::move(edit));
        }
        // Last edit first: each was made on the tree left by the one before it, so its neighbours
        // are in place again only in reverse order.
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            (*it)->Undo();
        EXPECT_EQ(VisibleItems(*outline, root), 20);
        // Where the file gave no /Count, undo has no earlier number to bring back, so just the
        // visible items are checked in that run.
        if (rootCount) {
            EXPECT_EQ(outline->GetCount(&root), 20);
        }
        // A6 is closed with D1 and D2, so opening it adds two lines, 20 + 2 = 22. This must work
        // from both starting files.
        outline->Expand(find(u"A6"));
        EXPECT_EQ(outline->GetCount(&root), 22);
        outline->Collapse(find(u"A6"));
        EXPECT_EQ(outline->GetCount(&root), 20);
        // What the file says after a save: twenty-one visible, /Count 21.
        auto add = outline->AddItem(find(u"B2"), nullptr);
        add->Redo();
        const std::filesystem::path saved = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "twenty_saved.pdf";
        ASSERT_EQ(loaded.document.Save(Utf8ToWString(saved.string()), false, nullptr, FileInfoSaveOptions{}),
            Document::SaveOk);
        // The saved file is opened as a new document, so the number comes from what was written
        // and not from the model still in memory.
        TestDocument reread;
        ASSERT_TRUE(reread.Open(saved.string()));
        ASSERT_TRUE(reread.GetOutlines());
        EXPECT_EQ(reread.GetOutlines()->GetCount(&reread.GetOutlines()->GetRoot()), 21);
        EXPECT_EQ(VisibleItems(*reread.GetOutlines(), reread.GetOutlines()->GetRoot()), 21);
    }
}

// Edits kept across saves: the save releases every loaded object, and the
// edits then undo and redo on the objects read again from the saved file,
// in full and in incremental saves. An edit that needs an item the save did
// not write (a full save drops removed items), or whose outline the save
// dropped (it had no items left), is refused and changes nothing.
TEST(Outline, EditsKeptAcrossASaveUndoAndRedo)
{
    // Both modes run the same steps and part ways where a full save has dropped an object that an
    // incremental one keeps.
    for (bool incremental : {false, true}) {
        SCOPED_TRACE(incremental ? "incremental" : "full");
        Loaded loaded(Fixture(), "kept.pdf");
        PDFOutlineHierarchy* outline = loaded.document.GetOutlines();
        ASSERT_TRUE(outline);
        OutlineNode& root = outline->GetRoot();
        const std::string original = Titles(*outline, root);
        ASSERT_EQ(original, "0One 0Two Tab 1Child 0Three ");
        // These node pointers are used again after the saves. That works because a save with items
        // left keeps the outline in place, even though the objects behind the nodes are read anew.
        OutlineNode* one = root.firstChild;
        OutlineNode* two = one->next;
        OutlineNode* three = two->next;
        std::vector<std::unique_ptr<MultipleAction>> edits;
        edits.push_back(outline->AddItem(nullptr, three));
        edits.back()->Redo();
        // This edit is run and let go, not put in the list, so the undo loop does not touch the
        // title. Redoing the add later has to bring back the item with "New" still on it.
        outline->SetTitle(three->next, u"New")->Redo();
        edits.push_back(outline->MoveItem(one, nullptr, three));
        edits.back()->Redo();
        const std::string edited = Titles(*outline, root);
        ASSERT_EQ(edited, "0One 1Three 0Two Tab 1Child 0New ");

        const std::filesystem::path first = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "kept_first.pdf";
        const std::filesystem::path second = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "kept_second.pdf";
        auto save = [&](const std::filesystem::path& path) {
            return loaded.document.Save(Utf8ToWString(path.string()), incremental, nullptr, FileInfoSaveOptions{});
        };
        // Gives the titles as a separate document sees them in the file. The text for a missing
        // outline keeps that case apart from an outline that is present but empty.
        auto reread = [&](const std::filesystem::path& path) {
            TestDocument document;
            EXPECT_TRUE(document.Open(path.string()));
            return document.GetOutlines() ? Titles(*document.GetOutlines(), document.GetOutlines()->GetRoot())
                                          : std::string("<no outline>");
        };
        ASSERT_EQ(save(first), Document::SaveOk);
        EXPECT_EQ(loaded.document.GetOutlines(), outline) << "the outline in place is kept";
        EXPECT_EQ(reread(first), edited);

        // These edits were made before the save and now run on objects read from the saved file,
        // which is the central case of this test.
        for (auto it = edits.rbegin(); it != edits.rend(); ++it)
            (*it)->Undo();
        EXPECT_EQ(Titles(*outline, root), original);
        EXPECT_EQ(outline->GetCount(&root), 3);
        ASSERT_EQ(save(second), Document::SaveOk);
        EXPECT_EQ(reread(second), original);

        // Undone, the new item was linked nowhere when the file was saved:
        // an update keeps it in the file before it, a full save drops it,
        // and then the add cannot be redone.
        std::string current = edited;
        // In the incremental run the edits are redone in their first order, since the move was
        // made on the tree that the add had left.
        if (incremental) {
            for (auto& edit : edits)
                edit->Redo();
        } else {
            // The first edit in the list is the add. Its item was unlinked at the second save, so
            // a full save did not write it and there is nothing to link again.
            EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>([&] { edits.front()->Redo(); }, ECE_BadOutline,
                "The outline item this edit changes is gone"));
            current = original;
        }
        // Checked in both runs: after the refused redo the tree must still be the original, with
        // no half-made change.
        EXPECT_EQ(Titles(*outline, root), current);
        ASSERT_EQ(save(first), Document::SaveOk);
        EXPECT_EQ(reread(first), current);

        // The same for a removal kept across the save.
        auto removal = outline->RemoveItem(two);
        removal->Redo();
        const std::string removed = Titles(*outline, root);
        ASSERT_EQ(save(second), Document::SaveOk);
        // Taken after the save, so it is the text of the objects as reloaded. The refused undo
        // below must leave the root and the two remaining items exactly like this; Two and Child
        // are left out because they are gone.
        const std::string before = loaded.At(10) + loaded.At(11) + loaded.At(13);
        if (incremental) {
            removal->Undo();
            EXPECT_EQ(Titles(*outline, root), current);
            ASSERT_EQ(save(first), Document::SaveOk);
            EXPECT_EQ(reread(first), current);
        } else {
            EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>([&] { removal->Undo(); }, ECE_BadOutline,
                "The outline item this edit changes is gone"));
            EXPECT_EQ(Titles(*outline, root), removed);
            EXPECT_EQ(loaded.At(10) + loaded.At(11) + loaded.At(13), before);
        }

        // Every item removed: the save drops the outline and builds an empty
        // one; the removals kept from before are refused.
        std::vector<std::unique_ptr<MultipleAction>> removals;
        // Each removal has to be run at once, since preparing it does not change the tree and the
        // loop would not come to an end.
        while (root.firstChild) {
            removals.push_back(outline->RemoveItem(root.firstChild));
            removals.back()->Redo();
        }
        ASSERT_EQ(save(second), Document::SaveOk);
        // The save dropped the old outline, so outline and root must not be used from here on; the
        // checks ask the document for its current one each time.
        ASSERT_NE(loaded.document.GetOutlines(), nullptr);
        EXPECT_EQ(Titles(*loaded.document.GetOutlines(), loaded.document.GetOutlines()->GetRoot()), "");
        for (auto it = removals.rbegin(); it != removals.rend(); ++it)
            EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>([&] { (*it)->Undo(); }, ECE_BadOutline,
                "The outline this edit belongs to is gone"));
        // The very first edit belongs to the dropped outline as well and is refused the same way,
        // not applied to the new empty one.
        EXPECT_TRUE(RaisesCore<COutline_Hierarchy_Exception>([&] { edits.front()->Undo(); }, ECE_BadOutline));
        EXPECT_EQ(Titles(*loaded.document.GetOutlines(), loaded.document.GetOutlines()->GetRoot()), "");
    }
}

// Reads attachments through the manager: one embedded and encoded twice, one that merely names an
// outside file, and one that does not exist.
TEST(Attachments, ListExtractThroughTheFilterChainAndRefuseOutsideFiles)
{
    Loaded loaded(Fixture(), "attachments.pdf");
    auto manager = loaded.document.GetEmbeddedFileManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->GetNames(), (std::vector<std::u16string>{u"a.txt", u"ext.txt"}));
    EXPECT_EQ(manager->Get(u"a.txt")->GetSize(loaded.document.GetFilePath()), 11);
    const std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "navigation_files";
    std::filesystem::create_directories(dir);
    const std::filesystem::path target = dir / "a.out";
    manager->Extract(u"a.txt", Utf8ToWString(target.string()));
    std::ifstream in(target, std::ios::binary);
    // The extracted bytes must be the fully decoded content. With one filter applied instead of
    // two, the file would hold hex digits.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "hello world");
    // ext.txt only names a file beside the document: nothing is copied.
    std::ofstream(dir / "outside.txt") << "not embedded";
    EXPECT_TRUE(RaisesCore([&] { manager->Extract(u"ext.txt", Utf8ToWString((dir / "ext.out").string())); },
        ECE_OperationNotPossible));
    // A refused extraction must not leave an empty target behind; the check comes after the error,
    // when a file opened too early would already exist.
    EXPECT_FALSE(std::filesystem::exists(dir / "ext.out"));
    EXPECT_TRUE(RaisesCore([&] { manager->Extract(u"none", Utf8ToWString((dir / "none.out").string())); },
        ECE_OperationNotPossible));
}

// A file whose name is not UTF-8 (Latin-1 here) is found by its bytes and
// named as text: its byte 0xE9 reads as Windows-1252, not as the escape the
// path carries it in.
TEST(Attachments, FileNamedInLatin1IsReadAndNamedAsText)
{
    const std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "navigation_files";
    std::filesystem::create_directories(dir);
    // A path made from a raw byte, not from text: 0xE9 alone is not valid UTF-8. The dot after it
    // also ends the hex escape, which would otherwise swallow further hex digits.
    const std::filesystem::path source = dir / "note\xE9.txt";
    // The stream is a temporary, closed at the end of this statement, so the five bytes are on
    // disk before the file is read.
    std::ofstream(source, std::ios::binary) << "latin";
    auto attached = EmbeddedFileManager::CreateFromFile(charsetkit::WidePath(source));
    EXPECT_EQ(attached->GetFileName(), u"note\u00e9.txt");
    ASSERT_TRUE(attached->GetEmbeddedFile());
    EXPECT_EQ(attached->GetEmbeddedFile()->size, 5);
    std::filesystem::remove(source);
}

// Attaches a file from disk, commits, and follows the written objects from the name tree through
// the file specification to the embedded stream.
TEST(Attachments, AddedFileIsWrittenAsAStreamWithUtcDates)
{
    Loaded loaded(Fixture(), "attach.pdf");
    const std::filesystem::path dir = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "navigation_files";
    std::filesystem::create_directories(dir);
    const std::filesystem::path source = dir / "report.txt";
    std::ofstream(source, std::ios::binary) << "report body";
    auto attached = EmbeddedFileManager::CreateFromFile(Utf8ToWString(source.string()));
    auto embedded = attached->GetEmbeddedFile();
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->size, 11);
    // File times are UTC calendar fields, so they carry Z.
    EXPECT_EQ(embedded->GetModDate().ToString().back(), 'Z');
    auto manager = loaded.document.GetEmbeddedFileManager();
    // Set changes the manager's list; the name tree in the catalog gets the entry when the commit
    // runs.
    manager->Set(u"report.txt", attached);
    loaded.document.CommitNavigationObjects();
    auto stored = loaded.document.GetRoot()->GetNamesDictionary().GetEmbeddedFiles().Find(u"report.txt");
    ASSERT_TRUE(stored);
    auto* written = PDFObjectCast<PDFObjectDictionary>(ResolveObject(stored.get(), &loaded.document.GetFile()));
    ASSERT_TRUE(written);
    // A Filespec dictionary that embeds its file says what it is (readers warn otherwise).
    EXPECT_EQ(Text(written->Get("Type")), "/Filespec");
    // Named by the file's own name: the folders it came from stay private.
    EXPECT_EQ(Text(written->Get("F")), "(report.txt)");
    EXPECT_EQ(Text(written->Get("UF")), "(report.txt)");
    // Cleared once the content is in the document, so the local path is not kept with the
    // attachment either.
    EXPECT_TRUE(embedded->GetSourcePath().empty());
    auto* stream = PDFObjectCast<PDFObjectStream>(
        ResolveObject(PDFObjectCast<PDFObjectDictionary>(written->Get("EF"))->Get("F"), &loaded.document.GetFile()));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetDecodedData(&loaded.document.GetFile()), "report body");
    // /Size holds the decoded length, 11 for "report body", the same number the specification
    // reported before it was written.
    EXPECT_EQ(Text(PDFObjectCast<PDFObjectDictionary>(stream->GetEntry("Params"))->Get("Size")), "11");
    // The existing attachment is referenced again, not copied.
    auto a = loaded.document.GetRoot()->GetNamesDictionary().GetEmbeddedFiles().Find(u"a.txt");
    auto* aSpec = PDFObjectCast<PDFObjectDictionary>(ResolveObject(a.get(), &loaded.document.GetFile()));
    // Still points at object 34. A copy would have a new number, and decoding and writing the old
    // stream again would lose its original form.
    EXPECT_EQ(Text(aSpec->Get("EF")), "<</F 34 0 R>>");
}

// A file name is kept in the PDF form with slashes and turned back into the Windows form on
// request; drive, relative and network paths take different routes.
TEST(FileSpecification, NamesInBothForms)
{
    // The drive becomes the first folder: C:\Temp turns into /C/Temp, and GetFileName reverses it.
    PDFFileSpecification spec(0, u"C:\\Temp\\a b.txt");
    EXPECT_EQ(spec.unicodeFileName, u"/C/Temp/a b.txt");
    EXPECT_EQ(spec.fileName, "/C/Temp/a b.txt");
    EXPECT_EQ(spec.GetFileName(), u"C:\\Temp\\a b.txt");
    PDFFileSpecification relative(0, u"dir\\file.pdf");
    EXPECT_EQ(relative.unicodeFileName, u"dir/file.pdf");
    // The document's own name is dropped and the relative path joined to its folder, so
    // C:\docs\main.pdf and dir/file.pdf give C:\docs\dir\file.pdf.
    EXPECT_EQ(relative.GetAbsolutePath(u"C:\\docs\\main.pdf"), u"C:\\docs\\dir\\file.pdf");
    PDFFileSpecification network(0, u"\\\\server\\share\\f.pdf");
    // A network path keeps its backslashes in the stored form; changing them as for a local path
    // would lose the leading pair that marks it.
    EXPECT_EQ(network.unicodeFileName, u"\\\\server\\share\\f.pdf");
    EXPECT_TRUE(network.IsNetworkPath());
    CosTestFile file;
    PDFFileSpecification mail;
    // A specification may be a bare string instead of a dictionary. This one gets kind 1, the same
    // kind that /FS/URL gives in the next test.
    std::unique_ptr<PDFObject> at(Str("someone@example.org"));
    mail.Load(at.get(), &file);
    EXPECT_EQ(mail.kind, 1);
}

// Fills a specification with a value in each field that the test looks at, so that a field which
// InitEmpty forgets to reset shows up.
TEST(FileSpecification, InitEmptyGivesTheStateOfANewSpecification)
{
    CosTestFile file;
    // An empty stream is enough here: the test asks whether there is an embedded file, not what it
    // contains. /CI refers to object 8, which is not put in the file, as the mark depends on the
    // entry being present.
    file.Put(7, new PDFObjectStream);
    std::unique_ptr<PDFObject> dictionary(Dict({{"FS", Name("URL")}, {"F", Str("http://example.org/a.pdf")},
        {"UF", Str("a.pdf")}, {"Desc", Str("About")}, {"CI", Ref(8)}, {"EF", Dict({{"F", Ref(7)}})}}));
    PDFFileSpecification spec;
    EXPECT_FALSE(spec.hasCollectionItem);
    spec.Load(dictionary.get(), &file);
    EXPECT_EQ(spec.kind, 1);
    EXPECT_EQ(spec.fileName, "http://example.org/a.pdf");
    EXPECT_EQ(spec.unicodeFileName, u"a.pdf");
    EXPECT_EQ(spec.description, u"About");
    EXPECT_TRUE(spec.hasCollectionItem);
    EXPECT_TRUE(spec.GetEmbeddedFile());

    PDFFileSpecification& same = spec.InitEmpty();
    // The return value is the object itself and not a new one, so calls can be chained on it.
    EXPECT_EQ(&same, &spec);
    EXPECT_EQ(spec.kind, 0);
    EXPECT_TRUE(spec.fileName.empty());
    EXPECT_TRUE(spec.unicodeFileName.empty());
    EXPECT_TRUE(spec.description.empty());
    EXPECT_FALSE(spec.hasCollectionItem);
    EXPECT_FALSE(spec.GetEmbeddedFile());
    // Without CI the mark stays off.
    std::unique_ptr<PDFObject> plain(Dict({{"F", Str("b.pdf")}}));
    spec.Load(plain.get(), &file);
    EXPECT_FALSE(spec.hasCollectionItem);
}

// Covers both forms of a launch action and the lifetime of the shared file specification, which
// must end with the action when no one else holds it.
TEST(Actions, LaunchWithWinKeepsNoFileSpecificationAndReleasesItsShare)
{
    PdfTestWriter w = Fixture();
    w.Object(80, "<</S/Launch/F<</Type/Filespec/F(run.exe)>>>>");
    Loaded loaded(w, "launch.pdf");
    CPDF_Root* root = loaded.document.GetRoot();
    std::unique_ptr<PDFObject> withWin(Ref(21));
    const PDFActionLaunch win(root, CPDF_Dictionary(withWin.get(), ECE_BadAction, "Wrong Action"));
    // With /Win the target is kept in the win fields, and the specification stays null. Code that
    // reads a launch action has to check for null before using it.
    EXPECT_FALSE(win.GetFileSpecification());
    EXPECT_EQ(win.winFile, "notepad.exe");

    std::unique_ptr<PDFObject> withF(Ref(80));
    auto launch = std::make_unique<PDFActionLaunch>(root, CPDF_Dictionary(withF.get(), ECE_BadAction, "Wrong Action"));
    ASSERT_TRUE(launch->GetFileSpecification());
    EXPECT_EQ(launch->GetFileSpecification()->fileName, "run.exe");
    // A weak pointer does not keep the specification alive. If it has not expired after the action
    // is destroyed, something else still holds a share.
    std::weak_ptr<PDFFileSpecification> spec = launch->GetFileSpecification();
    launch.reset();
    EXPECT_TRUE(spec.expired());
}

// Checks the states as read, the radio-button rule, a membership with a visibility expression, and
// finally the objects that a commit writes.
TEST(OptionalContent, StatesRadioButtonsAndWriteBack)
{
    Loaded loaded(Fixture(), "oc.pdf");
    auto properties = loaded.document.GetOCProperties();
    ASSERT_TRUE(properties);
    auto config = properties->GetDefaultConfig();
    auto group = [&](uint32_t n) { return properties->FindOCG(std::make_shared<PDFObjectReference>(n, 0)); };
    ASSERT_TRUE(group(51) && group(52) && group(53));
    // G1 and G3 are in neither list of the configuration, and groups that are not listed start as
    // on. Just G2 is named in /OFF.
    EXPECT_TRUE(config->IsOn(group(51).get()));
    EXPECT_FALSE(config->IsOn(group(52).get()));
    EXPECT_TRUE(config->IsOn(group(53).get()));

    // Turning one member of a radio-button group on turns the others off.
    EXPECT_TRUE(config->SetState(group(52).get(), true));
    EXPECT_FALSE(config->IsOn(group(51).get()));
    EXPECT_TRUE(config->IsOn(group(52).get()));
    EXPECT_FALSE(config->IsOn(group(53).get()));

    OCMembership membership;
    std::unique_ptr<PDFObjectDictionary> ocmd(
        Dict({{"Type", Name("OCMD")}, {"OCGs", Arr({Ref(51), Ref(52)})}, {"VE", Arr({Name("Not"), Ref(51)})}}));
    // The dictionary has both /OCGs and /VE so that the test can tell which one decides.
    membership.DoLoad(ocmd.get(), &loaded.document.GetFile(), properties.get(), nullptr);
    EXPECT_TRUE(membership.IsVisible(config));
    // Turning G1 on turns G2 off. Its /OCGs list alone would now make the content visible, because
    // G1 is in it and on; the expression "Not G1" hides it, so /VE takes precedence.
    config->SetState(group(51).get(), true);
    EXPECT_FALSE(membership.IsVisible(config));
    // Without a configuration there are no states to judge by, and content counts as visible
    // instead of disappearing.
    EXPECT_TRUE(membership.IsVisible(nullptr));

    loaded.document.CommitNavigationObjects();
    CPDF_Dictionary* holder = loaded.document.GetRoot()->GetDictionaryEntry(CPDF_Root::OCProperties);
    // The properties must still be an indirect object that the catalog refers to after the commit,
    // not a copy placed in the catalog.
    ASSERT_TRUE(holder && holder->GetReference());
    PDFObjectDictionary* written = holder->Get_Dictionary(&loaded.document.GetFile());
    EXPECT_EQ(Text(written->Get("OCGs")), "[51 0 R 52 0 R 53 0 R]");
    auto* d = PDFObjectCast<PDFObjectDictionary>(ResolveObject(written->Get("D"), &loaded.document.GetFile()));
    ASSERT_TRUE(d);
    // The file had no /ON array and one entry in /OFF. After the changes each of the three groups
    // is listed by its state: G1 on, G2 and G3 off.
    EXPECT_EQ(Text(d->Get("ON")), "[51 0 R]");
    EXPECT_EQ(Text(d->Get("OFF")), "[52 0 R 53 0 R]");
    EXPECT_EQ(Text(d->Get("Order")), "[51 0 R[(Label)52 0 R]53 0 R]");
    // The group itself was not edited, so its entries, /Intent included, come back with the same
    // values.
    EXPECT_EQ(loaded.At(53), "<</Intent/View/Name(G3)/Type/OCG>>");
}

// Shows two levels of the same failure: the constructor raises for a missing /D, while opening a
// document copes with it and goes on without optional content.
TEST(OptionalContent, MissingDefaultConfigurationLeavesTheDocumentWithout)
{
    PdfTestWriter w = PdfTestWriter::Flat(1);
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[]>>>>");
    Loaded loaded(w, "nod.pdf");
    EXPECT_TRUE(loaded.document.IsLoaded());
    EXPECT_FALSE(loaded.document.GetOCProperties());
    CosTestFile file;
    std::unique_ptr<PDFObjectDictionary> noD(Dict({{"OCGs", Arr({})}}));
    EXPECT_TRUE(RaisesCore<CObjects_Exception>([&] { OCProperties(&file, noD.get()); }, ECE_CannotLoadObject,
        "OCProperties: D dictionary can't load"));
}

// An edited title has to reach the objects and the set of changed ones at the commit, or the next
// save would not write it.
TEST(Outline, CommitMarksEditedItemsForTheNextSave)
{
    Loaded loaded(Fixture(), "commit.pdf");
    PDFOutlineHierarchy* outline = loaded.document.GetOutlines();
    ASSERT_TRUE(outline);
    outline->SetTitle(outline->GetRoot().firstChild, u"Renamed")->Redo();
    loaded.document.CommitNavigationObjects();
    const auto& changed = loaded.document.GetFile().GetObjectStore()->GetChanged();
    // Just the title of item 11 was edited, yet the root and the other items are expected among
    // the changed objects too: the commit covers the outline as a whole.
    for (int32_t number : {10, 11, 12, 13, 14})
        EXPECT_TRUE(changed.count(number)) << number;
    EXPECT_NE(loaded.At(11).find("/Title(Renamed)"), std::string::npos);

    // An outline left without items is dropped with the catalog's /Outlines.
    PdfTestWriter w = PdfTestWriter::Flat(1);
    Loaded empty(w, "nooutline.pdf");
    // The file has no outline, but the open document offers an empty one that can be edited. The
    // commit removes it again, so a caller must not keep this pointer past that point.
    ASSERT_TRUE(empty.document.GetOutlines());
    ASSERT_TRUE(empty.document.GetRoot()->GetDictionaryEntry(CPDF_Root::Outlines));
    empty.document.CommitNavigationObjects();
    EXPECT_FALSE(empty.document.GetOutlines());
    EXPECT_FALSE(empty.document.GetRoot()->GetDictionaryEntry(CPDF_Root::Outlines));
}

// Looks up destinations by keys that differ only in bytes which are lost when read as text, then
// saves and checks that the keys come back byte for byte.
TEST(NameTrees, KeysAreMatchedAndWrittenByTheirBytes)
{
    // UTF-8 keys whose bytes read as PDFDocEncoding lose their identity as
    // text: 0xAD (in "Mart\xC3\xAD") and 0x9F read as U+0000 like 0x7F.
    const std::string marti = "Mart\xC3\xAD";
    const std::string name = "\xE5\x90\x8D\xE5\x89\x8D.txt";
    PdfTestWriter w;
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R/Names 30 0 R>>");
    w.Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>");
    w.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    w.Object(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    w.Object(10, "<</Type/Outlines/First 11 0 R/Last 12 0 R/Count 2>>");
    w.Object(11, "<</Title(Seven)/Parent 10 0 R/Next 12 0 R/Dest(a\x7F)>>");
    w.Object(12, "<</Title(Nine)/Parent 10 0 R/Prev 11 0 R/Dest(" + marti + ")>>");
    // The keys are out of byte order here, since "M" should come before "a". The lookup below has
    // to find the last one all the same.
    w.Object(30, "<</Dests<</Names[(a\x7F)[3 0 R/Fit](a\x9F)[4 0 R/Fit](" + marti + ")[4 0 R/FitH 7]]>>"
                 "/EmbeddedFiles<</Names[(" + name + ")33 0 R]>>>>");
    w.Object(33, "<</Type/Filespec/F(n.txt)/EF<</F 34 0 R>>>>");
    w.Object(34, "<</Type/EmbeddedFile/Length 2>>stream\nhi\nendstream");
    Loaded loaded(w, "keys.pdf");
    PDFOutlineHierarchy* outline = loaded.document.GetOutlines();
    ASSERT_TRUE(outline && outline->GetRoot().firstChild);
    // If keys were compared as text, (a\x7F) and (a\x9F) would be the same key, and this item
    // could land on page 4.
    EXPECT_EQ(DestinationText(outline->GetDestination(outline->GetRoot().firstChild)), "[3 0 R/Fit]");
    EXPECT_EQ(DestinationText(outline->GetDestination(outline->GetRoot().firstChild->next)), "[4 0 R/FitH 7]");

    const std::filesystem::path saved = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "navigation_files" / "keys.pdf";
    std::filesystem::create_directories(saved.parent_path());
    ASSERT_EQ(loaded.document.Save(Utf8ToWString(saved.string()), false, nullptr, {}), Document::SaveOk);
    TestDocument reread;
    ASSERT_TRUE(reread.Open(saved.string()));
    std::string keys;
    for (int tree : {NamesDictionary::Dests, NamesDictionary::EmbeddedFiles})
        for (const auto& [key, value] : reread.GetRoot()->GetNamesDictionary().GetTree(tree).GetMap())
            keys += key + "|";
    // The map gives byte order: "M" is 0x4D and "a" 0x61, then 0x7F before 0x9F. The embedded
    // file's key follows because its tree is read second.
    EXPECT_EQ(keys, marti + "|a\x7F|a\x9F|" + name + "|");
}

// Follows a layer from the content stream, through the page's /Properties, to the group and its
// state in the default configuration.
TEST(OptionalContent, MarkedContentNamedThroughPropertiesFollowsItsLayer)
{
    // Page 3 shows two groups through its /Properties: G1 (on) and G2 (off).
    PdfTestWriter w = Fixture();
    // The names /on and /off mean nothing by themselves; they are keys in the page's /Properties,
    // where they lead to groups 51 and 52.
    const std::string stream = "/OC /on BDC 0 0 1 1 re f EMC /OC /off BDC 0 0 1 1 re f EMC";
    w.Object(3,
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 70 0 R"
        "/Resources<</Properties<</on 51 0 R/off 52 0 R>>>>>>");
    w.Object(70, "<</Length " + std::to_string(stream.size()) + ">>stream\n" + stream + "\nendstream");
    Loaded loaded(w, "oc-content.pdf");
    auto config = loaded.document.GetOCProperties()->GetDefaultConfig();
    std::shared_ptr<Page> page = loaded.document.GetPage(0);
    ASSERT_TRUE(page);
    // The content has to be parsed before the lock below can give access to its elements.
    page->Load();
    // Held until the end of the test, since the loop reads elements that belong to the locked
    // sequence.
    SequenceReadLock content(page);
    ASSERT_TRUE(content.Get());
    std::vector<bool> visible;
    for (const auto& element : content->GetChildren()) {
        // Drawing operators are skipped, and this check is also what makes the cast to BDCElement
        // below valid.
        if (element->GetType() != PageElementType::BDC)
            continue;
        const auto& membership = static_cast<const BDCElement&>(*element).GetMembership();
        ASSERT_TRUE(membership);
        visible.push_back(membership->IsVisible(config));
    }
    // Comparing the whole vector also fixes the number and order of the marked sections, so a
    // missing one fails too.
    EXPECT_EQ(visible, (std::vector<bool>{true, false}));
}

TEST(Outline, ItemsAreReadWhenTheOutlineIsFirstAskedFor)
{
    // Opening reads no item; the first ask reads them, and so does a read of
    // the diagnostics, which report an outline that cannot be read once.
    {
        Loaded loaded(Fixture(), "lazy.pdf");
        // Taken before the outline is asked for. If the items had been read on opening, the first
        // ask would parse nothing more and the comparison below would fail.
        const size_t parses = loaded.document.GetFile().GetObjectParseCount();
        PDFOutlineHierarchy* outline = loaded.document.GetOutlines();
        ASSERT_TRUE(outline);
        EXPECT_GT(loaded.document.GetFile().GetObjectParseCount(), parses);
        EXPECT_EQ(Titles(*outline, outline->GetRoot()), "0One 0Two Tab 1Child 0Three ");
        // The second ask must return the same object; node pointers and prepared edits depend on
        // the outline staying where it is.
        EXPECT_EQ(loaded.document.GetOutlines(), outline);
    }
    const std::string unreadable = "the outline cannot be read (Outline key /Type doesn't have /Outlines value)";
    // Counts exact matches and works on a copy of the list. Fetching the diagnostics is itself
    // what may trigger reading the outline, so the order of the calls in the blocks below matters.
    const auto mentions = [&](const PDFDiagnostics& diagnostics) {
        const std::vector<PDFDiagnostic> list = diagnostics.Get();
        return std::count_if(list.begin(), list.end(), [&](const PDFDiagnostic& d) { return d.text == unreadable; });
    };
    PdfTestWriter w = PdfTestWriter::Flat(1);
    w.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R>>");
    w.Object(10, "<</Type/Bookmarks/First 11 0 R/Last 11 0 R>>");
    w.Object(11, "<</Title(A)/Parent 10 0 R>>");
    {
        Loaded loaded(w, "lazy_broken.pdf");
        // No one has asked for the outline yet, so the failure is found by the read of the
        // diagnostics. Asking for it afterwards gives null and must not record it again.
        EXPECT_EQ(mentions(loaded.document.GetFile().GetDiagnostics()), 1);
        EXPECT_FALSE(loaded.document.GetOutlines());
        EXPECT_EQ(mentions(loaded.document.GetFile().GetDiagnostics()), 1);
    }
    {
        Loaded loaded(w, "lazy_broken_asked.pdf");
        // The same file in the opposite order: the ask finds the failure first, and the
        // diagnostics must still hold one entry.
        EXPECT_FALSE(loaded.document.GetOutlines());
        EXPECT_EQ(mentions(loaded.document.GetFile().GetDiagnostics()), 1);
    }
    // Saved without being asked for (a new page has the catalog written
    // anew), an outline without items leaves the catalog as it does when it
    // was read, and one with items stays.
    for (const bool items : {false, true}) {
        SCOPED_TRACE(items ? "items" : "no items");
        PdfTestWriter saved = PdfTestWriter::Flat(1);
        saved.Object(1, "<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R>>");
        saved.Object(10, items ? "<</Type/Outlines/First 11 0 R/Last 11 0 R/Count 1>>" : "<</Type/Outlines>>");
        saved.Object(11, "<</Title(A)/Parent 10 0 R>>");
        Loaded loaded(saved, "lazy_saved.pdf");
        // Any change that rewrites the catalog would do. The outline is left unasked on purpose,
        // so that the save has to deal with one that has not been read.
        ASSERT_TRUE(loaded.document.CreatePageObject(0, Math::Rectangle(0, 0, 200, 200)));
        const std::filesystem::path out = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "lazy_saved_out.pdf";
        ASSERT_EQ(loaded.document.Save(Utf8ToWString(out.string()), false, nullptr, FileInfoSaveOptions{}),
            Document::SaveOk);
        // The catalog as written (a document gives one without an outline
        // an empty one when it opens).
        TestDocument reread;
        ASSERT_TRUE(reread.Open(out.string()));
        PDFFile& file = reread.GetFile();
        // Taken from the file's own trailer and not through GetRoot, which would show the empty
        // outline added on opening. The const_cast is there for ResolveObject's parameter; the
        // object is only read.
        auto* catalog =
            PDFObjectCast<PDFObjectDictionary>(ResolveObject(const_cast<PDFObject*>(file.Get_Xref_Table()->Get_Root()),
                &file));
        ASSERT_TRUE(catalog);
        EXPECT_EQ(catalog->Get("Outlines") != nullptr, items);
    }
}
