// Type 3 fonts: the description read from the font dictionary, widths
// through the font matrix, glyph indices by name order, metrics, family
// names, the glyph procedures and the guard against procedures that select
// their own font.
#include "doc_test_document.h"
#include "pdf_test_writer.h"

#include "base/Core_Exception.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "cos/PDFObjectWrapper.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/Type3FontResource.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include "font_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Core;

namespace {

std::string Stream(const std::string& bytes)
{
    return "<</Length " + std::to_string(bytes.size()) + ">>stream\n" + bytes + "\nendstream";
}

// A Type 3 font dictionary with the usual entries and more.
std::string Type3(const std::string& entries)
{
    return "<</Type/Font/Subtype/Type3" + entries + ">>";
}

// The common fixture: procedures b, a and c (objects 30-32), a .notdef
// (33), Differences naming them at 65 and a name no procedure has at 68.
const std::string kShapes = "/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 -200 1000 800]"
                            "/CharProcs<</b 31 0 R/a 30 0 R/c 32 0 R/.notdef 33 0 R>>"
                            "/Encoding<</Differences[65/a/b/c/zz]>>/FirstChar 65/LastChar 68/Widths[500 600 700 -800]";

// Runs before the members that need the resource folder.
struct BuildResources {
    BuildResources() { fonttest::UseBuildResources(); }
};

// A one-page document whose objects 10 and up the test gives; the page's
// resources name the font of object 10 as /T3 unless the test gives them.
class Type3Document : BuildResources {
public:
    explicit Type3Document(std::map<int, std::string> objects,
        const std::string& pageResources = "<</Font<</T3 10 0 R>>>>")
    {
        PdfTestWriter writer;
        writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources" + pageResources + ">>");
        for (int number = 30; number < 34; ++number)
            objects.emplace(number, Stream("1000 0 d0 0 0 100 100 re f"));
        for (const auto& [number, body] : objects)
            writer.Object(number, body);
        static int counter = 0;
        const std::string name = "type3-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".pdf";
        EXPECT_TRUE(document.Open(writer.Write(name, "/Root 1 0 R")));
    }

    Repository& repository() { return *document.GetRepository(); }

    std::shared_ptr<FontResource> Font(int number)
    {
        PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        auto font = FontResource::Create(repository(), &freeType, &reference);
        if (font)
            font->Load(&reference, repository(), nullptr);
        return font;
    }

    std::shared_ptr<Type3FontResource> Type3Font(int number)
    {
        return std::dynamic_pointer_cast<Type3FontResource>(Font(number));
    }

