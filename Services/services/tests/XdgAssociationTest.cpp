// The key files the desktop associations edit: values found by section and
// key, set and removed without touching the user's other entries, and the
// names an association uses.
#include <services/XdgAssociation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A file that does not exist reads as an empty string, the same as an empty file.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch user's data and config folders for the life of the object.
class ScratchHome {
public:
    // The variables belong to the whole process, so only one ScratchHome may live at a time, and
    // it must exist before the association under test looks for its folders.
    ScratchHome()
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/xdg-association-XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        // The tests write mimeapps.list through an ofstream, which does not make folders. The data
        // folder is left out, so Associate has to make it.
        std::filesystem::create_directories(root_ / "config");
    }
    ~ScratchHome()
    {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(root_);
    }
    // The name is the DesktopId of Association("ZURA"), so this path only fits tests that use that
    // program name.
    std::filesystem::path Desktop() const { return root_ / "data/applications/zura.desktop"; }
    std::filesystem::path List() const { return root_ / "config/mimeapps.list"; }

private:
    std::filesystem::path root_;
};

TEST(XdgAssociation, KeyFileValuesBySection)
{
    const std::string text = "[Default Applications]\n"
                             "text/plain=editor.desktop;\n"
                             "application/pdf = viewer.desktop;\n"
                             "\n"
                             "[Added Associations]\n"
                             "application/pdf=other.desktop;\n";
    // The same key stands in two sections with different values, so the section has to decide.
    // Spaces around "=" are dropped, while the closing semicolon stays part of the value.
    EXPECT_EQ(xdg::KeyFileValue(text, "Default Applications", "application/pdf"), "viewer.desktop;");
    EXPECT_EQ(xdg::KeyFileValue(text, "Added Associations", "application/pdf"), "other.desktop;");
    // A key that is only in another section and a section that does not exist both answer with an
    // empty string; a caller cannot tell the two apart.
    EXPECT_EQ(xdg::KeyFileValue(text, "Added Associations", "text/plain"), "");
    EXPECT_EQ(xdg::KeyFileValue(text, "Missing", "text/plain"), "");
}

TEST(XdgAssociation, SettingKeepsTheOtherEntries)
{
    const std::string text =
        "# the user's\n[Default Applications]\ntext/plain=editor.desktop;\n\n[Added Associations]\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* expected;
    };
    // Each case starts from the same text, as the edited text is the return value. A new key goes
    // after the last entry of its section and before the blank line, an empty value takes the
    // key's line out, and an unknown section is added at the end after a blank line.
    for (const Case& test : {
             Case{"Default Applications", "application/pdf", "zura.desktop;",
                 "# the user's\n[Default Applications]\ntext/plain=editor.desktop;\napplication/pdf=zura.desktop;\n\n"
                 "[Added Associations]\n"},
             Case{"Default Applications", "text/plain", "",
                 "# the user's\n[Default Applications]\n\n[Added Associations]\n"},
             Case{"Added Associations", "application/pdf", "zura.desktop;",
                 "# the user's\n[Default Applications]\ntext/plain=editor.desktop;\n\n[Added Associations]\n"
                 "application/pdf=zura.desktop;\n"},
             Case{"New Section", "k", "v",
                 "# the user's\n[Default Applications]\ntext/plain=editor.desktop;\n\n[Added Associations]\n\n"
                 "[New Section]\nk=v\n"},
         }) {
        SCOPED_TRACE(std::string(test.section) + " " + test.key);
        EXPECT_EQ(xdg::SetKeyFileValue(text, test.section, test.key, test.value), test.expected);
    }
    // Replacing a value keeps its place.
    EXPECT_EQ(xdg::SetKeyFileValue("[A]\nk=1\nj=2\n", "A", "k", "3"), "[A]\nk=3\nj=2\n");
}

TEST(XdgAssociation, NamesOfAProgramAndAnExtension)
{
    EXPECT_EQ(xdg::Association("ZURA").DesktopId(), "zura.desktop");
    // Letters are lowered and the space becomes a hyphen.
    EXPECT_EQ(xdg::Association("ZURA WWF").DesktopId(), "zura-wwf.desktop");
    EXPECT_EQ(xdg::Association::MimeTypeOf(".pdf"), "application/pdf");
    EXPECT_EQ(xdg::Association::MimeTypeOf(".PDF"), "application/pdf");
    EXPECT_EQ(xdg::Association::MimeTypeOf(".wwf"), "application/x-wwf");
}

