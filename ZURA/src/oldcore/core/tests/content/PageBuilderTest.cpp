// The page-element sequence builder: content streams in, element trees and
// the state after the parse out; graphics state, paths and clips, text
// objects and render modes, fonts, colours, XObject, shading and inline
// image uses, marked content and the missing-CMap report.
#include "builder_test_document.h"

#include "base/Core_Exception.h"
#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"
#include "content/GraphicsObject.h"
#include "file/PDFFile.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace Core;

namespace {

int ClipCount(const GraphicsParameters& state)
{
    return state.clip ? static_cast<int>(state.clip->GetObjects().size()) : 0;
}

void ExpectSubstitute(const CCore_Font& font, const char* name, float size)
{
    EXPECT_TRUE(font.substitute);
    EXPECT_EQ(font.resourceName, name);
    EXPECT_EQ(font.size, size);
    ASSERT_TRUE(font.font);
    EXPECT_EQ(std::dynamic_pointer_cast<SimpleFontResource>(font.font)->GetBaseFont(), "Times-Roman");
}

class BuilderTest : public ::testing::Test {
protected:
    BuilderTestDocument fixture;
    std::shared_ptr<PageRepository>& page = fixture.doc.page;
};

TEST_F(BuilderTest, ContentToElementTable)
{
    using Check = std::function<void(const BuiltContent&)>;
    struct Case {
        const char* content;
        const char* tree;
        Check check;
    };
    const Case cases[] = {
        {"Q", "", [](const BuiltContent& b) { EXPECT_EQ(b.builder->GetGraphicsState().lineWidth, 1.0f); }},
        {"q 2 w Q", "", [](const BuiltContent& b) { EXPECT_EQ(b.builder->GetGraphicsState().lineWidth, 1.0f); }},
        {"q 2 w", "", [](const BuiltContent& b) { EXPECT_EQ(b.builder->GetGraphicsState().lineWidth, 2.0f); }},
        {"0 0 10 10 re W n", "", [](const BuiltContent& b) { EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 1); }},
        {"0 0 10 10 re W f", "path3",
            [](const BuiltContent& b) {
                EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 1);
                // The painted path keeps the clip of before it.
                const auto& path = static_cast<const VectorImage&>(*b.sequence->GetChildren()[0]);
                EXPECT_EQ(ClipCount(path.GetGraphicsState()), 0);
                EXPECT_TRUE(path.clips);
            }},
        {"q 0 0 10 10 re W* n Q", "",
            [](const BuiltContent& b) { EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 0); }},
        {"f", "", nullptr},
        {"W n", "", [](const BuiltContent& b) { EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 0); }},
        {"W f", "", [](const BuiltContent& b) { EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 0); }},
        // W written before the segments still marks the path it precedes.
        {"W 0 0 m 10 0 l 10 10 l n", "",
            [](const BuiltContent& b) { EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 1); }},
        {"W* 0 0 10 10 re f", "path3",
            [](const BuiltContent& b) {
                EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 1);
                const auto& path = static_cast<const VectorImage&>(*b.sequence->GetChildren()[0]);
                EXPECT_TRUE(path.clips);
                EXPECT_TRUE(path.evenOdd);
            }},
        {"0 0 m 10 10 l S 0 0 5 5 re B* 1 1 m 2 2 3 3 4 4 c h b", "path1 path6 path7", nullptr},
        // A path is drawn with the state at its painting operator.
        {"0 0 m 10 10 l 4 w S", "path1",
            [](const BuiltContent& b) {
                EXPECT_EQ(static_cast<const VectorImage&>(*b.sequence->GetChildren()[0]).GetGraphicsState().lineWidth,
                    4.0f);
            }},
        {"0 0 m 10 10 l", "", nullptr},
        {"(A) Tj [(A)] TJ", "", nullptr},
        {"BT /F1 12 Tf (A) Tj", "T{A}", nullptr},
        {"BT /F1 12 Tf 7 Tr (A) Tj ET", "Tc{A}",
            [](const BuiltContent& b) {
                const auto& clip = b.builder->GetGraphicsState().clip;
                ASSERT_TRUE(clip);
                ASSERT_EQ(clip->GetObjects().size(), 1u);
                EXPECT_EQ(clip->GetObjects()[0]->GetKind(), CClip_Object::Text);
            }},
        {"BT 7 Tr ET", "", [](const BuiltContent& b) { EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 0); }},
        {"BT ET", "", nullptr},
        {"BT /F2 10 Tf (A) Tj 7 Tr (B) Tj ET", "T{A} Tc{B}",
            [](const BuiltContent& b) {
                // B stands where A ended: Courier is 600 units wide.
                EXPECT_NEAR(PhraseAt(*b.sequence, 1, 0).GetTextMatrix().e, 6.0f, 1e-4);
                EXPECT_EQ(ClipCount(b.builder->GetGraphicsState()), 1);
            }},
        // A mode set before the first string decides alone.
        {"BT /F1 12 Tf 7 Tr 0 Tr (A) Tj ET", "T{A}", nullptr},
        {"BT /F1 12 Tf (A) Tj /P BMC (B) Tj EMC ET", "T{A} BMC/P{T{B}}", nullptr},
        {"BT /F1 12 Tf (A) Tj /P BMC (B) Tj EMC (C) Tj ET", "T{A} BMC/P{T{B}} T{C}", nullptr},
        {"/OC /oc1 BDC 0 0 1 1 re f EMC", "BDC(oc){path3}", nullptr},
        {"/OC /oc9 BDC EMC", "BDC/OC/oc9{}", nullptr},
        {"/OC <</Type/OCMD/OCGs[13 0 R]>> BDC EMC", "BDC(oc){}", nullptr},
        {"/Span <</ActualText(x)>> BDC EMC", "BDC/Span/{}", nullptr},
        {"EMC", "", nullptr},
        {"/P BMC", "BMC/P{}", nullptr},
        {"/A BMC /B BMC 0 0 1 1 re f EMC", "BMC/A{BMC/B{path3}}", nullptr},
        {"/Tag MP /Tag /oc1 DP /Tag <</K 1>> DP", "MP DP DP", nullptr},
        {"/Missing Do /Missing sh", "", nullptr},
        {"/X1 Do /Sh1 sh", "Do sh", nullptr},
        {"BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\xfe EI", "BI", nullptr},
        // No size: no image.
        {"BI /CS /G /BPC 8 ID \x01\xfe EI", "", nullptr},
        // A font the resources lack: the default font stands in for it, at
        // the size given, under the name the content gave.
        {"/F9 12 Tf", "", [](const BuiltContent& b) { ExpectSubstitute(b.builder->GetTextState().font, "F9", 12); }},
        {"/F1 10 Tf /F9 12 Tf", "",
            [](const BuiltContent& b) { ExpectSubstitute(b.builder->GetTextState().font, "F9", 12); }},
        {"/F9 12 Tf /F1 10 Tf", "",
            [](const BuiltContent& b) {
                const CCore_Font& font = b.builder->GetTextState().font;
                EXPECT_FALSE(font.substitute);
                EXPECT_EQ(std::dynamic_pointer_cast<SimpleFontResource>(font.font)->GetBaseFont(), "Helvetica");
            }},
        {"1 0 0 1 10 0 cm 2 0 0 2 0 0 cm", "",
            [](const BuiltContent& b) {
                const Math::Matrix& ctm = b.builder->GetMatrix();
                EXPECT_EQ(ctm.a, 2.0f);
                EXPECT_EQ(ctm.d, 2.0f);
                EXPECT_EQ(ctm.e, 10.0f);
                EXPECT_EQ(ctm.f, 0.0f);
            }},
        {"/GS1 gs", "",
            [](const BuiltContent& b) {
                EXPECT_EQ(b.builder->GetGraphicsState().lineWidth, 5.0f);
                EXPECT_EQ(b.builder->GetTextState().font.size, 9.0f);
                EXPECT_TRUE(b.builder->GetTextState().font.font);
            }},
        {"[3 2] 1 d /Saturation ri 2 J 1 j 4 M 0.5 i", "",
            [](const BuiltContent& b) {
                const auto& s = b.builder->GetGraphicsState();
                EXPECT_EQ(s.dashArray, (std::vector<float>{3, 2}));
                EXPECT_EQ(s.dashPhase, 1.0f);
                EXPECT_EQ(s.renderingIntent, 2);
                EXPECT_EQ(s.lineCap, 2);
                EXPECT_EQ(s.lineJoin, 1);
                EXPECT_EQ(s.miterLimit, 4.0f);
                EXPECT_EQ(s.flatness, 0.5f);
            }},
        {"/Unknown ri", "", [](const BuiltContent& b) { EXPECT_EQ(b.builder->GetGraphicsState().renderingIntent, 1); }},
        {"/CS0 cs 1 sc 1 0 0 RG", "",
            [](const BuiltContent& b) {
                const auto& fill = b.builder->GetGraphicsState().fillColor;
                ASSERT_TRUE(fill);
                EXPECT_EQ(fill->GetColorSpace()->GetFamily(), ColorSpace::Indexed);
                EXPECT_EQ(fill->GetComponents(), std::vector<float>{1});
                const auto& stroke = b.builder->GetGraphicsState().strokeColor;
                EXPECT_EQ(stroke->GetColorSpace()->GetFamily(), ColorSpace::DeviceRgb);
            }},
        {"/Pattern cs /P1 scn /Missing CS", "",
            [](const BuiltContent& b) {
                const auto& fill = b.builder->GetGraphicsState().fillColor;
                ASSERT_TRUE(fill);
                EXPECT_EQ(fill->GetColorSpace()->GetFamily(), ColorSpace::Pattern);
                EXPECT_TRUE(fill->GetPattern());
            }},
        {"0.5 G 0 0 0 1 k", "",
            [](const BuiltContent& b) {
                EXPECT_EQ(b.builder->GetGraphicsState().strokeColor->GetComponents(), std::vector<float>{0.5f});
                EXPECT_EQ(b.builder->GetGraphicsState().fillColor->GetColorSpace()->GetFamily(),
                    ColorSpace::DeviceCmyk);
            }},
        {"0 0 0 d0", "", [](const BuiltContent& b) { EXPECT_TRUE(b.sequence->IsGlyphDescription()); }},
        // A "TJ" element that is neither number nor string drops the operator.
        {"BT /F1 12 Tf [(A) /N] TJ ET", "", nullptr},
        {"BT /F1 12 Tf [(A) -200 (B)] TJ ET", "T{A B}", nullptr},
        // Text with no font selected: the default font at size 0.
        {"BT (A) Tj ET", "T{A}",
            [](const BuiltContent& b) { EXPECT_EQ(PhraseAt(*b.sequence, 0, 0).GetTextState().font.size, 0.0f); }},
        {"/F9 12 Tf BT (A) Tj ET", "T{A}",
            [](const BuiltContent& b) { ExpectSubstitute(PhraseAt(*b.sequence, 0, 0).GetTextState().font, "F9", 12); }},
        // Damage outside an operator is skipped; what follows it is built.
        {"0 0 1 1 re f /P BMC 0 0 1 1 re f ] EMC foo 0 0 1 1 re f", "path3 BMC/P{path3} path3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        BuiltContent built(c.content, page);
        EXPECT_EQ(Describe(*built.sequence), c.tree);
        if (c.check)
            c.check(built);
    }
}

