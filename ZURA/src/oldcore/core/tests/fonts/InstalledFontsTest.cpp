// Fonts made from installed faces for new text: a Type 0 font over one
// CID-keyed descendant that embeds the face alone (the chosen face of a
// collection, TrueType outlines as FontFile2, CFF outlines as FontFile3 of
// Subtype OpenType), named only when the face forbids embedding, and
// written back with a subset that keeps glyph indices. Fonts read from the
// file are written as they were read.
#include "doc_test_document.h"
#include "font_test_util.h"
#include "fonts/outline_test_util.h"
#include "fonts/font_document.h"
#include "fonts/system_fonts_test_util.h"

#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "fonts/FontDictionary.h"
#include "fonts/FontResource.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/SystemFonts.h"
#include "fonts/Type0FontResource.h"
#include "resources/Repository.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace Core;

namespace {

using fonttest::Outline;

// A one-page document whose repository sees the catalogue of the given
// folders.
class InstalledFontDocument : fonttest::BuildResources {
public:
    // Building the helper replaces the system font catalogue with one over a single folder and
    // then opens the document, so a test needs one instance, made before it touches the
    // repository.
    explicit InstalledFontDocument(const std::string& folder)
    {
        // The catalogue has to be set before reopen(): a repository created first would have built
        // its family index from whatever catalogue was there before.
        SetSystemFonts(std::make_shared<SystemFonts>(std::vector<std::string>{folder}));
        // The repository builds its family index from the catalogue now.
        reopen();
    }
    // A destructor body runs before the members are destroyed, so the document and its repository
    // still exist while the catalogue is released.
    ~InstalledFontDocument() { ReleaseSystemFonts(); }

    // An empty object map gives a document with no font objects of its own. Assigning the pointer
    // destroys the previous document, so references obtained earlier from repository() or file()
    // no longer hold after a call.
    void reopen() { document = std::make_unique<fonttest::FontDocument>(std::map<int, std::string>{}); }

    Repository& repository() { return *document->document.GetRepository(); }
    PDFFile& file() { return document->document.GetFile(); }

    // Accepts a reference or a direct object, since ResolveObject follows the former. Anything but
    // a dictionary throws, which gtest reports as a failure of the running test, so callers get a
    // plain C++ reference without a null check.
    PDFObjectDictionary& Dictionary(const PDFObject* object)
    {
        auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(const_cast<PDFObject*>(object), &file()));
        if (!dictionary)
            throw std::runtime_error("not a dictionary");
        return *dictionary;
    }
    // Looked up again through the font's reference at each call. After Save, tests call this and
    // the two helpers below again instead of reusing dictionaries fetched earlier.
    PDFObjectDictionary& FontObject(const FontResource& font) { return Dictionary(font.GetReference()); }
    PDFObjectDictionary& Descendant(const FontResource& font)
    {
        // A Type 0 font has exactly one descendant, so element 0 is the whole of the array.
        return Dictionary(GetRequiredArray(FontObject(font), "DescendantFonts", &file())->Get(0));
    }
    PDFObjectDictionary& Descriptor(const FontResource& font)
    {
        return *GetRequiredDictionary(Descendant(font), "FontDescriptor", &file());
    }
    std::string Name(PDFObjectDictionary& dictionary, const char* key)
    {
        return GetRequiredName(dictionary, key, &file())->GetValue();
    }
    // Returns the decoded bytes, or an empty string when the entry is absent. A missing stream and
    // an empty one look alike here, so tests that care about absence check Get(key) against
    // nullptr.
    std::string StreamData(PDFObjectDictionary& dictionary, const char* key)
    {
        PDFObjectStream* stream = GetOptionalStream(dictionary, key, &file());
        return stream ? stream->GetDecodedData(&file()) : std::string();
    }

    std::unique_ptr<fonttest::FontDocument> document;
};

// The codes of characters in a font made from an installed face: two-byte
// glyph indices.
std::vector<std::string> CodesOf(const FontResource& font, const std::u16string& text)
{
    std::vector<std::string> codes;
    // Goes by UTF-16 unit, so a character past U+FFFF would be looked up as two surrogates; the
    // texts used here stay below that. Repeated characters give repeated codes.
    for (char16_t c : text)
        codes.push_back(font.GetCodeForUnicode(c));
    return codes;
}