    std::string LoadError(int number)
    {
        try {
            Font(number);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    // Empty resources of the document, as a page without /Resources has.
    std::shared_ptr<PageRepository> Resources() { return std::make_shared<PageRepository>(repository()); }

    // The page's resources, read from the file.
    std::shared_ptr<PageRepository> PageResources()
    {
        auto page = Resources();
        const CPDF_Dictionary* holder = document.GetPageWithoutLoad(0)->GetPageObject()->GetResources();
        page->SetResources(std::shared_ptr<PDFObjectDictionary>(holder->Get_Dictionary(&document.GetFile())->Clone()));
        return page;
    }

    TestDocument document;
    CFree_Type freeType;
};

TEST(Type3Fonts, DescriptionWidthsAndGlyphIndicesByNameOrder)
{
    Type3Document doc({{10, Type3(kShapes)},
        {11,
            Type3("/FontMatrix[0.01 0 0 -0.01 0 0]/FontBBox[0 0 1 1]/CharProcs<<>>/Encoding/WinAnsiEncoding"
                  "/FirstChar 32/LastChar 32/Widths[-50]")}});
    auto font = doc.Type3Font(10);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->IsType3());
    EXPECT_STREQ(font->GetSubtypeName(), "Type3");
    const Math::Matrix m = font->GetFontMatrix();
    EXPECT_FLOAT_EQ(m.a, 0.001f);
    EXPECT_FLOAT_EQ(m.d, 0.001f);
    const Math::Rectangle box = font->GetFontBBox();
    EXPECT_EQ(box.y1, -200);
    EXPECT_EQ(box.x2, 1000);
    EXPECT_EQ(box.y2, 800);
    EXPECT_TRUE(box.flag1 && box.flag2);
    EXPECT_FALSE(font->GetFontDescriptor());
    EXPECT_EQ(font->GetCharProcCount(), 4u);

    // Widths through the matrix's horizontal scale, negative ones made
    // positive; a code outside /Widths and without descriptor has none.
    EXPECT_FLOAT_EQ(font->GetWidth("A"), 0.5f);
    EXPECT_FLOAT_EQ(font->GetWidth("D"), 0.8f);
    EXPECT_FLOAT_EQ(font->GetWidth("E"), 0.0f);

    // The Differences over StandardEncoding.
    EXPECT_EQ(font->GetEncoding().at(66), "b");
    EXPECT_EQ(font->GetEncoding().at(97), "a");
    EXPECT_EQ(font->GetUnicode("A"), u'a');
    EXPECT_EQ(font->GetUnicode("a"), u'a');

    // No procedure is known before a page selects the font.
    EXPECT_FALSE(font->HasGlyphForUnicode(u'a'));
    EXPECT_FALSE(font->GetGlyphProcedure(0));
    font->UpdateGlyphDescription(doc.Resources());
    ASSERT_EQ(font->GetGlyphProcedures().size(), 4u);
    EXPECT_TRUE(font->HasGlyphForUnicode(u'a'));
    EXPECT_FALSE(font->HasGlyphForUnicode(u'z'));

    // .notdef, a, b, c in name order; "zz" has no procedure; code 1 is not
    // encoded and shows .notdef.
    EXPECT_EQ(font->GetGlyphIndex("A"), 1u);
    EXPECT_EQ(font->GetGlyphIndex("B"), 2u);
    EXPECT_EQ(font->GetGlyphIndex("C"), 3u);
    EXPECT_EQ(font->GetGlyphIndex("D"), 4u);
    EXPECT_EQ(font->GetGlyphIndex(std::string(1, '\x01')), 0u);
    EXPECT_FALSE(font->GetGlyphProcedure(4));
    for (std::uint32_t index = 0; index < 4; ++index)
        EXPECT_TRUE(font->GetGlyphProcedure(index)) << index;
    EXPECT_EQ(font->GetGlyphProcedure(1), font->GetGlyphProcedures().at("a"));

    // A second selection changes nothing.
    const auto first = font->GetGlyphProcedure(1);
    font->UpdateGlyphDescription(doc.Resources());
    EXPECT_EQ(font->GetGlyphProcedure(1), first);

    auto flipped = doc.Type3Font(11);
    ASSERT_TRUE(flipped);
    EXPECT_FLOAT_EQ(flipped->GetWidth(" "), 0.5f);
    EXPECT_EQ(flipped->GetGlyphIndex(" "), 0u); // no procedures: index = count
}

TEST(Type3Fonts, MetricsAndFamilyNames)
{
    const std::string matrix = "/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<<>>/Encoding/WinAnsiEncoding";
    Type3Document doc({{10, Type3(matrix + "/FontBBox[0 -200 1000 800]")},
        {11, Type3("/FontMatrix[0.5 0 0 0.25 0 3]/CharProcs<<>>/Encoding/WinAnsiEncoding/FontBBox[0 0 750 0]")},
        {12, Type3(matrix + "/FontBBox[0 -200 1000 800]/FontDescriptor 20 0 R")},
        {13, Type3(matrix + "/FontBBox[0 -200 1000 800]/FontDescriptor 21 0 R")},
        {14, Type3(matrix + "/FontBBox[0 0 1 1]")}, {15, Type3(matrix + "/FontBBox[0 0 1 1]")},
        {20, "<</Type/FontDescriptor/FontName/Shapes-Bold/Flags 4/Ascent 700/Descent -250>>"},
        {21, "<</Type/FontDescriptor/FontName/Shapes/FontFamily(Shape Family)/Flags 4>>"}});
    struct Case {
        int number;
        float ascent;
        float descent;
    };
    for (const Case& c : {Case{10, 0.8f, -0.2f}, Case{11, 100, -50}, Case{12, 0.7f, -0.25f}, Case{13, 0.8f, -0.2f}}) {
        auto font = doc.Type3Font(c.number);
        ASSERT_TRUE(font) << c.number;
        EXPECT_FLOAT_EQ(font->GetAscent(), c.ascent) << c.number;
        EXPECT_FLOAT_EQ(font->GetDescent(), c.descent) << c.number;
        EXPECT_EQ(font->GetStyle(), 0) << c.number;
        EXPECT_EQ(font->GetFamilyName().number, 2) << c.number;
    }
    EXPECT_EQ(doc.Type3Font(12)->GetFamilyName().name, u"Shapes-Bold");
    EXPECT_EQ(doc.Type3Font(13)->GetFamilyName().name, u"Shape Family");

    // Fonts without descriptor are named by the order they were made in.
    auto first = doc.Type3Font(14);
    auto second = doc.Type3Font(15);
    auto third = doc.Type3Font(10);
    ASSERT_TRUE(first && second && third);
    const int serial = first->GetSerial();
    EXPECT_EQ(second->GetSerial(), serial + 1);
    EXPECT_EQ(third->GetSerial(), serial + 2);
    const std::string name = "Type3_" + std::to_string(serial + 1);
    EXPECT_EQ(second->GetFamilyName().name, std::u16string(name.begin(), name.end()));
}

TEST(Type3Fonts, BadDictionariesFailTheLoad)
{
    const std::string box = "/FontBBox[0 0 1 1]";
    const std::string matrix = "/FontMatrix[1 0 0 1 0 0]";
    const std::string procs = "/CharProcs<</a 30 0 R>>";
    const std::string encoding = "/Encoding<</Differences[65/a]>>";
    const std::map<int, std::string> cases = {
        {10, Type3(matrix + procs + encoding)},
        {11, Type3(box + "/FontMatrix[1 0 0 1 0]" + procs + encoding)},
        {12, Type3(box + "/FontMatrix 5" + procs + encoding)},
        {13, Type3(box + matrix + encoding)},
        {14, Type3(box + matrix + "/CharProcs<</a<</Length 0>>>>" + encoding)},
        {15, Type3(box + matrix + procs)},
        {16, Type3(box + matrix + procs + "/Encoding/StandardEncoding")},
        {17, Type3(box + matrix + "/CharProcs 7" + encoding)},
        // A standard BaseFont without widths: no standard widths for Type 3.
        {18, Type3(box + matrix + procs + encoding + "/BaseFont/Helvetica")},
        {19, Type3("/FontBBox 3" + matrix + procs + encoding)},
    };
    Type3Document doc(cases);
    const std::map<int, std::string> expected = {
        {10, "Dictionary have not entry: FontBBox"},
        {11, "Array not matrix"},
        {12, "Bad object type."},
        {13, "Dictionary have not entry: CharProcs"},
        {14, "Bad object type."},
        {15, "Type3 font hasn't standard encoding."},
        {16, "Type3 font hasn't standard encoding."},
        {17, "Bad object type."},
        {18, "a Type 3 font has no standard widths"},
        {19, "Bad object type."},
    };
    for (const auto& [number, error] : expected)
        EXPECT_EQ(doc.LoadError(number), error) << number;
}

TEST(Type3Fonts, OwnResourcesUnloadAndOtherFontKinds)
{
    Type3Document doc({{10, Type3(kShapes + "/Resources<</ProcSet[/PDF]>>")}, {11, Type3(kShapes)},
        {12, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}});
    auto own = doc.Type3Font(10);
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->GetGlyphResources());
    EXPECT_TRUE(own->GetGlyphResources()->GetResources()->Get("ProcSet"));
    auto borrowing = doc.Type3Font(11);
    ASSERT_TRUE(borrowing);
    EXPECT_FALSE(borrowing->GetGlyphResources());