TEST_F(BuilderTest, TextMatricesAndKerning)
{
    // Courier: every glyph is 600 units wide; at size 10 it advances 6.
    struct Case {
        const char* content;
        std::vector<float> starts; // x of each phrase's Tm
    };
    const Case cases[] = {
        {"BT /F2 10 Tf [(A) -200 (B)] TJ ET", {0, 8}},
        {"BT /F2 10 Tf [(A) 100 50 (B)] TJ ET", {0, 4.5f}},
        {"BT /F2 10 Tf [() -300 (B)] TJ ET", {3}},
        {"BT /F2 10 Tf [-500] TJ (A) Tj ET", {5}},
        {"BT /F2 10 Tf 50 Tz [(A) -200 (B)] TJ ET", {0, 4}},
        {"BT /F2 10 Tf (AB) Tj (C) Tj ET", {0, 12}},
        {"BT /F2 10 Tf 1 Tc (AB) Tj (C) Tj ET", {0, 14}},
        // Word spacing applies to the single-byte space only.
        {"BT /F2 10 Tf 5 Tw ( ) Tj (A) Tj ET", {0, 11}},
        {"BT /F2 10 Tf 5 0 Td (A) Tj 3 2 Td (B) Tj ET", {5, 8}},
        {"BT /F2 10 Tf 2 0 0 2 10 10 Tm (A) Tj ET", {10}},
        // Tm, Td and T* move the matrices outside BT ... ET as well, and BT
        // resets them.
        {"1 0 0 1 50 0 Tm BT /F2 10 Tf (A) Tj ET", {0}},
        {"BT /F2 10 Tf 20 TL T* (A) Tj 1 2 (B) \" ET", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        BuiltContent built(c.content, page);
        ASSERT_EQ(built.sequence->GetChildren().size(), 1u);
        const auto& text = static_cast<const TextObject&>(*built.sequence->GetChildren()[0]);
        ASSERT_EQ(text.GetChildren().size(), c.starts.size());
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_NEAR(static_cast<const CPhrase&>(*text.GetChildren()[i]).GetTextMatrix().e, c.starts[i], 1e-4)
                << "phrase " << i;
    }
    // T* goes down by the leading; the double quote sets both spacings.
    BuiltContent built("BT /F2 10 Tf 20 TL T* (A) Tj 1 2 (B) \" ET", page);
    const CPhrase& second = PhraseAt(*built.sequence, 0, 1);
    EXPECT_NEAR(PhraseAt(*built.sequence, 0, 0).GetTextMatrix().f, -20, 1e-4);
    EXPECT_NEAR(second.GetTextMatrix().f, -40, 1e-4);
    EXPECT_EQ(second.GetTextState().wordSpacing, 1.0f);
    EXPECT_EQ(second.GetTextState().charSpacing, 2.0f);
}

TEST_F(BuilderTest, PhraseMatrixIncludesTheCtm)
{
    BuiltContent built("2 0 0 2 100 200 cm BT /F2 10 Tf 1 0 0 1 5 6 Tm (A) Tj ET", page);
    const CPhrase& phrase = PhraseAt(*built.sequence, 0, 0);
    const Math::Matrix& e = phrase.GetMatrix();
    EXPECT_NEAR(e.a, 2, 1e-5);
    EXPECT_NEAR(e.e, 110, 1e-4);
    EXPECT_NEAR(e.f, 212, 1e-4);
    EXPECT_NEAR(phrase.GetTextMatrix().e, 5, 1e-5);
}

TEST_F(BuilderTest, DefaultFontIsListedAndShared)
{
    BuiltContent first("BT (A) Tj ET", page);
    BuiltContent second("BT (B) Tj ET", page);
    const auto& a = PhraseAt(*first.sequence, 0, 0).GetTextState().font;
    const auto& b = PhraseAt(*second.sequence, 0, 0).GetTextState().font;
    ASSERT_TRUE(a.font);
    EXPECT_EQ(a.font, b.font);
    EXPECT_EQ(a.font, fixture.doc.repository().GetDefaultFont());
    EXPECT_FALSE(a.resourceName.empty());
    EXPECT_EQ(page->FindResourceName(a.font), a.resourceName);
    const auto simple = std::dynamic_pointer_cast<SimpleFontResource>(a.font);
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->GetBaseFont(), "Times-Roman");
    EXPECT_EQ(PhraseText(PhraseAt(*first.sequence, 0, 0)), "A");
}