class InstalledFonts : public ::testing::Test {
protected:
    // The bodies below name installed families and faces directly, and gtest runs SetUp before
    // each of them.
    void SetUp() override { ZURA_REQUIRE_INSTALLED_TEST_FONTS(); }
};

} // namespace

TEST_F(InstalledFonts, ATrueTypeFaceBecomesAType0FontEmbeddingIt)
{
    InstalledFontDocument doc(fonttest::InstalledTestFontFolder());
    std::shared_ptr<FontResource> font = doc.repository().CreateFont(FontKey{u"DejaVu Sans", 1}, 0, true);
    ASSERT_TRUE(font);
    auto* type0 = dynamic_cast<Type0FontResource*>(font.get());
    ASSERT_TRUE(type0);
    EXPECT_TRUE(type0->IsMadeFromInstalledFace());
    EXPECT_TRUE(font->IsModified());

    PDFObjectDictionary& dictionary = doc.FontObject(*font);
    EXPECT_EQ(doc.Name(dictionary, "Subtype"), "Type0");
    // The plain PostScript name, without a subset tag: the tag comes when Save writes a subset.
    EXPECT_EQ(doc.Name(dictionary, "BaseFont"), "DejaVuSans");
    EXPECT_EQ(doc.Name(dictionary, "Encoding"), "Identity-H");
    PDFObjectDictionary& descendant = doc.Descendant(*font);
    EXPECT_EQ(doc.Name(descendant, "Subtype"), "CIDFontType2");
    // Without this entry a CIDFontType2 font uses the identity mapping. Together with Identity-H a
    // code is then its own glyph index: bytes 00 24 are CID 36 and glyph 36.
    EXPECT_EQ(descendant.Get("CIDToGIDMap"), nullptr);
    PDFObjectDictionary* info = GetRequiredDictionary(descendant, "CIDSystemInfo", &doc.file());
    EXPECT_EQ(GetRequiredString(*info, "Ordering", &doc.file())->GetBytes(), "Identity");
    PDFObjectDictionary& descriptor = doc.Descriptor(*font);
    // In the PDF font flags the value 4 is the symbolic bit.
    EXPECT_EQ(GetRequiredInteger(descriptor, "Flags", &doc.file())->GetIntValue(), 4);
    const std::string program = doc.StreamData(descriptor, "FontFile2");
    // Until the font is saved, the descriptor holds the entire font file byte for byte.
    EXPECT_EQ(program, fonttest::ReadFile(fonttest::kDejaVuSans));
    PDFObjectStream* stream = GetOptionalStream(descriptor, "FontFile2", &doc.file());
    // Length1 counts the decoded bytes of a TrueType program, so it is compared with the decoded
    // size and not with the stream's stored Length.
    EXPECT_EQ(GetIntegerValue(PDFObjectCast<PDFObjectInt>(stream->GetEntry("Length1"))),
        static_cast<std::int64_t>(program.size()));

    // Codes are glyph indices of the face; widths and text come back.
    CFree_Type freeType;
    auto face = freeType.CreateFaceFromFile(fonttest::kDejaVuSans);
    face->SelectWindowsUnicodeCharmap();
    const std::string code = font->GetCodeForUnicode(u'ß');
    ASSERT_EQ(code.size(), 2u);
    EXPECT_EQ(font->GetGlyphIndex(code), face->GetCharIndex(u'ß'));
    EXPECT_EQ(font->GetUnicode(code), u'ß');
    // The font's width is a fraction of the font size, while the face's advance is in thousandths,
    // so an advance of 600 matches a width of 0.6. The tolerance leaves room for rounding to a
    // whole thousandth.
    EXPECT_NEAR(font->GetWidth(code), face->GetGlyphAdvance(face->GetCharIndex(u'ß')) / 1000, 0.001);

    // The same face again: the same font, made once.
    EXPECT_EQ(doc.repository().CreateFont(FontKey{u"DejaVu Sans", 1}, 0, true), font);
    // Comparing shared pointers compares identity, so the lookup by file path and face index has
    // to reach the very object that the lookup by family made.
    EXPECT_EQ(doc.repository().FindSystemFontByPath(fonttest::InstalledTestFontFolder() + "/DejaVuSans.ttf", 0), font);
}

