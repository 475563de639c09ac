#include <atom/atom.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

int32_t Atom(const char* name)
{
    int32_t atom = -1;
    EXPECT_EQ(SLGetAtomFromString(name, &atom), 0);
    return atom;
}

uint32_t Hash(const std::string& text)
{
    uint32_t hash = 0;
    EXPECT_EQ(CalculateSequenceHash(text.data(), static_cast<uint32_t>(text.size()), &hash), 0);
    return hash;
}

TEST(Atom, EqualNamesGiveEqualAtomsAndBackTheirText)
{
    const int32_t a = Atom("NotificationService");
    const int32_t b = Atom("NSSignaler");
    EXPECT_NE(a, b);
    EXPECT_EQ(Atom(std::string("Notification").append("Service").c_str()), a);
    for (int32_t atom : {a, b, Atom(""), Atom("x")}) {
        EXPECT_NE(atom, 0);
        EXPECT_NE(atom, -1);
    }
    const char* text = nullptr;
    ASSERT_EQ(SLGetStringFromAtom(a, &text), 0);
    EXPECT_STREQ(text, "NotificationService");
    // Names differ by case and by trailing bytes.
    EXPECT_NE(Atom("notificationservice"), a);
    EXPECT_NE(Atom("NotificationService "), a);
}

// A narrow name is text in the ANSI code page (Windows-1252); a name gives
// one atom whichever way it is spelt, and its text comes back in the ANSI
// code page however it was first asked for.
TEST(Atom, NarrowAndWideSpellingsShareOneAtom)
{
    const struct {
        const char* narrow;
        const char16_t* wide;
    } cases[] = {
        {"DocgraphService", u"DocgraphService"},
        {"caf\xE9", u"caf\u00E9"},                 // Latin-1 range
        {"\x80uro \x93quoted\x94", u"\u20ACuro \u201Cquoted\u201D"}, // 0x80-0x9F
        {"ctl\x81\x9D", u"ctl\u0081\u009D"},       // bytes Windows-1252 leaves undefined
    };
    for (const auto& c : cases) {
        int32_t wideFirst = -1;
        ASSERT_EQ(SLGetAtomFromStringW(c.wide, &wideFirst), 0) << c.narrow;
        EXPECT_EQ(wideFirst, Atom(c.narrow)) << c.narrow;
        const char* text = nullptr;
        ASSERT_EQ(SLGetStringFromAtom(wideFirst, &text), 0);
        EXPECT_STREQ(text, c.narrow);
    }
    // Spelt wide first, the text still comes back narrow; a character the code
    // page cannot hold becomes '?' there, while the atom stays that of the name.
    int32_t greek = -1;
    ASSERT_EQ(SLGetAtomFromStringW(u"\u03A9mega \u00FCber", &greek), 0);
    const char* text = nullptr;
    ASSERT_EQ(SLGetStringFromAtom(greek, &text), 0);
    EXPECT_STREQ(text, "?mega \xFC" "ber");
    EXPECT_NE(Atom("?mega \xFC" "ber"), greek);
    // UTF-8 bytes are two Windows-1252 characters, not the one they encode.
    EXPECT_NE(Atom("caf\xC3\xA9"), Atom("caf\xE9"));

    const char16_t lone[] = {u'a', 0xD800, 0};
    int32_t wide = -1;
    EXPECT_EQ(SLGetAtomFromStringW(lone, &wide), SL_ATOM_BAD_ARGUMENT);
}

TEST(Atom, BadArgumentsAndUnknownAtoms)
{
    int32_t atom = -1;
    const char* text = "unchanged";
    EXPECT_EQ(SLGetAtomFromString(nullptr, &atom), SL_ATOM_BAD_ARGUMENT);
    EXPECT_EQ(SLGetAtomFromString("a", nullptr), SL_ATOM_BAD_ARGUMENT);
    EXPECT_EQ(SLGetAtomFromStringW(nullptr, &atom), SL_ATOM_BAD_ARGUMENT);
    EXPECT_EQ(atom, -1);
    EXPECT_EQ(SLGetStringFromAtom(Atom("a"), nullptr), SL_ATOM_BAD_ARGUMENT);
    for (int32_t unknown : {0, -1, 1, 0xBFFF, 0x7FFFFFFF})
        EXPECT_EQ(SLGetStringFromAtom(unknown, &text), SL_ATOM_NOT_FOUND) << unknown;
    EXPECT_STREQ(text, "unchanged");
}

TEST(SequenceHash, IsFnv1a32)
{
    // Published FNV-1a test vectors.
    EXPECT_EQ(Hash(""), 0x811C9DC5u);
    EXPECT_EQ(Hash("a"), 0xE40C292Cu);
    EXPECT_EQ(Hash("foobar"), 0xBF9CF968u);
    // Bytes after `length` do not count; embedded NULs do.
    uint32_t hash = 0;
    ASSERT_EQ(CalculateSequenceHash("foobarbaz", 6, &hash), 0);
    EXPECT_EQ(hash, 0xBF9CF968u);
    EXPECT_NE(Hash(std::string("a\0", 2)), Hash("a"));

    EXPECT_EQ(CalculateSequenceHash(nullptr, 0, &hash), 0);
    EXPECT_EQ(hash, 0x811C9DC5u);
    EXPECT_EQ(CalculateSequenceHash(nullptr, 1, &hash), SL_ATOM_BAD_ARGUMENT);
    EXPECT_EQ(CalculateSequenceHash("a", 1, nullptr), SL_ATOM_BAD_ARGUMENT);
}

// names.txt lists every service, interface, event, method and key name the
// system's documents quote (collect-names.sh); interface ids and call-by-name
// rely on no two of them hashing alike.
TEST(SequenceHash, NoTwoNamesOfTheSystemCollide)
{
    std::ifstream in(ZURA_TEST_SOURCE_DIR "/names.txt");
    ASSERT_TRUE(in) << "names.txt missing";
    std::map<uint32_t, std::string> seen;
    std::string name;
    size_t count = 0;
    while (std::getline(in, name)) {
        if (name.empty()) continue;
        ++count;
        const auto [it, inserted] = seen.emplace(Hash(name), name);
        EXPECT_TRUE(inserted || it->second == name) << name << " and " << it->second << " collide";
    }
    EXPECT_GT(count, 1000u);
    for (const char* must : {"NSSignaler", "ProvideHFT", "DocgraphHFTService", "AppIsCleaningUp",
             "ROOTSP_OnServiceModuleLoading", "AcroFormHFTService"}) {
        EXPECT_TRUE(seen.count(Hash(must))) << must << " not in names.txt";
    }
}

} // namespace
