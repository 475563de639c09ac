// The installed-font catalogue: the scan of a folder of fonts (every face of
// a collection, formats, styles, files that are not fonts) and the name
// lookup's three stages.
#include "fonts/SystemFonts.h"

#include "fonts/FreeTypeFace.h"

#include "font_test_util.h"
#include "fonts/system_fonts_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Core;
using Entry = SystemFonts::FontEntry;

namespace {

Entry Face(bool trueType, std::u16string postScript, std::u16string styled)
{
    Entry entry;
    entry.trueType = trueType;
    entry.postScriptName = std::move(postScript);
    entry.styledName = std::move(styled);
    return entry;
}

const Entry* Find(const SystemFonts::FontList& list, const std::u16string& name)
{
    auto it = SystemFonts::FindInList(list, name);
    return it == list.end() ? nullptr : &*it;
}

const Entry* EntryOf(const SystemFonts::FontList& list, const std::string& file, int face)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& entry) {
        return entry.path.size() >= file.size()
            && entry.path.compare(entry.path.size() - file.size(), file.size(), file) == 0 && entry.faceIndex == face;
    });
    return it == list.end() ? nullptr : &*it;
}

std::string Narrow(const std::u16string& text)
{
    return WStringToUtf8(text);
}

// Where the catalogue's entries differ from what FreeType reads when it
// opens each face: one line per difference.
std::vector<std::string> DisagreementsWithOpenedFaces(const SystemFonts::FontList& list)
{
    std::vector<std::string> differences;
    CFree_Type freeType;
    for (const Entry& entry : list) {
        const std::string where = entry.path + " face " + std::to_string(entry.faceIndex) + ": ";
        auto face = freeType.CreateFaceFromFile(entry.path, entry.faceIndex);
        if (!face) {
            differences.push_back(where + "does not open");
            continue;
        }
        FontNames names = face->GetNames();
        // fontconfig names a Type 1 face "<family> <style>", which is its
        // FullName except for a regular face whose FullName is its family
        // alone ("Nimbus Sans"): that one is listed as "Nimbus Sans
        // Regular", the one name the listing cannot know without opening
        // the file.
        if (!face->GetFormat() && names.styledName == names.family && entry.styledName == names.family + u" Regular") {
            names.styledName = entry.styledName;
            names.postScriptName = entry.postScriptName;
        }
        const struct {
            const char* what;
            std::string listed, opened;
        } fields[] = {
            {"format", entry.trueType ? "TrueType" : "other", face->GetFormat() == 1 ? "TrueType" : "other"},
            {"PostScript name", Narrow(entry.postScriptName), Narrow(names.postScriptName)},
            {"styled name", Narrow(entry.styledName), Narrow(names.styledName)},
            {"family", Narrow(entry.family), Narrow(names.family)},
            {"style", std::to_string(entry.style), std::to_string(face->GetStyleFlags() & 3)},
        };
        for (const auto& field : fields) {
            if (field.listed != field.opened)
                differences.push_back(where + field.what + " \"" + field.listed + "\", opened \"" + field.opened
                    + "\"");
        }
    }
    return differences;
}

} // namespace

TEST(SystemFonts, EditDistanceCountsInsertionsDeletionsAndSubstitutions)
{
    struct Case {
        std::u16string a, b;
        std::size_t distance;
    };
    const Case cases[] = {
        {u"", u"", 0},
        {u"", u"Arial", 5},
        {u"Arial", u"Arial", 0},
        {u"Arial", u"Ariel", 1},
        {u"Mangul Gothic", u"Malgun Gothic", 2},
        {u"kitten", u"sitting", 3},
        {u"Tahoma", u"Thaoma", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b), c.distance);
        EXPECT_EQ(EditDistance(c.b, c.a), c.distance);
    }
}

TEST(SystemFonts, LookupStagesAndTheirOrder)
{
    const SystemFonts::FontList list = {
        Face(false, u"Garamond-Type1", u"Garamond Type1"),    // 0
        Face(true, u"Candara", u"Candara,Regular"),           // 1
        Face(true, u"TimesNewRomanPSMT", u"Times New Roman"), // 2
        Face(true, u"Candara-Bold", u"Candara"),              // 3: its styled name is 1's PostScript name
        Face(true, u"Malgun Gothic", u"Malgun Gothic,Bold"),  // 4
        Face(true, u"Malgun Gothic", u"Malgun Gothic,Bold"),  // 5: same names, later
    };
    struct Case {
        std::u16string query;
        int expected; // index in the list, -1 for none
    };
    const Case cases[] = {
        // Exact PostScript name before an exact styled name of an earlier face.
        {u"Candara", 1},
        {u"Times New Roman", 2},
        // Type 1 faces only through the approximate stage (distance 0 there).
        {u"Garamond-Type1", 0},
        // 13 letters, 2 edits: 13 / 2 > 2; the earlier of two equal faces.
        {u"Mangul Gothic", 4},
        // 5 letters, 2 edits from "Candara": 5 / 2 is not above 2, and
        // nothing contains it.
        {u"Cndra", -1},
        // Contained in a name: the first face that contains it.
        {u"Gothic", 4},
        {u"Garamond", 0},
        {u"", -1},
    };
    for (const auto& c : cases) {
        const Entry* found = Find(list, c.query);
        if (c.expected < 0) {
            EXPECT_EQ(found, nullptr) << std::string(c.query.begin(), c.query.end());
        } else {
            EXPECT_EQ(found, &list[c.expected]) << std::string(c.query.begin(), c.query.end());
        }
    }
    EXPECT_EQ(Find({}, u"Arial"), nullptr);
}