    // Unloading drops the procedures' sources and the own resources; the
    // parsed procedures stay and serve after a reload.
    own->UpdateGlyphDescription(doc.Resources());
    const auto parsed = own->GetGlyphProcedure(1);
    ASSERT_TRUE(parsed);
    own->Unload();
    EXPECT_EQ(own->GetCharProcCount(), 0u);
    EXPECT_FALSE(own->GetGlyphResources());
    EXPECT_EQ(own->GetGlyphProcedure(1), parsed);
    PDFObjectReference reference(10, 0);
    own->Load(&reference, doc.repository(), nullptr);
    EXPECT_EQ(own->GetCharProcCount(), 4u);
    own->UpdateGlyphDescription(doc.Resources());
    EXPECT_EQ(own->GetGlyphProcedure(1), parsed);

    auto type1 = doc.Font(12);
    ASSERT_TRUE(type1);
    EXPECT_FALSE(type1->IsType3());
    try {
        type1->GetGlyphProcedure(0);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not applicable");
    }
    try {
        type1->UpdateGlyphDescription(doc.Resources());
        ADD_FAILURE() << "no exception";
    } catch (const CFont_Exception& e) {
        EXPECT_STREQ(e.what(), "UpdateGlyphDescription called for non Type3 font.");
    }
}

// While a font's procedures are parsed on a thread, the document's loading
// guard holds the font's number: a selection of the same font from inside
// a procedure is refused instead of parsing again without end.
TEST(Type3Fonts, SelectionWhileTheFontIsBeingParsedIsRefused)
{
    Type3Document doc({{10, Type3(kShapes)}});
    auto font = doc.Type3Font(10);
    ASSERT_TRUE(font);
    {
        Repository::LoadingGuard outer(doc.repository(), 10);
        ASSERT_TRUE(outer.Entered());
        EXPECT_THROW(font->UpdateGlyphDescription(doc.Resources()), std::runtime_error);
        EXPECT_TRUE(font->GetGlyphProcedures().empty());
    }
    font->UpdateGlyphDescription(doc.Resources());
    EXPECT_EQ(font->GetGlyphProcedures().size(), 4u);
}

// The fonts of the phrases of a sequence's text objects, in order.
std::vector<std::shared_ptr<FontResource>> PhraseFonts(const PageElementSequence& sequence)
{
    std::vector<std::shared_ptr<FontResource>> fonts;
    for (const auto& element : sequence.GetChildren()) {
        const auto* text = dynamic_cast<const TextObject*>(element.get());
        for (const auto& child : text ? text->GetChildren() : PageElementList()) {
            if (const auto* phrase = dynamic_cast<const CPhrase*>(child.get()))
                fonts.push_back(phrase->GetTextState().font.font);
        }
    }
    return fonts;
}

// Glyph procedures that select their own font with "Tf" and show text,
// directly or through another Type 3 font, by the page's resources or the
// font's own, from an indirect or a direct font dictionary: each font
// parses its procedures once and the nested selection is dropped (it used
// to parse again until the stack overflowed), so the text is not shown in
// the font being defined and no font holds itself.

TEST(Type3Fonts, ProceduresThatSelectTheirOwnFontParseOnce)
{
    const std::string head = "/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 1000 1000]"
                             "/Encoding<</Differences[65/a/b]>>/FirstChar 65/LastChar 66/Widths[500 500]";
    const auto procedure = [](const std::string& name) {
        return Stream("1000 0 d0 " + name + " 1 Tf BT (AB) Tj ET 0 0 10 10 re f");
    };
    Type3Document doc(
        {
            {10, Type3(head + "/CharProcs<</a 40 0 R/b 40 0 R>>")},
            {11, Type3(head + "/CharProcs<</a 41 0 R>>/Resources<</Font<</Me 11 0 R>>>>")},
            {12, Type3(head + "/CharProcs<</a 42 0 R>>/Resources<</Font<</Other 13 0 R>>>>")},
            {13, Type3(head + "/CharProcs<</a 42 0 R/b 42 0 R>>/Resources<</Font<</Other 12 0 R>>>>")},
            {40, procedure("/Page")},
            {41, procedure("/Me")},
            {42, procedure("/Other")},
            {43, procedure("/Direct")},
        },
        "<</Font<</Page 10 0 R/Self 11 0 R/Mutual 12 0 R/Direct " + Type3(head + "/CharProcs<</a 43 0 R/b 43 0 R>>")
            + ">>>>");
    auto page = doc.PageResources();
    const std::map<std::string, size_t> fonts = {{"Page", 2}, {"Self", 1}, {"Mutual", 1}, {"Direct", 2}};
    for (const auto& [name, count] : fonts) {
        auto font = std::dynamic_pointer_cast<Type3FontResource>(page->GetResource(name, ResourceKind::Font));
        ASSERT_TRUE(font) << name;
        font->UpdateGlyphDescription(page);
        EXPECT_EQ(font->GetGlyphProcedures().size(), count) << name;
        for (const auto& [glyph, sequence] : font->GetGlyphProcedures()) {
            ASSERT_TRUE(sequence) << name << ' ' << glyph;
            const std::vector<std::shared_ptr<FontResource>> shown = PhraseFonts(*sequence);
            ASSERT_EQ(shown.size(), 1u) << name << ' ' << glyph;
            EXPECT_NE(shown[0], font) << name << ' ' << glyph;
        }
    }
    auto mutual = std::dynamic_pointer_cast<Type3FontResource>(page->GetResource("Mutual", ResourceKind::Font));
    auto other = std::dynamic_pointer_cast<Type3FontResource>(mutual->GetGlyphResources()->GetResource("Other",
        ResourceKind::Font));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetGlyphProcedures().size(), 2u);
    // Mutual shows its text in Other; Other, parsed meanwhile, could not
    // select Mutual and shows its text in the default font.
    EXPECT_EQ(PhraseFonts(*mutual->GetGlyphProcedure(0)).at(0), other);
    for (const auto& [glyph, sequence] : other->GetGlyphProcedures())
        EXPECT_FALSE(PhraseFonts(*sequence).at(0)->IsType3()) << glyph;
}

} // namespace