TEST_F(BuilderTest, StateStackRestoresTextStateAndClip)
{
    BuiltContent built("q 0 0 5 5 re W n /F2 7 Tf 3 Tc Q", page);
    EXPECT_EQ(ClipCount(built.builder->GetGraphicsState()), 0);
    EXPECT_EQ(built.builder->GetTextState().charSpacing, 0.0f);
    EXPECT_EQ(built.builder->GetTextState().font.size, 0.0f);
    EXPECT_FALSE(built.builder->GetTextState().font.font);
}

// A Type 3 font whose glyph procedures need a CMap that is not there.
class CMapMissingFont : public FontResource {
public:
    float GetWidth(const std::string&) const override { return 0.5f; }
    std::uint32_t GetGlyphIndex(const std::string&) const override { return 0; }
    bool IsType3() const override { return true; }
    void UpdateGlyphDescription(const std::shared_ptr<PageRepository>&) override
    {
        throw CCore_Exception(ECE_CMapMissing, "CMap file missing");
    }
    const char* GetSubtypeName() const override { return "Type3"; }

protected:
    void LoadFontDictionary(PDFObjectDictionary&, IPDFFile*) override {}
};

// What the parse skips is reported in the file's diagnostics, and the content
// after it is still built.
TEST_F(BuilderTest, SkippedContentIsReportedInTheFileDiagnostics)
{
    const std::string content = "0 0 1 1 re f foo ] 0 0 2 2 re f";
    PDFObjectStream stream(PDFObjectDictionary{});
    stream.SetData(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size()));
    stream.SetLoadState(ESLS_Decrypted);
    auto loaded = PageElementSequence::LoadFromContents(&stream, page);
    EXPECT_EQ(Describe(*loaded), "path3 path3");
    std::string texts;
    for (const PDFDiagnostic& diagnostic : fixture.doc.file()->GetDiagnostics().Get())
        texts += diagnostic.text + "\n";
    EXPECT_NE(texts.find("Content: Unknown operator 'foo' skipped (byte 17 of the content)"), std::string::npos)
        << texts;
    EXPECT_NE(texts.find("Content: Token skipped: Unexpected token"), std::string::npos) << texts;
}

