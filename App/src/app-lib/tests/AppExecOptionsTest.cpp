// The command line as the program entry parses it: what Has and GetList
// report, and which command lines are errors.
#include <app-lib/AppExecOptions.h>

#include <charsetkit/Paths.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    explicit Parsed(std::vector<std::string> arguments) { options.Parse(arguments); }
    AppExecOptions options;
};

TEST(AppExecOptions, BareTokensAreFilesBeforeTheFileOption)
{
    // After "--" a name that begins with "-" is a file too.
    Parsed parsed({"a.pdf", "--file", "b.pdf", "--file=c.pdf", "--", "-x.pdf", "--unknown-switch"});
    ASSERT_TRUE(parsed.options.ParseSucceeded()) << parsed.options.ErrorText();
    EXPECT_TRUE(parsed.options.Has("FILE"));
    EXPECT_EQ(parsed.options.GetList("File"),
        (std::vector<std::u16string>{u"a.pdf", u"-x.pdf", u"--unknown-switch", u"b.pdf", u"c.pdf"}));
    EXPECT_FALSE(parsed.options.Has("unknown-switch"));
}

TEST(AppExecOptions, UndeclaredOptionsAreErrorsNeverFiles)
{
    for (const char* option : {"--unknown-switch", "-x.pdf", "--sp-base-dirx=/tmp", "-h", "--destinaton"}) {
        Parsed parsed({"a.pdf", option});
        EXPECT_FALSE(parsed.options.ParseSucceeded()) << option;
        EXPECT_NE(parsed.options.ErrorText().find(option), std::string::npos) << parsed.options.ErrorText();
    }
}

TEST(AppExecOptions, WithHelpNoExtraTokensAreCollected)
{
    Parsed parsed({"--help", "a.pdf"});
    ASSERT_TRUE(parsed.options.ParseSucceeded());
    EXPECT_TRUE(parsed.options.Has("help"));
    EXPECT_FALSE(parsed.options.Has("file"));
    EXPECT_TRUE(parsed.options.GetList("file").empty());
}

TEST(AppExecOptions, TypedValuesPrefixesAndRepeatedLists)
{
    Parsed parsed({"--doc-view", "9", "--def-render=-1", "--sour", "in.pdf", "--attach", "x", "--attach", "\xC3\xA9"});
    ASSERT_TRUE(parsed.options.ParseSucceeded()) << parsed.options.ErrorText();
    EXPECT_EQ(parsed.options.GetInt("doc-view"), 9);
    EXPECT_EQ(parsed.options.GetInt("def-render"), -1);
    EXPECT_EQ(parsed.options.GetWide("source"), u"in.pdf");
    EXPECT_EQ(parsed.options.GetList("attach"), (std::vector<std::u16string>{u"x", u"\u00E9"}));
    EXPECT_FALSE(parsed.options.Has("destination"));
}

TEST(AppExecOptions, MalformedCommandLinesAreErrors)
{
    const std::vector<std::vector<std::string>> cases{
        {"--doc-view", "abc"},              // not an integer
        {"--sm-hwnd", "0x5"},               // hexadecimal is not a decimal unsigned integer
        {"--help=yes"},                     // a switch takes no value
        {"--source"},                       // a missing value
        {"--source", "a", "--source", "b"}, // a single value given twice
        {"--no-", "x"},                     // an ambiguous prefix
        {"--password", "\xFF\xFE"},         // a password that is not UTF-8
    };
    for (const auto& arguments : cases) {
        Parsed parsed(arguments);
        EXPECT_FALSE(parsed.options.ParseSucceeded()) << arguments.front() << " " << arguments.back();
        EXPECT_FALSE(parsed.options.ErrorText().empty());
        EXPECT_FALSE(parsed.options.Has("source"));
    }
}

// A file name is any byte string: each keeps its bytes through UTF-16, as
// a bare token, after "--" and as the value of a path option.
TEST(AppExecOptions, FileNamesThatAreNotUtf8KeepTheirBytes)
{
    const std::vector<std::string> names{
        "/tmp/caf\xE9.pdf",         // Latin-1
        "stray\x80.pdf",            // a lone continuation byte
        "over\xC0\xAF.pdf",         // an overlong form
        "r\xC3\xA9sum\xC3\xA9.pdf", // valid UTF-8 with accents
        "two\nlines.pdf",           // a newline
        "\xFF\xFE",                 // no UTF-8 at all
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Parsed parsed({name, "--source", name, "--attach", name, "--", name});
        ASSERT_TRUE(parsed.options.ParseSucceeded()) << parsed.options.ErrorText();
        std::vector<std::u16string> files = parsed.options.GetList("file");
        files.push_back(parsed.options.GetWide("source"));
        files.push_back(parsed.options.GetList("attach").at(0));
        ASSERT_EQ(files.size(), 4u);
        for (const std::u16string& wide : files) {
            std::string bytes;
            ASSERT_EQ(charsetkit::Utf16ToPath(wide, &bytes), SL_CONV_OK);
            EXPECT_EQ(bytes, name);
        }
    }
}

TEST(AppExecOptions, NothingToParse)
{
    Parsed parsed({});
    EXPECT_TRUE(parsed.options.ParseSucceeded());
    EXPECT_FALSE(parsed.options.Has("file"));
    EXPECT_FALSE(parsed.options.Has("help"));
}

} // namespace
