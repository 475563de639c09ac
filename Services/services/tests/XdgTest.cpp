/*
 * Checks how the xdg functions turn text and environment variables into paths, and how they make
 * folders that only their owner can use. The parser tests hand in the text and the home folder as
 * arguments, so they need no environment. The base directory tests set the variables first and
 * then call the functions, and the folder tests work on real files under the temporary folder and
 * look at the resulting mode bits.
 */
#include <services/Xdg.h>

#include <services-test/TestEnvironment.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using servicetest::EnvironmentGuard;

TEST(Xdg, UserDirsEntriesFollowTheConventionsQuoting)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The value must be quoted, closed and absolute once $HOME is replaced, or the answer is
    // empty. $HOME counts only as a whole name, so "$HOMEWORK/x" is refused, and the last of
    // several entries wins: "/first" then "/second" gives "/second".
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/u/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/u"},
        {"  XDG_DOCUMENTS_DIR=\"/srv/docs\"  # comment", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/home/u/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"", "/second"},
        {"# XDG_DOCUMENTS_DIR=\"/commented\"", ""},
        {"XDG_DOCUMENTS_DIR=relative", ""},
        {"XDG_DOCUMENTS_DIR=\"relative/path\"", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", ""},
        {"XDG_DOCUMENTS_DIR=\"/unterminated", ""},
        {"XDG_DOCUMENTS_DIRX=\"/other\"", ""},
        {"XDG_DOWNLOAD_DIR=\"/dl\"\nXDG_DOCUMENTS_DIR=\"/docs\"\r\n", "/docs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xdg::ParseUserDirsEntry(c.text, "XDG_DOCUMENTS_DIR", "/home/u"), c.expected) << c.text;
    }
    // With no home folder the entry has no answer, rather than becoming "/x".
    EXPECT_EQ(xdg::ParseUserDirsEntry("XDG_DOCUMENTS_DIR=\"$HOME/x\"", "XDG_DOCUMENTS_DIR", ""), "");
}

TEST(Xdg, BaseDirectoriesTakeAbsoluteVariablesElseTheHomeFolder)
{
    EnvironmentGuard environment;
    environment.Set("HOME", "/home/u");
    environment.Set("XDG_CONFIG_HOME", "/cfg");
    environment.Set("XDG_DATA_HOME", "relative/data");
    environment.Set("XDG_CACHE_HOME", nullptr);
    // The relative and the empty entry are skipped and the other two keep their order.
    environment.Set("XDG_CONFIG_DIRS", "/etc/a:relative::/etc/b");
    environment.Set("TMPDIR", "tmp");
    EXPECT_EQ(xdg::ConfigHome(), "/cfg");
    EXPECT_EQ(xdg::DataHome(), "/home/u/.local/share");
    EXPECT_EQ(xdg::CacheHome(), "/home/u/.cache");
    EXPECT_EQ(xdg::ConfigDirs(), (std::vector<std::string>{"/etc/a", "/etc/b"}));
    EXPECT_EQ(xdg::TempDir(), "/tmp");
    // An empty list counts as no list, so the default applies.
    environment.Set("XDG_CONFIG_DIRS", "");
    EXPECT_EQ(xdg::ConfigDirs(), std::vector<std::string>{"/etc/xdg"});
    // Joining leaves exactly one slash between the parts, and an empty first part adds none, so
    // "b" stays relative.
    EXPECT_EQ(xdg::JoinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(xdg::JoinPath("", "b"), "b");
}

TEST(Xdg, PrivateDirectoriesAreMadeAndNarrowed)
{
    std::string pattern = (fs::temp_directory_path() / "zura-xdg-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    const fs::path made = root / "a" / "b";
    ASSERT_TRUE(xdg::EnsurePrivateDirectory(made.string()));
    struct stat info {};
    ::stat(made.c_str(), &info);
    // The mask drops the file type bits that st_mode also holds. The parent "a", made on the way,
    // must be as private as the last folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ::stat((root / "a").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // This widens the folder to 0744, so the next call has to narrow one that already exists.
    fs::permissions(made, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(xdg::EnsurePrivateDirectory(made.string()));
    ::stat(made.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::ofstream(root / "file") << "x";
    // A plain file at the path, or in the middle of it, is a failure.
    EXPECT_FALSE(xdg::EnsurePrivateDirectory((root / "file").string()));
    EXPECT_FALSE(xdg::EnsurePrivateDirectory((root / "file" / "below").string()));
    fs::remove_all(root);
}

} // namespace