// The markers and unknown operators of a "BX" ... "EX" section stay in the
// element tree where they stood, exactly as read, and are written back so;
// a known operator inside a section still acts and parts the kept runs.
TEST_F(BuilderTest, CompatibilitySectionsAreKeptAsRead)
{
    struct Case {
        const char* content;
        const char* tree;
        // What the rewritten content holds, in order.
        std::vector<std::string> written;
    } cases[] = {
        {"q 1 0 0 RG BX /Foo 1 2 zzunknown EX 10 10 m 200 200 l S Q", "BX(BX /Foo 1 2 zzunknown EX) path1",
            {"BX /Foo 1 2 zzunknown EX\n", "1 0 0 RG\n", "\nS\n"}},
        // Nested sections, odd spacing, comments and strings as written.
        {"BX\n  BX (a\\)b) 1 foo% note\n EX\t<</K [1 2]>> bar EX q",
            "BX(BX\n  BX (a\\)b) 1 foo% note\n EX\t<</K [1 2]>> bar EX)",
            {"BX\n  BX (a\\)b) 1 foo% note\n EX\t<</K [1 2]>> bar EX\n"}},
        {"BX zz 0 0 5 5 re f yy EX", "BX(BX zz) path3 BX(yy EX)", {"BX zz\n", " re\nf\n", "yy EX\n"}},
        {"BX EX", "BX(BX EX)", {"BX EX\n"}},
        // A section the stream never closes ends with it.
        {"BX 1 2 zz", "BX(BX 1 2 zz)", {"BX 1 2 zz\n"}},
        // Outside a section an unknown operator is damage, and dropped.
        {"zz 0 0 5 5 re f", "path3", {}},
    };
    for (const Case& c : cases) {
        BuiltContent built(c.content, page);
        EXPECT_EQ(Describe(*built.sequence), c.tree) << c.content;
        const std::string written = fixture.doc.Write(built.sequence->GetChildren());
        size_t at = 0;
        for (const std::string& part : c.written) {
            const size_t found = written.find(part, at);
            ASSERT_NE(found, std::string::npos) << c.content << " writes\n" << written << "\nwithout\n" << part;
            at = found + part.size();
        }
        EXPECT_EQ(written.find("zz", at), std::string::npos) << written;
    }
}