TEST_F(InstalledFonts, AFaceOfACollectionIsEmbeddedAlone)
{
    InstalledFontDocument doc(fonttest::InstalledTestFontFolder());
    // The second face of wqy-microhei.ttc.
    std::shared_ptr<FontResource> font = doc.repository().CreateFont(FontKey{u"WenQuanYi Micro Hei Mono", 1}, 0, true);
    ASSERT_TRUE(font);
    EXPECT_EQ(doc.Name(doc.FontObject(*font), "BaseFont"), "WenQuanYiMicroHeiMono");
    const std::string program = doc.StreamData(doc.Descriptor(*font), "FontFile2");
    ASSERT_GE(program.size(), 4u);
    // The length is given because the literal contains zero bytes; without it the string would end
    // at the first one and be empty. A collection would begin with the tag ttcf instead.
    EXPECT_EQ(program.substr(0, 4), std::string("\0\1\0\0", 4)) << "a single TrueType font, not a collection";
    CFree_Type freeType;
    auto embedded = freeType.CreateFace(program);
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->GetNames().GetPostScriptName(), u"WenQuanYiMicroHeiMono");
    // Face indices count from 0, so 1 selects the second face.
    auto installed = freeType.CreateFaceFromFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1);
    installed->SelectWindowsUnicodeCharmap();
    const std::uint32_t glyph = installed->GetCharIndex(u'中');
    EXPECT_EQ(font->GetGlyphIndex(font->GetCodeForUnicode(u'中')), glyph);
    // Equal indices alone would not show that the extracted program kept its glyph order; equal
    // outlines at the same index do.
    EXPECT_EQ(Outline(*embedded, glyph), Outline(*installed, glyph));
}

TEST_F(InstalledFonts, CffOutlinesAreEmbeddedAsOpenType)
{
    InstalledFontDocument doc(fonttest::InstalledTestFontFolder());
    std::shared_ptr<FontResource> font = doc.repository().CreateFont(FontKey{u"C059", 0}, 0, true);
    ASSERT_TRUE(font);
    // The descendant's type follows the outlines: CIDFontType0 for CFF, where the TrueType face
    // above gave CIDFontType2.
    EXPECT_EQ(doc.Name(doc.Descendant(*font), "Subtype"), "CIDFontType0");
    PDFObjectDictionary& descriptor = doc.Descriptor(*font);
    EXPECT_EQ(descriptor.Get("FontFile2"), nullptr);
    PDFObjectStream* stream = GetOptionalStream(descriptor, "FontFile3", &doc.file());
    ASSERT_TRUE(stream);
    EXPECT_EQ(GetRequiredName(*stream, "Subtype", &doc.file())->GetValue(), "OpenType");
    EXPECT_EQ(stream->GetDecodedData(&doc.file()).substr(0, 4), "OTTO");
    // The value 65536 is bit 17 of the PDF font flags, which declares a font without lower-case
    // letters.
    EXPECT_EQ(GetRequiredInteger(descriptor, "Flags", &doc.file())->GetIntValue() & 65536, 0);
    const std::string code = font->GetCodeForUnicode(u'A');
    const std::uint32_t glyph = font->GetGlyphIndex(code);
    // Glyph 0 is the missing-glyph shape, and with it the outline comparison at the end would
    // prove nothing about the letter A.
    EXPECT_NE(glyph, 0u);

    // Written back, the program is an OpenType subset with the glyph at its
    // own index.
    const std::string original = stream->GetDecodedData(&doc.file());
    // Codes have to be marked as used before Save, which picks the subset's glyphs from them. The
    // full program was copied out beforehand, because the descriptor may point to another stream
    // afterwards.
    font->AddUsedCode(&code, 1);
    font->Save(doc.repository());
    PDFObjectStream* subset = GetOptionalStream(doc.Descriptor(*font), "FontFile3", &doc.file());
    ASSERT_TRUE(subset);
    EXPECT_EQ(GetRequiredName(*subset, "Subtype", &doc.file())->GetValue(), "OpenType");
    const std::string program = subset->GetDecodedData(&doc.file());
    EXPECT_EQ(program.substr(0, 4), "OTTO");
    EXPECT_LT(program.size(), original.size() / 2);
    CFree_Type freeType;
    auto subsetFace = freeType.CreateFace(program);
    auto originalFace = freeType.CreateFace(original);
    ASSERT_TRUE(subsetFace);
    EXPECT_EQ(Outline(*subsetFace, glyph), Outline(*originalFace, glyph));
}