TEST(SystemFonts, ScansEveryFaceOfTheFontsInAFolder)
{
    ZURA_REQUIRE_INSTALLED_TEST_FONTS();
    fonttest::UseBuildResources();
    SystemFonts fonts({fonttest::InstalledTestFontFolder()});
    const SystemFonts::FontList& list = fonts.GetFonts();

    // One entry per face, in path order: 16 single-face files, two faces of
    // the collection, nothing of the metrics file.
    EXPECT_EQ(list.size(), 18u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
        [](const Entry& a, const Entry& b) { return a.path != b.path ? a.path < b.path : a.faceIndex < b.faceIndex; }));
    const Entry* first = EntryOf(list, "/wqy-microhei.ttc", 0);
    const Entry* second = EntryOf(list, "/wqy-microhei.ttc", 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->postScriptName, u"WenQuanYiMicroHei");
    EXPECT_EQ(second->postScriptName, u"WenQuanYiMicroHeiMono");
    EXPECT_EQ(EntryOf(list, ".afm", 0), nullptr);

    const Entry* bold = EntryOf(list, "/LiberationSerif-BoldItalic.ttf", 0);
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->trueType);
    EXPECT_EQ(bold->style, 3);
    EXPECT_EQ(bold->family, u"Liberation Serif");
    const Entry* type1 = EntryOf(list, "/NimbusRoman-Bold.t1", 0);
    ASSERT_TRUE(type1);
    EXPECT_FALSE(type1->trueType);
    EXPECT_EQ(type1->style, 1);
    const Entry* cff = EntryOf(list, "/C059-Roman.otf", 0);
    ASSERT_TRUE(cff);
    EXPECT_FALSE(cff->trueType);

    // The face index of a later face of a collection survives the lookup.
    auto found = fonts.FindFont(u"WenQuanYiMicroHeiMono");
    ASSERT_NE(found, list.end());
    EXPECT_EQ(found->faceIndex, 1);
    // A Type 1 face by its name only approximately: here the first whose
    // name contains it, as no name is close enough.
    found = fonts.FindFont(u"Roman Bold");
    ASSERT_NE(found, list.end());
    EXPECT_EQ(found->path, type1->path);
    // 13 letters two edits from "LiberationSerif": found; a 5-letter name
    // two edits from anything installed and contained in nothing: not.
    found = fonts.FindFont(u"LiberationSrf");
    ASSERT_NE(found, list.end());
    EXPECT_EQ(found->postScriptName, u"LiberationSerif");
    EXPECT_EQ(fonts.FindFont(u"IPAGx"), list.end());
}

TEST(SystemFonts, AFolderWithoutFontsGivesAnEmptyCatalogue)
{
    fonttest::UseBuildResources();
    char name[] = "/tmp/zura-no-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    SystemFonts fonts({name, "/nonexistent/zura-fonts"});
    EXPECT_TRUE(fonts.GetFonts().empty());
    EXPECT_EQ(fonts.FindFont(u"Arial"), fonts.GetFonts().end());
    rmdir(name);
}

TEST(SystemFonts, TheProcessWideCatalogueIsEmptyUntilStarted)
{
    ReleaseSystemFonts();
    EXPECT_EQ(GetSystemFonts(), nullptr);
    SetSystemFonts(std::make_shared<SystemFonts>(std::vector<std::string>{"/nonexistent/zura-fonts"}));
    auto fonts = GetSystemFonts();
    ASSERT_NE(fonts, nullptr);
    EXPECT_TRUE(fonts->GetFonts().empty());
    ReleaseSystemFonts();
    EXPECT_EQ(GetSystemFonts(), nullptr);
    // A reader that still holds the catalogue keeps it usable.
    EXPECT_TRUE(fonts->GetFonts().empty());
}