// Text in a font the resources lack is written back in that font's name and
// at its size, so that it stays as visible as it was.
TEST_F(BuilderTest, MissingFontIsWrittenBackUnderItsName)
{
    BuiltContent built("BT /F9 12 Tf 10 20 Td (A) Tj /F1 8 Tf (B) Tj ET", page);
    ASSERT_EQ(Describe(*built.sequence), "T{A B}");
    const std::string written = fixture.doc.Write(built.sequence->GetChildren());
    EXPECT_NE(written.find("/F9 12 Tf"), std::string::npos) << written;
    EXPECT_NE(written.find("/F1 8 Tf"), std::string::npos) << written;
    EXPECT_EQ(written.find(" 0 Tf"), std::string::npos) << written;
    // The stand-in is not listed in the resources the content uses.
    EXPECT_TRUE(page->GetMap(ResourceKind::Font).count("F1"));
    EXPECT_EQ(page->GetMap(ResourceKind::Font).size(), 1u);
}

// A missing CMap drops the operator that needs it, the rest of the content
// is still built, and the loader reports it to its caller.
TEST_F(BuilderTest, MissingCMapIsReportedAndTheRestBuilt)
{
    const std::string name = page->GetResourceName(std::make_shared<CMapMissingFont>());
    const std::string content = "BT /F1 10 Tf (A) Tj /" + name + " 12 Tf (B) Tj ET 0 0 1 1 re f";
    BuiltContent built(content, page);
    EXPECT_TRUE(built.builder->IsCMapMissing());
    EXPECT_EQ(Describe(*built.sequence), "T{A B} path3");
    // The size was set before the font failed; the font stays.
    EXPECT_EQ(PhraseAt(*built.sequence, 0, 1).GetTextState().font.size, 12.0f);
    EXPECT_EQ(PhraseAt(*built.sequence, 0, 1).GetTextState().font.font,
        PhraseAt(*built.sequence, 0, 0).GetTextState().font.font);

    // The same through the loader, from a content stream of the file.
    PDFObjectStream stream(PDFObjectDictionary{});
    stream.SetData(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size()));
    stream.SetLoadState(ESLS_Decrypted);
    bool missing = false;
    auto loaded = PageElementSequence::LoadFromContents(&stream, page, &missing);
    EXPECT_TRUE(missing);
    EXPECT_EQ(Describe(*loaded), "T{A B} path3");

    const std::string plain = "BT /F1 10 Tf (A) Tj ET";
    PDFObjectStream other(PDFObjectDictionary{});
    other.SetData(reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int32_t>(plain.size()));
    other.SetLoadState(ESLS_Decrypted);
    missing = true;
    loaded = PageElementSequence::LoadFromContents(&other, page, &missing);
    EXPECT_FALSE(missing);
    EXPECT_EQ(Describe(*loaded), "T{A}");
}

} // namespace