TEST_F(InstalledFonts, AFaceThatForbidsEmbeddingIsNamedOnly)
{
    // DejaVu Sans with fsType 2 (restricted licence).
    char name[] = "/tmp/zura-restricted-font-XXXXXX";
    // mkdtemp writes the generated name over the X characters, so the template has to be a
    // writable array and the folder name is read from it after the call.
    ASSERT_TRUE(mkdtemp(name));
    const std::string folder = name;
    std::string bytes = fonttest::ReadFile(fonttest::kDejaVuSans);
    // Bytes 4 and 5 of an sfnt file hold the table count, high byte first. The casts keep bytes
    // above 127 from being sign-extended: 00 13 gives 19.
    const std::size_t tables = (static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]);
    bool patched = false;
    for (std::size_t i = 0; i < tables; ++i) {
        // The table directory follows a 12-byte header in records of 16 bytes, so record 0 starts
        // at byte 12 and record 1 at byte 28.
        const std::size_t record = 12 + 16 * i;
        if (bytes.compare(record, 4, "OS/2") != 0)
            continue;
        std::size_t offset = 0;
        // Bytes 8 to 11 of a record are the table's position in the file, high byte first: 00 00
        // 01 58 becomes 0x158, or 344.
        for (int k = 0; k < 4; ++k)
            offset = offset << 8 | static_cast<unsigned char>(bytes[record + 8 + static_cast<std::size_t>(k)]);
        // The fsType field is the 16-bit number at byte 8 of the OS/2 table, so these two bytes
        // store 0x0002.
        bytes[offset + 8] = 0;
        bytes[offset + 9] = 2;
        patched = true;
    }
    // If no OS/2 record was found the font would still permit embedding, and the later failures
    // would point at the wrong cause.
    ASSERT_TRUE(patched);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the catalogue looks at the folder.
    std::ofstream(folder + "/Restricted.ttf", std::ios::binary) << bytes;

    InstalledFontDocument doc(folder);
    std::shared_ptr<FontResource> font = doc.repository().CreateFont(FontKey{u"DejaVu Sans", 1}, 0, true);
    // The file and folder are removed before the next ASSERT can leave the test early; the checks
    // after this run with the file gone. The file goes first because rmdir needs an empty folder.
    unlink((folder + "/Restricted.ttf").c_str());
    rmdir(folder.c_str());
    ASSERT_TRUE(font);
    PDFObjectDictionary& descriptor = doc.Descriptor(*font);
    EXPECT_EQ(descriptor.Get("FontFile2"), nullptr);
    EXPECT_EQ(descriptor.Get("FontFile3"), nullptr);
    EXPECT_EQ(doc.Name(descriptor, "FontName"), "DejaVuSans");
    // Named only, it is written as it was made: nothing to subset.
    font->AddUsedCode(CodesOf(*font, u"A").data(), 1);
    font->Save(doc.repository());
    // Still no six-letter tag, since a tag would announce a subset that does not exist.
    EXPECT_EQ(doc.Name(doc.FontObject(*font), "BaseFont"), "DejaVuSans");
}