// OpenType collections with CFF outlines share one CFF table between their
// faces: each face is still catalogued under the names of its own name
// table, and a family asked for by name gives its regular face even though
// the bold file sorts first.
TEST(SystemFonts, EveryFaceOfACffCollectionHasItsOwnNames)
{
    const std::vector<std::string> files = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"};
    for (const auto& file : files) {
        if (access(file.c_str(), R_OK) != 0)
            GTEST_SKIP() << file << " is not installed (scripts/install-deps.sh installs fonts-noto-cjk)";
    }
    fonttest::UseBuildResources();
    char name[] = "/tmp/zura-cff-collection-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    for (const auto& file : files)
        ASSERT_EQ(symlink(file.c_str(), (folder + file.substr(file.rfind('/'))).c_str()), 0);

    {
        SystemFonts fonts({folder});
        const SystemFonts::FontList& list = fonts.GetFonts();
        struct Case {
            const char* file;
            int face;
            std::u16string postScript;
            std::u16string family;
            int style;
        };
        const Case cases[] = {
            {"/NotoSansCJK-Regular.ttc", 0, u"NotoSansCJKjp-Regular", u"Noto Sans CJK JP", 0},
            {"/NotoSansCJK-Regular.ttc", 1, u"NotoSansCJKkr-Regular", u"Noto Sans CJK KR", 0},
            {"/NotoSansCJK-Regular.ttc", 9, u"NotoSansMonoCJKhk-Regular", u"Noto Sans Mono CJK HK", 0},
            {"/NotoSansCJK-Bold.ttc", 0, u"NotoSansCJKjp-Bold", u"Noto Sans CJK JP", 1},
        };
        for (const Case& c : cases) {
            const Entry* entry = EntryOf(list, c.file, c.face);
            ASSERT_TRUE(entry) << c.file << ' ' << c.face;
            EXPECT_FALSE(entry->trueType);
            EXPECT_EQ(entry->postScriptName, c.postScript) << c.file << ' ' << c.face;
            EXPECT_EQ(entry->family, c.family) << c.file << ' ' << c.face;
            EXPECT_EQ(entry->style, c.style) << c.file << ' ' << c.face;
        }
        const struct {
            std::u16string query;
            const char* file;
            int face;
        } lookups[] = {
            {u"Noto Sans CJK JP", "/NotoSansCJK-Regular.ttc", 0},
            {u"Noto Sans CJK KR", "/NotoSansCJK-Regular.ttc", 1},
            {u"Noto Sans Mono CJK TC", "/NotoSansCJK-Regular.ttc", 8},
        };
        for (const auto& lookup : lookups) {
            auto found = fonts.FindFont(lookup.query);
            ASSERT_NE(found, list.end()) << std::string(lookup.query.begin(), lookup.query.end());
            EXPECT_EQ(&*found, EntryOf(list, lookup.file, lookup.face)) << std::string(lookup.query.begin(),
                lookup.query.end()) << " gave " << found->path << ' ' << found->faceIndex;
        }
    }
    for (const auto& file : files)
        unlink((folder + file.substr(file.rfind('/'))).c_str());
    rmdir(name);
}

// The catalogue is made from the names fontconfig keeps: they must be the
// names and styles each face gives when it is opened, for TrueType, Type 1
// and CFF faces, collections, a file whose typographic family differs from
// its basic one (DejaVu Sans Condensed Bold) and faces whose style bits
// disagree with their subfamily name (LyX's TeX fonts: rsfs10 is named
// "Regular" and its bits say italic), so that lookups find the faces they
// found when each file was read.
TEST(SystemFonts, TheListedNamesAreThoseEachFaceGivesWhenOpened)
{
    ZURA_REQUIRE_INSTALLED_TEST_FONTS();
    fonttest::UseBuildResources();
    std::vector<std::string> folders = {fonttest::InstalledTestFontFolder()};
    for (const char* folder :
        {"/usr/share/fonts/opentype/noto", "/usr/share/fonts/truetype/lato", "/usr/share/fonts/truetype/lyx"}) {
        if (access(folder, R_OK) == 0)
            folders.push_back(folder);
    }
    char name[] = "/tmp/zura-condensed-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string condensed = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
    const std::string link = std::string(name) + "/DejaVuSansCondensed-Bold.ttf";
    if (access(condensed.c_str(), R_OK) == 0 && symlink(condensed.c_str(), link.c_str()) == 0)
        folders.push_back(name);
    {
        SystemFonts fonts(folders);
        EXPECT_GT(fonts.GetFonts().size(), 18u);
        for (const auto& difference : DisagreementsWithOpenedFaces(fonts.GetFonts()))
            ADD_FAILURE() << difference;
    }
    unlink(link.c_str());
    rmdir(name);
}

// The same over the installed fonts, as fontconfig's caches list them.
TEST(SystemFonts, TheInstalledFontsAreListedAsTheyOpen)
{
    fonttest::UseBuildResources();
    SystemFonts fonts;
    EXPECT_FALSE(fonts.GetFonts().empty());
    for (const auto& difference : DisagreementsWithOpenedFaces(fonts.GetFonts()))
        ADD_FAILURE() << difference;
}
