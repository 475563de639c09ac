// The standard fonts' Type 1 programs: read whole from their files, opened by
// FreeType in place, and the errors when the files are missing or damaged.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standard-fonts/StandardFontPrograms.h"
#include "standard-fonts/StandardFontTable.h"

namespace {

namespace fs = std::filesystem;
using Core::StandardFontTable;

// Checks the font programs in the standard font table three ways: opened by FreeType, read as raw
// PFB bytes, and built from folders that are damaged or absent. Tests of sound programs share the
// process's table through Table() and point FreeType straight at the bytes it holds. Tests of
// broken input construct separate StandardFontTable objects, so a failed build there leaves the
// shared table alone. FreeTypeLibrary and Face release their handles by scope, and a library has
// to outlive the faces opened from it.
const std::string kStagedFolder = ZURA_RESOURCES_DIR "/fonts/standard";

// Each use calls Initialize, so a test can run alone or in any order: the first call builds the
// table and later calls return that same object.
const StandardFontTable& Table()
{
    return StandardFontTable::Initialize(kStagedFolder);
}

// Declare it before the Face objects that use it. Locals are destroyed in reverse order, and
// FT_Done_FreeType also destroys the faces still open in the library, so a Face that outlived it
// would free its handle twice.
class FreeTypeLibrary {
public:
    FreeTypeLibrary() { EXPECT_EQ(FT_Init_FreeType(&library_), 0); }
    ~FreeTypeLibrary() { FT_Done_FreeType(library_); }
    FT_Library get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

// Opened in place on an entry's bytes, as the font code opens it.
class Face {
public:
    Face(const FreeTypeLibrary& freetype, const Core::StandardFontData& entry)
    {
        // A reference, not a copy: FT_New_Memory_Face keeps using the caller's buffer until
        // FT_Done_Face, and a local string would be gone when the constructor returns.
        const std::string& program = entry.description.fontFile.fontFileData;
        // A constructor cannot use ASSERT, which returns from the function. On failure face_ stays
        // null, so callers check get() before using the face.
        EXPECT_EQ(FT_New_Memory_Face(freetype.get(), reinterpret_cast<const FT_Byte*>(program.data()),
                                     static_cast<FT_Long>(program.size()), 0, &face_),
                  0);
    }
    ~Face()
    {
        if (face_)
            FT_Done_Face(face_);
    }
    FT_Face get() const { return face_; }

