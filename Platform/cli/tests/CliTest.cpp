// The command line every zura command shares: the parser, the page ranges,
// the comma lists and the outputs written beside their target.
#include <cli/Cli.h>
#include <cli/DebugGroup.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using zura::CommandSpec;
using zura::Failure;
using zura::Invocation;
using zura::UsageError;

int Nothing(const Invocation&)
{
    return 0;
}

const CommandSpec kSample{"sample", "FILE", "A command for the parser's cases.",
    {{"pages", 'p', "PAGES", "pages"}, {"output", 'o', "OUT", "output"}, {"json", 0, nullptr, "json"},
        {"field", 0, "NAME", "field", true}},
    1, 2, Nothing};

TEST(ZuraCli, ParsesOptionsInEveryForm)
{
    const Invocation parsed = zura::Parse(kSample,
        {"in.pdf", "-p", "1-3", "--output=out.txt", "--json", "--field", "a", "--field", "b", "--password", "pw",
            "-q"});
    EXPECT_EQ(parsed.arguments, std::vector<std::string>({"in.pdf"}));
    EXPECT_EQ(parsed.Value("pages"), "1-3");
    EXPECT_EQ(parsed.Value("output"), "out.txt");
    EXPECT_TRUE(parsed.Has("json"));
    EXPECT_EQ(parsed.All("field"), std::vector<std::string>({"a", "b"}));
    EXPECT_EQ(parsed.Password(), "pw");
    EXPECT_EQ(parsed.verbosity, -1);
    // The options in the order given, for commands whose options act in turn.
    const std::vector<std::pair<std::string, std::string>> order = {{"pages", "1-3"}, {"output", "out.txt"},
        {"json", ""}, {"field", "a"}, {"field", "b"}, {"password", "pw"}, {"quiet", ""}};
    std::vector<std::pair<std::string, std::string>> given;
    for (const zura::GivenOption& option : parsed.sequence) {
        given.emplace_back(option.name, option.Value());
    }
    EXPECT_EQ(given, order);
    // After "--" a word that looks like an option is an argument.
    EXPECT_EQ(zura::Parse(kSample, {"--", "-odd.pdf"}).arguments, std::vector<std::string>({"-odd.pdf"}));
    // A lone "-" (standard output) is an argument.
    EXPECT_EQ(zura::Parse(kSample, {"in.pdf", "-"}).arguments.size(), 2u);
}

// Options of several values: a fixed count ("--rect X0 Y0 X1 Y1"), an open
// list of groups ("--points X Y ...") that ends at the next option, and a
// repeated option of two values whose occurrences keep their order.
TEST(ZuraCli, TakesOptionsOfSeveralValues)
{
    const CommandSpec shapes{"shapes", "FILE...", "Options of several values.",
        {{"rect", 0, "X0 Y0 X1 Y1", "a box"}, {"points", 0, "X Y ...", "a path"},
            {"set", 0, "NAME on|off", "a switch", true}, {"json", 'j', nullptr, "json"}},
        0, 3, Nothing};
    using Words = std::vector<std::string>;
    const Invocation parsed = zura::Parse(shapes,
        {"in.pdf", "--rect", "1", "-2", "3.5", "-.5", "--points", "0", "1", "-2", "3", "-j", "-7", "--set", "a", "on",
            "--set", "b", "off", "--", "-x"});
    EXPECT_EQ(parsed.All("rect"), Words({"1", "-2", "3.5", "-.5"}));
    EXPECT_EQ(parsed.All("points"), Words({"0", "1", "-2", "3"})); // the list ends at -j
    EXPECT_TRUE(parsed.Has("json"));
    EXPECT_EQ(parsed.arguments, Words({"in.pdf", "-7", "-x"})); // a negative number is an argument
    std::vector<Words> switches;
    for (const zura::GivenOption& option : parsed.sequence) {
        if (option.name == "set") {
            switches.push_back(option.values);
        }
    }
    EXPECT_EQ(switches, std::vector<Words>({{"a", "on"}, {"b", "off"}}));
    EXPECT_EQ(zura::Parse(shapes, {"--points", "1", "2", "--rect", "0", "0", "1", "1"}).All("points"),
        Words({"1", "2"}));

    const std::vector<Words> wrong = {
        {"--rect", "1", "2", "3"},                                    // a value short
        {"--rect=1"},                                                 // several values are separate words
        {"--points", "1", "2", "3"},                                  // half a pair
        {"--points"},                                                 // no pair at all
        {"--rect", "1", "2", "3", "4", "--rect", "1", "2", "3", "4"}, // not repeated
    };
    for (const Words& words : wrong) {
        EXPECT_THROW(zura::Parse(shapes, words), UsageError) << testing::PrintToString(words);
    }
}

TEST(ZuraCli, RefusesWhatItDoesNotKnow)
{
    const std::vector<std::vector<std::string>> wrong = {
        {"in.pdf", "--bogus"},            // unknown option
        {"in.pdf", "-x"},                 // unknown letter
        {"in.pdf", "--pages"},            // a value missing
        {"in.pdf", "--json=yes"},         // a flag given a value
        {"in.pdf", "-p", "1", "-p", "2"}, // a single option twice
        {},                               // too few arguments
        {"a.pdf", "b.pdf", "c.pdf"},      // too many
    };
    for (const std::vector<std::string>& words : wrong) {
        EXPECT_THROW(zura::Parse(kSample, words), UsageError) << testing::PrintToString(words);
    }
    EXPECT_TRUE(zura::AsksForHelp({"in.pdf", "-h"}));
    EXPECT_FALSE(zura::AsksForHelp({"--", "--help"}));
}