// After "d1" the glyph is a shape painted in the text's colour: its colour
// operators are ignored and its elements carry no colour, which the writer
// leaves out; elements with a colour written after them state theirs. A "d0"
// glyph keeps its colours.
TEST_F(BuilderTest, D1GlyphsCarryNoColourAndWriteNone)
{
    BuiltContent glyph("0 0 0 0 10 10 d1 1 0 0 rg 0 1 0 RG /DeviceRGB cs 0 0 1 sc 0.5 g 0 0 5 5 re f "
                       "q 0.2 0.3 0.4 0.5 k 1 1 2 2 re B Q 3 3 1 1 re S",
        page);
    ASSERT_EQ(Describe(*glyph.sequence), "path3 path5 path1");
    for (const auto& child : glyph.sequence->GetChildren()) {
        const auto* graphic = dynamic_cast<const GraphicsObject*>(child.get());
        ASSERT_NE(graphic, nullptr);
        EXPECT_FALSE(graphic->GetGraphicsState().fillColor);
        EXPECT_FALSE(graphic->GetGraphicsState().strokeColor);
    }
    // Written after the glyph's elements, a coloured one states both its
    // colours (its stroke is the default black); the glyph's write none.
    BuiltContent coloured("1 0 0 rg 0 0 1 1 re f", page);
    PageElementList children = glyph.sequence->GetChildren();
    children.push_back(coloured.sequence->GetChildren().front());
    const std::string written = fixture.doc.Write(children);
    std::istringstream tokens(written);
    std::string colourOperators;
    for (std::string token; tokens >> token;) {
        if (token == "rg" || token == "RG" || token == "g" || token == "G" || token == "k" || token == "K"
            || token == "cs" || token == "CS" || token == "sc" || token == "SC" || token == "scn" || token == "SCN")
            colourOperators += token + " ";
    }
    EXPECT_EQ(colourOperators, "rg G ") << written;
    EXPECT_NE(written.find("1 0 0 rg"), std::string::npos) << written;

    BuiltContent d0("0 0 d0 1 0 0 rg 0 0 5 5 re f", page);
    ASSERT_EQ(Describe(*d0.sequence), "path3");
    EXPECT_NE(fixture.doc.Write(d0.sequence->GetChildren()).find("1 0 0 rg"), std::string::npos);
}