    // The glyph name the selected charmap gives code, or "" for none.
    std::string NameOfCode(FT_ULong code) const
    {
        // Reads the charmap selected at that moment, so the caller must call FT_Select_Charmap
        // first for the encoding it wants to test.
        const FT_UInt glyph = FT_Get_Char_Index(face_, code);
        char name[64] = {};
        // Index 0 is FreeType's answer for a code the charmap does not map. Without this test such
        // codes would yield the name of glyph 0, normally ".notdef", and not "".
        if (glyph == 0 || FT_Get_Glyph_Name(face_, glyph, name, sizeof name) != 0)
            return "";
        return name;
    }

private:
    FT_Face face_ = nullptr;
};

TEST(StandardFontPrograms, EveryProgramOpensInPlaceAsAType1Face)
{
    FreeTypeLibrary freetype;
    for (std::size_t i = 0; i < StandardFontTable::Count; ++i) {
        const Core::StandardFontData& entry = Table()[i];
        SCOPED_TRACE(entry.description.FontName);
        const Face opened(freetype, entry);
        const FT_Face face = opened.get();
        ASSERT_TRUE(face);
        EXPECT_STREQ(FT_Get_Font_Format(face), "Type 1");
        EXPECT_GT(face->num_glyphs, 100);
        // Sizes are in 1/64 point: 1000 * 64 is 1000 points, or 1000 pixels to the em at 72 dpi.
        // This only shows that the face accepts a size, since the advances below are loaded
        // unscaled.
        EXPECT_EQ(FT_Set_Char_Size(face, 1000 * 64, 1000 * 64, 72, 72), 0);

        // URW's programs are metric-compatible with Adobe's fonts: the glyphs
        // the width map names are in the program, and nearly all have the
        // same advance. Known exceptions in fonts-urw-base35: no
        // "commaaccent", and a few signs and caron letters (Times "summation"
        // 1000 against 600, Helvetica "fraction" 278 against 167, ...).
        std::vector<std::string> missing;
        // Declared inside the loop, so the limit of 12 below applies to each font separately and
        // not to the whole table.
        int differing = 0;
        for (const auto& [name, width] : entry.widths) {
            const FT_UInt glyph = FT_Get_Name_Index(face, name.c_str());
            if (glyph == 0) {
                missing.push_back(name);
                continue;
            }
            // FT_LOAD_NO_SCALE leaves the advance in font units, the scale of the width map, so
            // the two compare as whole numbers without rounding.
            ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
            differing += face->glyph->metrics.horiAdvance != static_cast<FT_Pos>(width);
        }
        EXPECT_TRUE(missing.empty() || missing == std::vector<std::string>{"commaaccent"})
            << testing::PrintToString(missing);
        EXPECT_LE(differing, 12);
    }
}

// The Latin programs carry StandardEncoding; Symbol and ZapfDingbats carry
// encodings of their own whose every glyph has a width in the entry's map.
TEST(StandardFontPrograms, BuiltInEncodingsNameTheMappedGlyphs)
{
    FreeTypeLibrary freetype;
    for (std::size_t i = 0; i < 12; ++i) {
        const Face face(freetype, Table()[i]);
        ASSERT_TRUE(face.get());
        SCOPED_TRACE(Table()[i].description.FontName);
        // FreeType selects a Unicode charmap by default when it has one. Code 0341 is 225, which
        // is "aacute" in Unicode but "AE" in StandardEncoding, so the checks below need this
        // explicit choice.
        ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_ADOBE_STANDARD), 0);
        EXPECT_EQ(face.NameOfCode('A'), "A");
        EXPECT_EQ(face.NameOfCode(0341), "AE");
        EXPECT_EQ(face.NameOfCode(0373), "germandbls");
    }
    const struct {
        std::size_t index;
        FT_ULong code;
        const char* name;
    } symbolic[] = {{12, 'a', "alpha"}, {12, 'A', "Alpha"}, {12, 0xE5, "summation"},
                    {13, '!', "a1"},    {13, 'A', "a10"},   {13, 0xFE, "a191"}};
    for (const auto& c : symbolic) {
        const Face face(freetype, Table()[c.index]);
        ASSERT_TRUE(face.get());
        // The custom charmap is the encoding written in the program itself. Through it the code of
        // 'a' reaches "alpha" in entry 12.
        ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_ADOBE_CUSTOM), 0);
        EXPECT_EQ(face.NameOfCode(c.code), c.name);
    }
    for (std::size_t i : {12, 13}) {
        const Face face(freetype, Table()[i]);
        ASSERT_TRUE(face.get());
        ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_ADOBE_CUSTOM), 0);
        int named = 0;
        for (FT_ULong code = 0; code < 256; ++code) {
            const std::string name = face.NameOfCode(code);
            if (name.empty())
                continue;
            ++named;
            EXPECT_EQ(Table()[i].widths.count(name), 1u) << i << " " << code << " " << name;
        }
        // Codes without a glyph are skipped above, so an encoding that named nothing would pass
        // the loop. This lower bound rules that out.
        EXPECT_GE(named, 188) << i;
    }
}

TEST(StandardFontPrograms, ProgramsAreWholePfbFiles)
{
    for (std::size_t i = 0; i < StandardFontTable::Count; ++i) {
        const Core::FontDescription& d = Table()[i].description;
        const std::string& program = d.fontFile.fontFileData;
        SCOPED_TRACE(d.FontName);
        // Stops the test before program[1] and program.size() - 2 are read from a string too short
        // to have them.
        ASSERT_GE(program.size(), 8u);
        // The cast matters where char is signed: byte 0x80 would otherwise compare as -128. A PFB
        // segment opens with 128 and a type, 1 for ASCII text, and the file closes with 128 and 3.
        EXPECT_EQ(static_cast<unsigned char>(program[0]), 128);
        EXPECT_EQ(static_cast<unsigned char>(program[1]), 1);
        EXPECT_EQ(static_cast<unsigned char>(program[program.size() - 2]), 128);
        EXPECT_EQ(static_cast<unsigned char>(program[program.size() - 1]), 3);
        // The bytes hold zeros: the length is never taken from the first one.
        EXPECT_LT(program.find('\0'), program.size());
        EXPECT_EQ(Core::FindPfbLayoutFault(program), "");
        // The first segment's header takes six bytes, the marker, the type and a four-byte length,
        // so the font's own text starts at offset 6.
        EXPECT_EQ(program.compare(6, 20, "%!PS-AdobeFont-1.0: "), 0);
    }
    // Entry 0 holds its file byte for byte.
    std::ifstream file(kStagedFolder + "/NimbusRoman-Regular.pfb", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. If the file did
    // not open, onDisk would be empty and the comparison would fail, as entry 0 has at least 8
    // bytes.
    const std::string onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Table()[0].description.fontFile.fontFileData, onDisk);
}

