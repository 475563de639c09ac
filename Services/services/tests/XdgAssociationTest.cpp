// The key files the desktop associations edit: values found by section and
// key, set and removed without touching the user's other entries, and the
// names an association uses.
#include <services/XdgAssociation.h>

#include <gtest/gtest.h>

namespace {

TEST(XdgAssociation, KeyFileValuesBySection)
{
    const std::string text = "[Default Applications]\n"
                             "text/plain=editor.desktop;\n"
                             "application/pdf = viewer.desktop;\n"
                             "\n"
                             "[Added Associations]\n"
                             "application/pdf=other.desktop;\n";
    EXPECT_EQ(xdg::KeyFileValue(text, "Default Applications", "application/pdf"), "viewer.desktop;");
    EXPECT_EQ(xdg::KeyFileValue(text, "Added Associations", "application/pdf"), "other.desktop;");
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
    EXPECT_EQ(xdg::Association("ZURA WWF").DesktopId(), "zura-wwf.desktop");
    EXPECT_EQ(xdg::Association::MimeTypeOf(".pdf"), "application/pdf");
    EXPECT_EQ(xdg::Association::MimeTypeOf(".PDF"), "application/pdf");
    EXPECT_EQ(xdg::Association::MimeTypeOf(".wwf"), "application/x-wwf");
}

} // namespace
