// The calls WordApplication and SplitFileManager make into Word, checked on
// the recording fake of the office layer.
#include "docx/MainStream.h"
#include "docx/WordApplication.h"
#include "docx/WordErrors.h"

#include "TestFiles.h"
#include "office/word/RecordingWord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace Converter::WordConverter;
using office::word::RecordingWord;

namespace {

// Widens byte by byte without decoding, so it suits ASCII text such as the paths and versions used
// here.
std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The reverse, with the same limit: a unit above 0x7F would not become proper UTF-8.
std::string U8(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The fake is shared with the WordApplication under test, so a test can change its behaviour at
// any time and read its log afterwards. The application is declared last and is therefore
// destroyed first, while the fake and the folder still exist.
struct Fixture {
    std::shared_ptr<RecordingWord> fake = std::make_shared<RecordingWord>();
    DocxTest::ScratchFolder scratch;
    std::unique_ptr<WordApplication> word;

    // A second call replaces the application, so a reference from an earlier call is then no
    // longer valid. The fake with its log stays the same.
    WordApplication& Make(bool useWord = true, const std::string& appFolder = "/opt/zura")
    {
        word = std::make_unique<WordApplication>(useWord, nullptr, 0, U16(appFolder), fake);
        return *word;
    }
    // The stream is a temporary that closes at the end of its statement, so the content is on disk
    // before the path is returned. A subfolder in the name has to exist already.
    std::u16string File(const std::string& name, const std::string& content = "x")
    {
        std::ofstream(scratch / name) << content;
        return U16((scratch / name).string());
    }
    // Matching by prefix lets a test choose how much to count: "Document#2.SaveAs" covers one call
    // on one document, "Document#" the calls on every document.
    size_t Count(const std::string& prefix) const { return fake->Calls(prefix).size(); }
};

TEST(WordAutomation, WithoutWordInitializeFallsBackWithVersion12AndTheTemplatePath)
{
    Fixture f;
    // Neither a running Word nor a new one can be had. The log further down shows the order of the
    // two attempts.
    f.fake->startable = false;
    WordApplication& word = f.Make();
    EXPECT_FALSE(word.Initialize());
    EXPECT_FALSE(word.UsesWord());
    EXPECT_EQ(word.GetWordVersion(), 12);
    EXPECT_EQ(U8(word.GetTemplatePath()), "/opt/zura/resources/exporters/Standard.dotx");
    // Nothing was asked of a Word that is not there, and quitting is a no-op.
    word.QuitIfIdle();
    word.CloseBlankDocument();
    EXPECT_EQ(f.fake->log, (std::vector<std::string>{"GetRunning", "StartNew"}));

    // useWord off: Initialize succeeds at once and never looks for Word.
    Fixture off;
    // With Word switched off, true means that there was nothing to do, not that Word is available.
    EXPECT_TRUE(off.Make(false).Initialize());
    EXPECT_TRUE(off.fake->log.empty());
}

TEST(WordAutomation, InitializeReusesARunningWordAndAddsTheHiddenBlankDocument)
{
    Fixture f;
    // A running instance is taken over, so no second one may be started.
    f.fake->running = true;
    WordApplication& word = f.Make();
    ASSERT_TRUE(word.Initialize());
    EXPECT_EQ(f.Count("StartNew"), 0u);
    EXPECT_EQ(f.fake->Calls("Documents.Add"),
        (std::vector<std::string>{"Documents.Add(Template=omitted, Visible=false)"}));
    // The name is kept because CloseBlankDocument later looks the document up by it.
    EXPECT_EQ(U8(word.GetBlankDocumentName()), "Document1");
}

TEST(WordAutomation, VersionStringsGiveTheMajorVersion)
{
    // The number at the start counts; leading blanks and a plus sign are accepted, and what
    // follows the digits is ignored, so "11.5604" gives 11. Of the versions tried, 11 and 14 come
    // through as they are. Others, such as 9, 15 and 16, and strings without a number at the start
    // give 12.
    const std::pair<const char16_t*, int> cases[] = {{u"15.0", 12}, {u"16.0", 12}, {u"14", 14}, {u"14.0", 14},
        {u"11", 11}, {u"11.5604", 11}, {u"12.0", 12}, {u"  +11", 11}, {u"", 12}, {u"x11", 12}, {u"9.0", 12}};
    for (const auto& [version, major] : cases) {
        Fixture f;
        f.fake->version = version;
        WordApplication& word = f.Make();
        ASSERT_TRUE(word.Initialize());
        EXPECT_EQ(word.GetWordVersion(), major) << U8(version);
    }
}

TEST(WordAutomation, SaveAsPicksTheFileFormatByExtensionAndVersion)
{
    struct Case {
        const char* version;
        const char* path;
        long format;
    };
    // Other extensions, capitalised ones included, get the default format
    // (a comparison result of -1 or 1 is no file format).
    const Case cases[] = {{"12.0", "/o/out.doc", 0}, {"12.0", "/o/out.docx", 16}, {"14.0", "/o/out.docx", 16},
        {"11.0", "/o/out.docx", 0}, {"11.0", "/o/out.doc", 0}, {"11.0", "/o/out.rtf", 0}, {"12.0", "/o/out.DOC", 16},
        {"12.0", "/o/out.rtf", 16}, {"12.0", "/o.d/out", 16}, {"12.0", "/o/out.doc.docx", 16}};
    for (const Case& c : cases) {
        Fixture f;
        f.fake->version = U16(c.version);
        // The fake then records the save without creating a file, so the made-up folders need not
        // exist.
        f.fake->writesFiles = false;
        WordApplication& word = f.Make();
        ASSERT_TRUE(word.Initialize());
        // The blank document from Initialize is number 1, so the page opened here is number 2 in
        // the log.
        ASSERT_TRUE(word.OpenDocument(u"/in/page.xml"));
        EXPECT_TRUE(word.SaveAs(U16(c.path)));
        EXPECT_EQ(f.fake->Calls("Document#2.SaveAs"),
            (std::vector<std::string>{
                "Document#2.SaveAs(" + std::string(c.path) + ", FileFormat=" + std::to_string(c.format) + ")"}))
            << c.version << " " << c.path;
    }
}

TEST(WordAutomation, OpenDocumentOpensHiddenWithoutConfirmingConversions)
{
    Fixture f;
    WordApplication& word = f.Make();
    ASSERT_TRUE(word.Initialize());
    ASSERT_TRUE(word.OpenDocument(u"/in/page.xml"));
    EXPECT_EQ(f.fake->Calls("Documents.Open"),
        (std::vector<std::string>{"Documents.Open(/in/page.xml, ConfirmConversions=false, Visible=false)"}));
    // Opening also lays the pages out again, exactly once.
    EXPECT_EQ(f.Count("Document#2.Repaginate()"), 1u);

    // A file Word cannot open: false, and nothing is left open.
    f.fake->unopenable.insert(u"/in/bad.xml");
    word.CloseCurrentDocument();
    EXPECT_FALSE(word.OpenDocument(u"/in/bad.xml"));
    f.fake->openedAsNull.insert(u"/in/null.xml");
    EXPECT_FALSE(word.OpenDocument(u"/in/null.xml"));
    // The one that remains is the hidden blank document.
    EXPECT_EQ(f.fake->documents.size(), 1u);
    // Without a current document SaveAs is a document error.
    EXPECT_THROW(word.SaveAs(u"/o/out.docx"), Converter::CriticalDocumentException);
    EXPECT_FALSE(word.SaveAsDoc(u"/o/out.doc"));
}

TEST(WordAutomation, SaveAsDocNeedsWord12AndADocPath)
{
    // Each refused case breaks one of the two conditions: the path in the second, the version in
    // the third.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"12.0", "/t/a.doc", true}, {"12.0", "/t/a.docx", false}, {"11.0", "/t/a.doc", false}};
    for (const auto& [version, path, saved] : cases) {
        Fixture f;
        f.fake->version = U16(version);
        f.fake->writesFiles = false;
        WordApplication& word = f.Make();
        ASSERT_TRUE(word.Initialize());
        ASSERT_TRUE(word.OpenDocument(u"/in/page.xml"));
        EXPECT_EQ(word.SaveAsDoc(U16(path)), saved) << version << " " << path;
        // A refusal must also leave no save in the log, so the result is not just a false after
        // the fact.
        EXPECT_EQ(f.Count("Document#2.SaveAs(" + std::string(path) + ", FileFormat=0)"), saved ? 1u : 0u);
    }
}

TEST(WordAutomation, LargePagesPauseHalfASecondAfterOpening)
{
    using Clock = std::chrono::steady_clock;
    // One side beyond its limit is enough. The first page is too wide although it is lower than
    // the second, and the third is too high by about a point at the same width. The limits
    // therefore lie between 595.3 and 612 for the width and between 841.9 and 843 for the height.
    // A landscape page is measured as it lies, without swapping its sides.
    const std::tuple<float, float, bool> cases[] = {
        {612.0f, 792.0f, true}, {595.3f, 841.9f, false}, {595.3f, 843.0f, true}, {792.0f, 612.0f, true}};
    for (const auto& [width, height, pauses] : cases) {
        Fixture f;
        f.fake->pageWidth = width;
        f.fake->pageHeight = height;
        WordApplication& word = f.Make();
        ASSERT_TRUE(word.Initialize());
        // The clock starts after Initialize, so that just the opening is measured. The upper bound
        // of 400 ms leaves slow machines some room and still stays below the pause.
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(word.OpenDocument(u"/in/page.xml"));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (pauses)
            EXPECT_GE(took, 500) << width << " x " << height;
        else
            EXPECT_LT(took, 400) << width << " x " << height;
    }
}

TEST(WordAutomation, QuitIfIdleQuitsOnlyWhenNoDocumentIsOpen)
{
    Fixture f;
    f.fake->running = true;
    // This document was open before the converter came, and it keeps Word running even after the
    // blank one has been closed.
    f.fake->AddUserDocument(u"/home/user/letter.docx");
    WordApplication& word = f.Make();
    ASSERT_TRUE(word.Initialize());
    word.CloseBlankDocument();
    word.QuitIfIdle();
    EXPECT_FALSE(f.fake->quit) << "the user's document is still open";

    Fixture idle;
    WordApplication& own = idle.Make();
    ASSERT_TRUE(own.Initialize());
    // The blank document counts as open like any other. Callers therefore have to close it first,
    // or Word stays.
    own.QuitIfIdle();
    EXPECT_FALSE(idle.fake->quit) << "the blank document is still open";
    own.CloseBlankDocument();
    own.QuitIfIdle();
    EXPECT_TRUE(idle.fake->quit);
}

TEST(WordAutomation, CloseBlankDocumentFindsItByFullName)
{
    Fixture f;
    f.fake->running = true;
    f.fake->AddUserDocument(u"/home/user/a.docx");
    WordApplication& word = f.Make();
    ASSERT_TRUE(word.Initialize());
    // The blank document now stands between two user documents, as number 2 of 3. Closing the
    // first or the last in the list would hit a user's document.
    f.fake->AddUserDocument(u"/home/user/b.docx");
    word.CloseBlankDocument();
    // It is closed without saving, so Word has nothing to ask about.
    EXPECT_EQ(f.fake->Calls("Document#2.Close"), (std::vector<std::string>{"Document#2.Close(SaveChanges=0)"}));
    ASSERT_EQ(f.fake->documents.size(), 2u);
    EXPECT_TRUE(word.GetBlankDocumentName().empty());
    // A second call has no name to look for and closes nothing.
    word.CloseBlankDocument();
    // This counts calls on all documents: the one Close above is still the only entry.
    EXPECT_EQ(f.Count("Document#"), 1u);

    // Renamed in Word: nothing is closed, and the name is still emptied.
    Fixture renamed;
    WordApplication& other = renamed.Make();
    ASSERT_TRUE(other.Initialize());
    // The stored name no longer matches any open document, so the search comes back empty.
    renamed.fake->documents[0].fullName = u"Renamed";
    other.CloseBlankDocument();
    EXPECT_EQ(renamed.Count("Document#1.Close"), 0u);
    EXPECT_TRUE(other.GetBlankDocumentName().empty());
}

TEST(WordAutomation, MergedPartsAreJoinedWithASpacerAndANextPageSectionBreak)
{
    Fixture f;
    // The scratch folder also serves as the application folder. It has no resources in it, so the
    // template is not found.
    WordApplication& word = f.Make(true, f.scratch.Path().string());
    ASSERT_TRUE(word.Initialize());
    Common::FileLocker locker;
    SplitFileManager split(&locker, &word);
    // The temporary documents go into the working folder, which is why the leftovers are counted
    // in the scratch folder below.
    SetWorkingFolder(U16(f.scratch.Path().string()));
    split.MergePart(f.File("page1.xml"));
    split.MergePart(f.File("page2.xml"));
    ASSERT_TRUE(split.SaveMerged(u"/o/out.docx"));
    SetWorkingFolder(u"");

    // The template is missing: the merged document is added without one.
    EXPECT_EQ(f.fake->Calls("Documents.Add"),
        (std::vector<std::string>{
            "Documents.Add(Template=omitted, Visible=false)", "Documents.Add(Template=omitted, Visible=false)"}));
    // Document#3 is the merged one; the first part goes in directly, the
    // second after a 1-point spacer and a next-page section break.
    const std::vector<std::string> merged = f.fake->Calls("Document#3");
    // Entries are compared by their beginnings because the name of the temporary file inside
    // InsertFile( is not known here. For the first part the section count is read and the file
    // goes into paragraph 1, with no spacer or break before it.
    std::vector<std::string> expected = {"Document#3.Paragraphs.Last", "Document#3.Paragraphs(1).Range",
        "Document#3.Sections.Count", "Document#3.Paragraphs.Count", "Document#3.Paragraphs(1).Range.InsertFile("};
    // The size is checked first, since the loop and the iterators below rely on at least that many
    // entries.
    ASSERT_GE(merged.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(merged[i].substr(0, expected[i].size()), expected[i]) << i;
    const std::vector<std::string> second(merged.begin() + static_cast<long>(expected.size()), merged.end());
    // The merged document has four paragraphs after the first part. A fifth is added behind them,
    // set to 1 point and left aligned, and takes the section break, which pushes the end to
    // paragraph 6. The second file goes in there. The section count is read before and after each
    // insertion to tell whether the file brought a section of its own. The save follows as the
    // last call.
    expected = {"Document#3.Sections.Count", "Document#3.Paragraphs.Last", "Document#3.Paragraphs(4).Range",
        "Document#3.Paragraphs(4).Range.InsertParagraphAfter()", "Document#3.Paragraphs.Last",
        "Document#3.Paragraphs(5).Alignment=0", "Document#3.Paragraphs(5).SpaceBefore=0",
        "Document#3.Paragraphs(5).LineSpacing=1", "Document#3.Paragraphs.Last", "Document#3.Paragraphs(5).Range",
        "Document#3.Paragraphs(5).Range.InsertBreak(2)", "Document#3.Paragraphs.Last", "Document#3.Paragraphs(6).Range",
        "Document#3.Sections.Count", "Document#3.Paragraphs.Count", "Document#3.Paragraphs(6).Range.InsertFile(",
        "Document#3.Sections.Count", "Document#3.SaveAs(/o/out.docx, FileFormat=16)"};
    ASSERT_EQ(second.size(), expected.size()) << testing::PrintToString(second);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(second[i].substr(0, expected[i].size()), expected[i]) << i;
    // Each part went through one temporary ".doc", deleted once appended.
    const std::vector<std::string> saves = f.fake->Calls("Document#2.SaveAs(");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_NE(saves[0].find(".doc, FileFormat=0)"), std::string::npos);
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(f.scratch.Path()))
        left += entry.path().extension() == ".doc" ? 1 : 0;
    EXPECT_EQ(left, 0u);
    // The locks on the temporary files have to be gone as well, not just the files.
    EXPECT_EQ(locker.HeldCount(), 0u);
}

TEST(WordAutomation, AFileThatBringsASectionLosesTheCharacterBeforeIt)
{
    Fixture f;
    // The folder must exist before File can put a template into it. This time the template is
    // found.
    std::filesystem::create_directories(f.scratch / "resources/exporters");
    f.File("resources/exporters/Standard.dotx");
    WordApplication& word = f.Make(true, f.scratch.Path().string());
    ASSERT_TRUE(word.Initialize());
    // From here on the fake adds one section for each inserted file, which sets off the clean-up
    // checked below.
    f.fake->sectionsPerFile = 1;
    // AppendFile is called directly and no page is opened, so the merged document is number 2
    // here, not 3.
    ASSERT_TRUE(word.AppendFile(f.File("a.doc")));
    // The template exists, so the merged document is based on it.
    EXPECT_EQ(f.Count("Documents.Add(Template=" + (f.scratch / "resources/exporters/Standard.dotx").string()
                  + ", Visible=false)"),
        1u);
    // Section 2 starts at 1 here: the range deleted is 0..1. The paragraph
    // counted before the insertion becomes exactly 1 point, and the last
    // paragraph (4 of them now) goes.
    const std::vector<std::string> after = f.fake->Calls("Document#2.");
    // The clean-up is the last eleven calls, so they are taken from the end. What comes before
    // depends on the insertion itself.
    const std::vector<std::string> tail(after.end() - 11, after.end());
    EXPECT_EQ(tail,
        (std::vector<std::string>{"Document#2.Sections.Item(2)", "Document#2.Sections(2).Range.Start",
            "Document#2.Range(0,1)", "Document#2.Range(0,1).Delete()", "Document#2.Paragraphs.Item(1)",
            "Document#2.Paragraphs(1).LineSpacingRule=4", "Document#2.Paragraphs(1).LineSpacing=1",
            "Document#2.Paragraphs.Count", "Document#2.Paragraphs.Item(4)", "Document#2.Paragraphs(4).Range",
            "Document#2.Paragraphs(4).Range.Delete()"}));
    // A later part's section starts further on: the character before it.
    ASSERT_TRUE(word.AppendFile(f.File("b.doc")));
    // The new section starts at 21, so the range is 20..21, one character long as before.
    EXPECT_EQ(f.Count("Document#2.Range(20,21).Delete()"), 1u);
    // A missing file gives false and no exception. MergePart is the one that turns failures into
    // page errors.
    EXPECT_FALSE(word.AppendFile(u"/no/such/file.doc"));
}

TEST(WordAutomation, MergePartSkipsUnopenablePagesAndReportsFailedConversions)
{
    Fixture f;
    WordApplication& word = f.Make();
    ASSERT_TRUE(word.Initialize());
    Common::FileLocker locker;
    SplitFileManager split(&locker, &word);
    SetWorkingFolder(U16(f.scratch.Path().string()));
    const std::u16string bad = f.File("bad.xml");
    // Word cannot open this page. It is passed over quietly, and without any part no merged
    // document is created.
    f.fake->unopenable.insert(bad);
    EXPECT_NO_THROW(split.MergePart(bad));
    EXPECT_FALSE(word.HasMergedDocument());

    // The temporary ".doc" is not produced: a page error, the page file is
    // closed again and nothing stays locked.
    f.fake->writesFiles = false;
    EXPECT_THROW(split.MergePart(f.File("page.xml")), Converter::CriticalPageException);
    // Just the blank document is left, which shows that the page was closed although the exception
    // passed through.
    EXPECT_EQ(f.fake->documents.size(), 1u);

    // Appending fails after the save: the temporary file is left, unlocked.
    f.fake->writesFiles = true;
    // The blank document has already been added, so the failure hits the creation of the merged
    // document, after the page has been saved as ".doc".
    f.fake->failing = {"Documents.Add("};
    EXPECT_THROW(split.MergePart(f.File("page2.xml")), Converter::CriticalPageException);
    // Locks are released on the way out of a failure too, although the file itself stays.
    EXPECT_EQ(locker.HeldCount(), 0u);
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(f.scratch.Path()))
        left += entry.path().extension() == ".doc" ? 1 : 0;
    EXPECT_EQ(left, 1u);
    // The working folder is not part of the fixture, so it is reset by hand for the tests that
    // follow.
    SetWorkingFolder(u"");
}

TEST(WordAutomation, SaveMergedBeforeAnyPartIsADocumentError)
{
    Fixture f;
    WordApplication& word = f.Make();
    ASSERT_TRUE(word.Initialize());
    // A page is open but no part has been merged, so there is a current document and still nothing
    // to save.
    ASSERT_TRUE(word.OpenDocument(u"/in/page.xml"));
    Common::FileLocker locker;
    SplitFileManager split(&locker, &word);
    EXPECT_THROW(split.SaveMerged(u"/o/out.docx"), Converter::CriticalDocumentException);
    // The open page is closed without saving before the exception arrives, and the output path is
    // not touched.
    EXPECT_EQ(f.Count("Document#2.Close(SaveChanges=0)"), 1u);
    EXPECT_EQ(f.Count("Document#2.SaveAs"), 0u);
}

TEST(WordAutomation, OpenAndShowOpensVisiblyInPrintLayout)
{
    Fixture f;
    WordApplication& word = f.Make(true, "");
    ASSERT_TRUE(word.OpenAndShow(u"/o/out.docx"));
    // The whole log is compared, so extra calls would show. Word is started without a call to
    // Initialize and no blank document is added. The window is made visible before it is
    // activated, and the application comes to the front last, when the view is set.
    EXPECT_EQ(f.fake->log,
        (std::vector<std::string>{"GetRunning", "StartNew",
            "Documents.Open(/o/out.docx, ConfirmConversions=omitted, Visible=true)", "Window.Visible=true",
            "Window.Activate()", "View.Draft=false", "View.Type=3", "Application.Activate()"}));
    // Two different failures give the same false: a file that does not open, and a Word that does
    // not start.
    Fixture bad;
    bad.fake->unopenable.insert(u"/o/bad.docx");
    EXPECT_FALSE(bad.Make(true, "").OpenAndShow(u"/o/bad.docx"));
    Fixture none;
    none.fake->startable = false;
    EXPECT_FALSE(none.Make(true, "").OpenAndShow(u"/o/out.docx"));
}

} // namespace

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // The old value is copied before the change, because setenv may make the pointer from getenv
    // invalid. A null value removes the variable for the life of the object.
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was not set before is removed again, not left behind with an empty value.
    ~ScopedEnvironment()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Empty when the variable was not set, which is not the same as set to an empty string.
    std::optional<std::string> old_;
};