namespace {

void SetContent(PDFObjectStream& stream, const std::string& content)
{
    stream.SetData(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size()));
    stream.SetLoadState(ESLS_Decrypted);
}

// An element as described, with the number of clips its state holds.
std::string DescribeWithClips(const PageElement& element)
{
    std::string out = Describe(element);
    if (const auto* graphic = dynamic_cast<const GraphicsObject*>(&element))
        out += "/" + std::to_string(ClipCount(graphic->GetGraphicsState()));
    return out;
}

} // namespace

// Streamed, the elements of the top level come one by one, each complete
// (a text object with its clip, marked content with its children), and are
// the elements a load builds.
TEST_F(BuilderTest, StreamedElementsAreTheLoadedOnes)
{
    const char* contents[] = {
        "0 0 1 1 re f 0 0 m 5 5 l S /X1 Do /Sh1 sh",
        "q 0 0 10 10 re W n 0 0 5 5 re f Q 1 1 2 2 re f",
        "BT /F1 12 Tf (A) Tj 7 Tr (B) Tj ET 0 0 1 1 re f",
        "/P BMC 0 0 1 1 re f /Q <</MCID 3>> BDC (x) Tj EMC EMC /Sh1 sh",
        "BT /F1 12 Tf (A) Tj /P BMC (B) Tj EMC (C) Tj ET",
        // Marked content left open is closed at the end, and handed then.
        "/P BMC 0 0 1 1 re f /MP MP",
        "BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI 0 0 1 1 re f",
        "",
    };
    for (const char* content : contents) {
        PDFObjectStream stream(PDFObjectDictionary{});
        SetContent(stream, content);
        PDFObjectStream again(PDFObjectDictionary{});
        SetContent(again, content);
        const auto loaded = PageElementSequence::LoadFromContents(&again, page);
        std::string expected;
        for (const auto& child : loaded->GetChildren())
            expected += DescribeWithClips(*child) + " ";
        std::string streamed;
        PageElementSequence::StreamFromContents(&stream, page, [&](const std::shared_ptr<PageElement>& element) {
            streamed += DescribeWithClips(*element) + " ";
            return true;
        });
        EXPECT_EQ(streamed, expected) << content;
    }
}

TEST_F(BuilderTest, AStreamedParseEndsWhenTheSinkSaysSo)
{
    PDFObjectStream stream(PDFObjectDictionary{});
    SetContent(stream, "0 0 1 1 re f 0 0 2 2 re f foo 0 0 3 3 re f");
    int handed = 0;
    PageElementSequence::StreamFromContents(&stream, page, [&](const std::shared_ptr<PageElement>&) {
        ++handed;
        return false;
    });
    EXPECT_EQ(handed, 1);
    // The parse ended before the unknown operator.
    for (const PDFDiagnostic& diagnostic : fixture.doc.file()->GetDiagnostics().Get())
        EXPECT_EQ(diagnostic.text.find("foo"), std::string::npos) << diagnostic.text;
}