TEST(StandardFontPrograms, TheProcessTableIsBuiltOnceAndStaysInPlace)
{
    const StandardFontTable& first = Table();
    // The address is kept as well as the table's, because open faces point at these bytes and a
    // later call must not move them.
    const char* bytes = first[5].description.fontFile.fontFileData.data();
    EXPECT_EQ(&StandardFontTable::Instance(), &first);
    // The folder counts only for the call that builds the table, so a different path is ignored
    // here and raises no error.
    EXPECT_EQ(&StandardFontTable::Initialize("/elsewhere"), &first);
    EXPECT_EQ(StandardFontTable::Instance()[5].description.fontFile.fontFileData.data(), bytes);
}

TEST(StandardFontPrograms, PfbLayoutFaultsAreNamed)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, where a plain C string would end at the first. In the
    // first row the length 01 00 00 00, low byte first, covers "a", the next segment's length 2
    // covers ff 00, and 80 03 ends the file. In the row with length 4, the four bytes "ab" 80 03
    // all count as data, so no end marker is left.
    const struct {
        std::string bytes;
        bool sound;
    } cases[] = {
        {"\x80\x01\x01\0\0\0a\x80\x02\x02\0\0\0\xff\0\x80\x03"s, true},
        {"\x80\x01\0\0\0\0\x80\x03"s, true},
        {""s, false},
        {"\x80"s, false},
        {"\x80\x01\x01\0\0\0a"s, false},                       // no end marker
        {"\x80\x01\x01\0\0\0a\x80\x03\x00"s, false},           // bytes after the end
        {"\x80\x01\xff\xff\xff\xff" "abc\x80\x03"s, false},    // length past the file
        {"\x80\x01\x04\0\0\0ab\x80\x03"s, false},              // length past the file
        {"\x7f\x01\0\0\0\0\x80\x03"s, false},                  // not a segment
        {"\x80\x04\0\0\0\0\x80\x03"s, false},                  // unknown type
        {"\x80\x02\0\0\0\0\x80\x03"s, false},                  // binary first
        {"\x80\x01\0\0"s, false},                              // header cut short
        {"\x80\x03"s, false},                                  // no ASCII segment at all
    };
    for (const auto& c : cases) {
        const std::string fault = Core::FindPfbLayoutFault(c.bytes);
        // Only whether a fault is reported is compared. An empty string means a sound layout, and
        // the wording is free to change.
        EXPECT_EQ(fault.empty(), c.sound) << testing::PrintToString(c.bytes) << ": " << fault;
    }
}

// A folder holding the 14 programs as links, one of them replaced.
class BrokenFolder : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture running at the same time
        // in separate processes do not delete each other's folder.
        folder_ = fs::path(ZURA_TEST_BINARY_DIR) / "standard-fonts-broken" /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted run left behind, since create_symlink fails when the name
        // already exists.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The links need an absolute target: a relative one would be looked up from the folder
        // that holds the link.
        for (const auto& file : fs::directory_iterator(fs::canonical(kStagedFolder)))
            fs::create_symlink(file.path(), folder_ / file.path().filename());
    }
    // remove_all deletes the links themselves and does not follow them, so the staged programs
    // stay.
    void TearDown() override { fs::remove_all(folder_); }

    void Replace(const std::string& name, const std::string& bytes)
    {
        // The link has to go first. Opening it for writing would follow it and overwrite the
        // staged program that the other tests read.
        fs::remove(folder_ / name);
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    // Builds a table of its own from folder_ and returns the error's text, or "" when the build
    // succeeds. An exception of another type passes through and fails the test.
    std::string BuildError()
    {
        try {
            StandardFontTable table(folder_.string());
        } catch (const Core::StandardFontError& error) {
            return error.what();
        }
        return "";
    }

    fs::path folder_;
};