TEST(WordAutomationWithoutOffice, NoSofficeOnPathMeansNoWord)
{
    DocxTest::ScratchFolder empty;
    // The search path consists of one empty folder, so no program can be found by name.
    ScopedEnvironment path("PATH", empty.Path().c_str());
    // No fake is passed here, so the search for Word goes through the real office layer.
    WordApplication word(true, nullptr, 0, u"/opt/zura");
    EXPECT_FALSE(word.Initialize());
    EXPECT_FALSE(word.UsesWord());
    EXPECT_EQ(word.GetWordVersion(), 12);
    // Just the last path component is compared. The version and the template are there even
    // without Word.
    EXPECT_EQ(U8(word.GetTemplatePath()).substr(U8(word.GetTemplatePath()).rfind('/')), "/Standard.dotx");
    EXPECT_FALSE(word.OpenAndShow(u"/o/out.docx"));
}

TEST(ShowResult, StartsTheDesktopProgramWithAnArgumentVector)
{
    DocxTest::ScratchFolder bin;
    const std::filesystem::path record = bin / "argv";
    // The script has the name of the desktop opener and its folder comes first in PATH, so it is
    // started in place of any installed one.
    const std::filesystem::path opener = bin / "xdg-open";
    // Records each argument on a line of its own, then moves the record into
    // place so that the test never reads half of it.
    std::ofstream(opener) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$(basename \"$0\")\" \"$@\" > '" << record.string() << ".part'\n"
                          << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    // A file written through a stream has no execute permission, and the script could not be
    // started without it.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const std::string path = std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin");
    // The old search path stays behind the new folder because the script itself needs basename and
    // mv.
    ScopedEnvironment searched("PATH", (bin.Path().string() + ":" + path).c_str());
    // With neither display variable set, the opener is still expected to be called.
    ScopedEnvironment x11("DISPLAY", nullptr);
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);

    const std::string existing = (bin / "out.docx").string();
    std::ofstream(existing) << "x";
    // A path the shell would split or run: it must arrive as one argument.
    const std::string odd = (bin / "a b; touch pwned").string() + " $(touch pwned2).docx";
    // Each path is tried with and without the Word flag, and both ways end at the same opener.
    // Paths without a file behind them are passed on as well.
    for (const std::string& file : {existing, std::string("/no/such/file.docx"), odd}) {
        for (const bool inWord : {true, false}) {
            // A record left from the previous round would end the wait at once and be read as the
            // new answer.
            std::filesystem::remove(record);
            EXPECT_EQ(ShowResultDocument(U16(file), inWord), 0);
            // The opener runs on its own after the call has returned, so the test waits for the
            // record, at most 100 times 50 ms, or five seconds.
            for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(record);
            const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The program name and the path take one line each. A path that had been split would
            // show up as additional lines.
            EXPECT_EQ(recorded, "xdg-open\n" + file + "\n") << file << (inWord ? " in Word" : "");
        }
    }
    // These files would appear if a shell had run the commands in the path, either in the current
    // folder or beside the script.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));
    EXPECT_FALSE(std::filesystem::exists(bin / "pwned"));
}

} // namespace