TEST_F(InstalledFonts, SavingWritesASubsetKeepingGlyphIndices)
{
    InstalledFontDocument doc(fonttest::InstalledTestFontFolder());
    std::shared_ptr<FontResource> font = doc.repository().CreateFont(FontKey{u"DejaVu Sans", 1}, 0, true);
    ASSERT_TRUE(font);
    // Copied by value, so that the number from before Save is at hand for the comparison.
    const PDFObjectReference reference = *font->GetReference();
    const std::u16string text = u"Grüße ☃ 123";
    const std::vector<std::string> codes = CodesOf(*font, text);
    font->AddUsedCode(codes.data(), codes.size());

    std::unique_ptr<PDFObject> saved = font->Save(doc.repository());
    auto* savedReference = PDFObjectCast<PDFObjectReference>(saved.get());
    ASSERT_TRUE(savedReference);
    // Keeping the object number means that whatever already refers to the font finds the rewritten
    // dictionary.
    EXPECT_EQ(savedReference->GetNumber(), reference.GetNumber());

    PDFObjectDictionary& dictionary = doc.FontObject(*font);
    const std::string baseFont = doc.Name(dictionary, "BaseFont");
    EXPECT_TRUE(std::regex_match(baseFont, std::regex("[A-Z]{6}\\+DejaVuSans"))) << baseFont;
    EXPECT_EQ(doc.Name(dictionary, "Encoding"), "Identity-H");
    PDFObjectDictionary& descendant = doc.Descendant(*font);
    // The Type 0 font, its descendant and the descriptor have to carry the same tagged name.
    EXPECT_EQ(doc.Name(descendant, "BaseFont"), baseFont);
    // Glyphs keep their indices in the subset, so codes already written in page content stay valid
    // without a map.
    EXPECT_EQ(descendant.Get("CIDToGIDMap"), nullptr);
    PDFObjectDictionary& descriptor = doc.Descriptor(*font);
    EXPECT_EQ(doc.Name(descriptor, "FontName"), baseFont);

    const std::string original = fonttest::ReadFile(fonttest::kDejaVuSans);
    const std::string subset = doc.StreamData(descriptor, "FontFile2");
    ASSERT_FALSE(subset.empty());
    EXPECT_LT(subset.size(), original.size() / 10);
    CFree_Type freeType;
    auto subsetFace = freeType.CreateFace(subset);
    auto originalFace = freeType.CreateFace(original);
    ASSERT_TRUE(subsetFace);
    for (const std::string& code : codes) {
        const std::uint32_t glyph = font->GetGlyphIndex(code);
        EXPECT_NE(glyph, 0u);
        // The same index is used in both faces; a subset that renumbered its glyphs would give a
        // different outline or none.
        EXPECT_EQ(Outline(*subsetFace, glyph), Outline(*originalFace, glyph)) << glyph;
        EXPECT_EQ(subsetFace->GetGlyphAdvance(glyph), originalFace->GetGlyphAdvance(glyph));
    }

    // The ToUnicode map lists the used codes (and the space) only.
    const std::string cmap = doc.StreamData(dictionary, "ToUnicode");
    // GetCharIndex looks in the selected character map, so the Unicode one is chosen before asking
    // for the snowman's glyph.
    originalFace->SelectWindowsUnicodeCharmap();
    char entry[32];
    std::snprintf(entry, sizeof entry, "<%04x><2603>", originalFace->GetCharIndex(u'☃'));
    EXPECT_NE(cmap.find(entry), std::string::npos) << cmap;
    // The text has eleven characters, but the space occurs twice, which leaves ten entries.
    EXPECT_NE(cmap.find("10 beginbfchar"), std::string::npos) << cmap; // G r ü ß e space ☃ 1 2 3
    // The search covers both sides of the map. U+0024, the dollar sign, is not in the text either,
    // so it cannot produce this string as a target.
    EXPECT_EQ(cmap.find("<0024>"), std::string::npos) << "no entry for an unused glyph";

    // Saved again, the same bytes.
    font->Save(doc.repository());
    EXPECT_EQ(doc.StreamData(doc.Descriptor(*font), "FontFile2"), subset);
}