TEST(ZuraCli, PageRanges)
{
    struct Case {
        const char* text;
        std::vector<int32_t> pages;
    };
    const Case cases[] = {
        {"1-3,5,N", {1, 2, 3, 5, 10}},
        {"all", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"8-", {8, 9, 10}},
        {"N", {10}},
        {"3,1", {3, 1}},
        {"2-2", {2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zura::PageList(c.text, 10, "f.pdf"), c.pages) << c.text;
    }
    for (const char* text : {"", "0", "3-1", "a", "1-b", "1,,2", "-2"}) {
        EXPECT_THROW(zura::PageList(text, 10, "f.pdf"), UsageError) << text;
    }
    try {
        zura::PageList("9-11", 10, "f.pdf");
        FAIL() << "a page past the end";
    } catch (const Failure& error) {
        EXPECT_STREQ(error.what(), "f.pdf: the document has 10 pages, not 11");
    }
    EXPECT_EQ(zura::PageRuns({1, 2, 3, 5, 7, 8}), (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {5, 5}, {7, 8}}));
}

TEST(ZuraCli, CommaLists)
{
    EXPECT_EQ(zura::CommaList("1,2,3,4", 4, "rect"), std::vector<std::string>({"1", "2", "3", "4"}));
    EXPECT_THROW(zura::CommaList("1,2,3", 4, "rect"), UsageError);
    EXPECT_THROW(zura::CommaList("1,2,3,4,5", 4, "rect"), UsageError);
}

TEST(ZuraCli, AnOutputReplacesItsTargetOnlyWhenCommitted)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zura-cli-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "out.docx").string();
    std::ofstream(target) << "old";
    {
        zura::OutputFile output(target);
        EXPECT_EQ(std::filesystem::path(output.temporary()).extension(), ".docx"); // the converters read it
        EXPECT_EQ(std::filesystem::path(output.temporary()).parent_path(), folder);
        std::ofstream(output.temporary()) << "half";
        // Dropped without Commit: a failed command.
    }
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    {
        zura::OutputFile output(target);
        std::ofstream(output.temporary()) << "new";
        output.Commit();
    }
    std::ifstream replaced(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(replaced), {}), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1); // no work file left
    {
        zura::OutputFile output(target);
        EXPECT_THROW(output.Commit(), Failure); // nothing written
    }
    EXPECT_THROW(zura::OutputFile((folder / "missing" / "x.pdf").string()), Failure);
    EXPECT_THROW(zura::OutputFile(folder.string()), Failure); // a folder
    EXPECT_THROW(zura::CheckReadable((folder / "none.pdf").string()), Failure);
    EXPECT_THROW(zura::CheckReadable(folder.string()), Failure);
    std::filesystem::remove_all(folder);
}

// A debug group's verbs go through the same parser; the group turns what a
// verb raises into the documented exit codes, and a verb's own code passes
// through.
int Echo(const Invocation& invocation)
{
    std::cout << "pages=" << invocation.ValueOr("pages", "none") << " args=" << invocation.arguments.size() << '\n';
    return invocation.Has("json") ? 5 : 0;
}
int Fails(const Invocation&)
{
    throw Failure("in.pdf: not a PDF");
}
int NeedsPassword(const Invocation&)
{
    throw zura::PasswordError("in.pdf: needs a password");
}
int Refuses(const Invocation&)
{
    throw UsageError("no such mode");
}

TEST(ZuraCli, DebugGroupsMapEveryOutcomeToItsExitCode)
{
    const zura::DebugGroup group{"sample", "A group for the dispatch's cases.",
        {{"echo", "FILE", "echo", {{"pages", 'p', "PAGES", "pages"}, {"json", 0, nullptr, "json"}}, 1, 1, Echo},
            {"fails", "", "fails", {}, 0, 0, Fails}, {"locked", "", "locked", {}, 0, 0, NeedsPassword},
            {"refuses", "", "refuses", {}, 0, 0, Refuses}}};
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        const char* output; // what standard output holds, or nullptr for anything
    };
    const Case cases[] = {
        {{"echo", "in.pdf", "-p", "1-3"}, 0, "pages=1-3 args=1\n"},
        {{"echo", "in.pdf", "--json"}, 5, "pages=none args=1\n"}, // the verb's own code
        {{"echo"}, zura::kExitUsage, ""},                         // too few arguments
        {{"echo", "in.pdf", "--bogus"}, zura::kExitUsage, ""},    // unknown option
        {{"echo", "in.pdf", "--help"}, zura::kExitDone, nullptr}, // the verb's help, nothing run
        {{"fails"}, zura::kExitFailed, ""},
        {{"locked"}, zura::kExitPassword, ""},
        {{"refuses"}, zura::kExitUsage, ""},
        {{"nothing"}, zura::kExitUsage, ""}, // no such verb
        {{}, zura::kExitUsage, ""},
        {{"--help"}, zura::kExitDone, nullptr},
    };
    for (const Case& entry : cases) {
        testing::internal::CaptureStdout();
        const int code = zura::RunDebugGroup(group, entry.words);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, entry.exitCode) << testing::PrintToString(entry.words);
        if (entry.output != nullptr) {
            EXPECT_EQ(output, entry.output) << testing::PrintToString(entry.words);
        } else {
            EXPECT_NE(output.find("usage: zura debug sample"), std::string::npos) << output;
        }
    }
}

} // namespace