TEST(XdgAssociation, ExecIsQuotedOnlyWhereTheFormatNeedsIt)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // A percent sign is doubled because a single one starts a field code such as %F. A space calls
    // for quotes, with %F kept outside them. Inside quotes "$", the backquote and the double quote
    // each get two backslashes in the file: reading the entry as a string turns the pair into one,
    // and that one escapes the character for Exec.
    for (const Case& test : {
             Case{"/usr/lib/zura/bin/app", "Exec=/usr/lib/zura/bin/app %F"},
             Case{"/opt/z-1.0_b+c/app", "Exec=/opt/z-1.0_b+c/app %F"},
             Case{"/opt/100%/app", "Exec=/opt/100%%/app %F"},
             Case{"/opt/my apps/app", "Exec=\"/opt/my apps/app\" %F"},
             Case{"/opt/a$b`c\"d/app", "Exec=\"/opt/a\\\\$b\\\\`c\\\\\"d/app\" %F"},
         }) {
        SCOPED_TRACE(test.path);
        ScratchHome home;
        xdg::Association association("ZURA");
        association.SetApplicationPath(test.path);
        ASSERT_TRUE(association.Associate(".pdf"));
        // The line breaks on both sides make this match a whole line, so extra text before or
        // after the expected entry fails the test.
        EXPECT_NE(Read(home.Desktop()).find(std::string("\n") + test.exec + "\n"), std::string::npos)
            << Read(home.Desktop());
    }
}

TEST(XdgAssociation, RemovingPutsBackTheDefaultItReplaced)
{
    ScratchHome home;
    xdg::Association association("ZURA");
    association.SetApplicationPath("/usr/bin/app");
    {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // Associate reads it.
        std::ofstream(home.List()) << "[Default Applications]\napplication/pdf=viewer.desktop;other.desktop;\n"
                                      "text/plain=editor.desktop;\n";
    }
    ASSERT_TRUE(association.Associate(".pdf"));
    EXPECT_EQ(xdg::KeyFileValue(Read(home.List()), "Default Applications", "application/pdf"), "zura.desktop;");
    // A second association does not take our own entry for the one replaced.
    ASSERT_TRUE(association.Associate(".pdf"));
    // One Remove undoes both Associate calls and brings back the whole earlier value, with both of
    // its handlers in order.
    ASSERT_TRUE(association.Remove(".pdf"));
    EXPECT_EQ(xdg::KeyFileValue(Read(home.List()), "Default Applications", "application/pdf"),
        "viewer.desktop;other.desktop;");
    EXPECT_EQ(xdg::KeyFileValue(Read(home.List()), "Default Applications", "text/plain"), "editor.desktop;");
    // The .pdf type was the only one associated, and the desktop file goes with it.
    EXPECT_FALSE(std::filesystem::exists(home.Desktop()));

    // A handler the user chose after ours stays when ours is removed.
    ASSERT_TRUE(association.Associate(".pdf"));
    {
        // The list is read into a string first because opening the ofstream empties the file; a
        // Read inside the next statement would find nothing.
        const std::string list = Read(home.List());
        std::ofstream(home.List()) << xdg::SetKeyFileValue(list, "Default Applications", "application/pdf",
            "chosen.desktop;");
    }
    ASSERT_TRUE(association.Remove(".pdf"));
    EXPECT_EQ(xdg::KeyFileValue(Read(home.List()), "Default Applications", "application/pdf"), "chosen.desktop;");

    // Without a default before, none is left after.
    {
        // Opening the stream empties the list, so "chosen.desktop;" from the step before cannot be
        // taken for a default to put back.
        std::ofstream(home.List()) << "";
    }
    ASSERT_TRUE(association.Associate(".pdf"));
    ASSERT_TRUE(association.Remove(".pdf"));
    EXPECT_EQ(xdg::KeyFileValue(Read(home.List()), "Default Applications", "application/pdf"), "");
}

} // namespace