// The control for the tests below: a folder of links builds as it is, so their errors come from
// the one file they change.
TEST_F(BrokenFolder, ASoundFolderBuilds)
{
    EXPECT_EQ(BuildError(), "");
}

TEST_F(BrokenFolder, AMissingProgramNamesItsFontAndTheRemedy)
{
    fs::remove(folder_ / "StandardSymbolsPS.pfb");
    const std::string message = BuildError();
    EXPECT_NE(message.find("Symbol"), std::string::npos) << message;
    EXPECT_NE(message.find("StandardSymbolsPS.pfb"), std::string::npos) << message;
    EXPECT_NE(message.find("fonts-urw-base35"), std::string::npos) << message;
    EXPECT_NE(message.find("ZURA_STANDARD_FONTS_DIR"), std::string::npos) << message;
}

TEST_F(BrokenFolder, ADamagedProgramIsRefused)
{
    std::ifstream file(folder_ / "D050000L.pfb", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The first half keeps the opening header but loses the closing marker, so a check of the
    // first bytes alone would accept it.
    Replace("D050000L.pfb", bytes.substr(0, bytes.size() / 2));
    std::string message = BuildError();
    EXPECT_NE(message.find("ZapfDingbats"), std::string::npos) << message;
    EXPECT_NE(message.find("not a PFB file"), std::string::npos) << message;

    // The eexec text form (.t1) of the same font is not a PFB file either.
    Replace("D050000L.pfb", "%!PS-AdobeFont-1.0: D050000L\n");
    message = BuildError();
    EXPECT_NE(message.find("not a PFB file"), std::string::npos) << message;
}

TEST_F(BrokenFolder, AFolderInPlaceOfAProgramIsRefused)
{
    fs::remove(folder_ / "NimbusSans-Bold.pfb");
    // The name still exists, so a test for existence alone would pass. The program must be a
    // regular file.
    fs::create_directory(folder_ / "NimbusSans-Bold.pfb");
    const std::string message = BuildError();
    EXPECT_NE(message.find("Helvetica-Bold"), std::string::npos) << message;
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
}

TEST(StandardFontFolder, AMissingFolderFailsWithAClearMessage)
{
    try {
        StandardFontTable table("/nonexistent/standard-fonts");
        FAIL() << "built from a missing folder";
    } catch (const Core::StandardFontError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Times-Roman"), std::string::npos) << message;
        EXPECT_NE(message.find("the folder /nonexistent/standard-fonts does not exist"), std::string::npos)
            << message;
        EXPECT_NE(message.find("fonts-urw-base35"), std::string::npos) << message;
    }
}

TEST(StandardFontFolder, TheEnvironmentOverridesDebiansFolder)
{
    const char* saved = std::getenv(Core::kStandardFontFolderVariable);
    // Copied at once, because the pointer from getenv may become invalid when setenv or unsetenv
    // changes the variable.
    const std::string savedValue = saved ? saved : "";

    unsetenv(Core::kStandardFontFolderVariable);
    EXPECT_EQ(Core::DefaultStandardFontFolder(), "/usr/share/fonts/X11/Type1");
    setenv(Core::kStandardFontFolderVariable, "/opt/fonts", 1);
    EXPECT_EQ(Core::DefaultStandardFontFolder(), "/opt/fonts");
    // A variable that is set but empty counts as not set and gives the default folder.
    setenv(Core::kStandardFontFolderVariable, "", 1);
    EXPECT_EQ(Core::DefaultStandardFontFolder(), "/usr/share/fonts/X11/Type1");

    // Tells a variable that was unset from one that was empty, which savedValue alone cannot. The
    // checks above are all EXPECT, so a failed one does not skip this step.
    if (saved)
        setenv(Core::kStandardFontFolderVariable, savedValue.c_str(), 1);
    else
        unsetenv(Core::kStandardFontFolderVariable);
}

}  // namespace