// Every page naming the font saves it: saved again with the same glyphs it
// writes nothing new; a glyph more and the next save writes a new subset.
TEST_F(InstalledFonts, ASubsetIsWrittenAgainOnlyForNewGlyphs)
{
    InstalledFontDocument doc(fonttest::InstalledTestFontFolder());
    std::shared_ptr<FontResource> font = doc.repository().CreateFont(FontKey{u"DejaVu Sans", 1}, 0, true);
    ASSERT_TRUE(font);
    // Reads the raw FontFile2 entry afresh at each call and gives its object number, or -1 when
    // the entry is not a reference. A new number shows that a new program was written, even if its
    // bytes were the same.
    const auto programNumber = [&] {
        auto* program = PDFObjectCast<PDFObjectReference>(doc.Descriptor(*font).Get("FontFile2"));
        return program ? static_cast<int64_t>(program->GetNumber()) : -1;
    };
    const std::vector<std::string> first = CodesOf(*font, u"ab");
    font->AddUsedCode(first.data(), first.size());
    font->Save(doc.repository());
    const int64_t written = programNumber();
    // Rules out -1, which would otherwise make the equality check after the repeated saves pass
    // without any program.
    ASSERT_GE(written, 0);
    const std::string subset = doc.StreamData(doc.Descriptor(*font), "FontFile2");

    for (int k = 0; k < 3; ++k)
        font->Save(doc.repository());
    EXPECT_EQ(programNumber(), written);
    EXPECT_EQ(doc.StreamData(doc.Descriptor(*font), "FontFile2"), subset);

    const std::vector<std::string> more = CodesOf(*font, u"z");
    // Used codes add up: z joins a and b from the first round and does not replace them.
    font->AddUsedCode(more.data(), more.size());
    font->Save(doc.repository());
    EXPECT_NE(programNumber(), written);
    const std::string grown = doc.StreamData(doc.Descriptor(*font), "FontFile2");
    CFree_Type freeType;
    auto face = freeType.CreateFace(grown);
    ASSERT_TRUE(face);
    // An empty outline would mean that z kept its slot but lost its shape.
    EXPECT_FALSE(Outline(*face, font->GetGlyphIndex(more[0])).empty());
    // Three characters were used, and the fourth entry is the space, which is listed although no
    // code for it was marked.
    EXPECT_NE(doc.StreamData(doc.FontObject(*font), "ToUnicode").find("4 beginbfchar"), std::string::npos)
        << "a b z and the space";
}

// A Type 0 font of the file, modified, keeps its encoding, CIDToGIDMap and
// collection: its codes are not glyph indices.
TEST(InstalledFontsWriting, AFontReadFromTheFileIsWrittenAsItWasRead)
{
    const std::string program = fonttest::ReadFile(fonttest::kDejaVuSans);
    // The map in object 13 holds two bytes for each CID: CID 0 gives glyph 0, CID 1 glyph 0x24 and
    // CID 2 glyph 0x25. Codes and glyph indices therefore differ, unlike in the fonts made from
    // installed faces.
    fonttest::FontDocument doc({
        {10, "<</Type/Font/Subtype/Type0/BaseFont/DejaVuSans/Encoding/Identity-H/DescendantFonts[11 0 R]>>"},
        {11,
            "<</Type/Font/Subtype/CIDFontType2/BaseFont/DejaVuSans/CIDToGIDMap 13 0 R"
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 4>>/FontDescriptor 12 0 R>>"},
        {12,
            "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 4/FontBBox[0 0 1000 1000]/ItalicAngle 0"
            "/Ascent 900/Descent -200/CapHeight 700/StemV 80/FontFile2 14 0 R>>"},
        {13, fonttest::Stream("", std::string("\0\0\0\x24\0\x25", 6))},
        {14, fonttest::Stream("/Length1 " + std::to_string(program.size()), program)},
    });
    std::shared_ptr<FontResource> font = doc.Font(10);
    ASSERT_TRUE(font);
    font->SetModified(true);
    // The explicit length is needed because the code begins with a zero byte. Code 00 01 is CID 1,
    // which the map sends to glyph 36.
    const std::string code("\0\1", 2);
    font->AddUsedCode(&code, 1);
    std::unique_ptr<PDFObject> saved = font->Save(*doc.document.GetRepository());
    auto* reference = PDFObjectCast<PDFObjectReference>(saved.get());
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetNumber(), 10u);
    PDFFile& file = doc.document.GetFile();
    auto* descendant = PDFObjectCast<PDFObjectDictionary>(file.LoadObjByRef(PDFObjectReference(11, 0)));
    ASSERT_TRUE(descendant);
    // Without the map, code 00 01 would show glyph 1 instead of glyph 36.
    EXPECT_NE(descendant->Get("CIDToGIDMap"), nullptr);
    EXPECT_EQ(GetRequiredName(*descendant, "BaseFont", &file)->GetValue(), "DejaVuSans");
    auto* type0 = PDFObjectCast<PDFObjectDictionary>(file.LoadObjByRef(PDFObjectReference(10, 0)));
    // The dictionary had no ToUnicode entry when read, and saving adds none.
    EXPECT_EQ(type0->Get("ToUnicode"), nullptr);
}
