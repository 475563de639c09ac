// Word automation over a private headless LibreOffice: the office layer's
// Word objects on small WordprocessingML 2003 files, and WordApplication
// with SplitFileManager merging page files into one document, judged by
// file(1) and python-docx.
#include "docx/MainStream.h"
#include "docx/WordApplication.h"
#include "docx/WordErrors.h"

#include "TestFiles.h"
#include "office/OfficeProcess.h"
#include "office/word/LibreOfficeWord.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <unistd.h>

using namespace Converter::WordConverter;
namespace word = office::word;

namespace {

// Copies each char into one UTF-16 unit without decoding, so it is right only for ASCII: a
// two-byte UTF-8 letter would come out as two wrong units.
std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Returns only what the command prints to standard output. The exit status is dropped, so a
// command that fails shows up as missing text in the comparison that follows. Callers put paths in
// single quotes, so a path must not hold one itself.
std::string Shell(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t n;
    // The pipe is drained before pclose waits for the command; the other way round, a command with
    // more output than the pipe holds could not finish.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

// A one-page WordprocessingML 2003 document of two paragraphs.
std::string PageFile(const std::string& name)
{
    // The name goes into the XML unescaped, so it must hold no markup characters such as & or <.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<?mso-application progid=\"Word.Document\"?>\n"
           "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\" "
           "xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\">"
           "<w:body><wx:sect>"
           "<w:p><w:r><w:t>Heading of part "
        + name
        + "</w:t></w:r></w:p>"
          "<w:p><w:r><w:t>Body text of part "
        + name
        + " with several words.</w:t></w:r></w:p>"
          "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>"
          "</wx:sect></w:body></w:wordDocument>\n";
}

// Whether any process is left in the process group an office led.
bool GroupAlive(pid_t group)
{
    // getpgid gives -1 for a process that vanished after readdir listed it, so without this guard
    // a group of -1 would match such a process and look alive.
    if (group <= 0)
        return false;
    DIR* proc = opendir("/proc");
    bool alive = false;
    while (dirent* entry = readdir(proc)) {
        // atoi turns names that are not numbers, such as "self", into 0, and the test for a
        // positive pid then passes over them.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && getpgid(pid) == group) {
            // A zombie waiting for init does not count.
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The second field of the line is the command name in parentheses and may itself hold
            // blanks or brackets, so the last ')' is taken. In "123 (a b) S 1" the state letter S
            // stands two places after it. If the process has gone meanwhile, the line is empty and
            // nothing is counted.
            const size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z')
                alive = true;
        }
    }
    closedir(proc);
    return alive;
}

// Looks up to 100 times with 50 ms between, so about five seconds at the most. Processes need a
// moment to go after a quit or a kill, so a single look could fail without cause.
bool GroupEnds(pid_t group)
{
    for (int i = 0; i < 100 && GroupAlive(group); ++i)
        usleep(50000);
    return !GroupAlive(group);
}

// One office for the tests of the object model.
class OfficeWord : public testing::Test {
protected:
    // Runs once for the suite, so its tests share one office and one folder. A null application
    // means that none could be started, and SetUp then skips each test.
    static void SetUpTestSuite()
    {
        scratch = new DocxTest::ScratchFolder();
        application = word::MakeLibreOfficeWord()->StartNew();
    }
    static void TearDownTestSuite()
    {
        if (application) {
            // Read before Quit, as the check after it needs the id of the group that should be
            // gone.
            const pid_t group = word::OfficeProcessOf(application)->OfficePid();
            application->Quit();
            EXPECT_TRUE(GroupEnds(group));
        }
        // The pointer is static and would otherwise hold the application until the program exits,
        // long after the folder is deleted.
        application.reset();
        delete scratch;
    }
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies can use the
        // application without a null check.
        if (!application)
            GTEST_SKIP() << "no LibreOffice with python3-uno here";
    }
    static std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = (*scratch / name).string();
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // file before the caller hands the path to the office.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static inline DocxTest::ScratchFolder* scratch = nullptr;
    static inline std::shared_ptr<word::Application> application;
};

TEST_F(OfficeWord, OpensWordml2003AndSavesWord97AndDocx)
{
    EXPECT_EQ(application->Version(), u"12");
    const auto documents = application->GetDocuments();
    // Later counts are compared with this one and not with zero, because the office is shared with
    // the suite's other tests.
    const long before = documents->Count();
    const auto document = documents->Open(U16(Write("one.xml", PageFile("one"))), false, false);
    ASSERT_TRUE(document);
    EXPECT_EQ(documents->Count(), before + 1);
    EXPECT_EQ(document->GetParagraphs()->Count(), 2);
    EXPECT_EQ(document->GetSections()->Count(), 1);
    const auto setup = document->GetSections()->First()->GetPageSetup();
    // PageFile asks for 12240 by 15840 twentieths of a point, which is 612 by 792 points. The
    // bounds are loose, but a width in inches (8.5) or a page lying on its side would fail.
    EXPECT_GT(setup->PageWidth(), 500.0f);
    EXPECT_GT(setup->PageHeight(), setup->PageWidth());
    document->Repaginate();

    const std::string doc = (*scratch / "one.doc").string();
    const std::string docx = (*scratch / "one.docx").string();
    document->SaveAs(U16(doc), word::kFormatDocument97);
    document->SaveAs(U16(docx), word::kFormatDocumentDefault);
    // file(1) judges by content, so a save that ignored the format argument and followed only the
    // extension, or the reverse, is caught when the two disagree.
    EXPECT_NE(Shell("file '" + doc + "'").find("Composite Document File V2 Document"), std::string::npos);
    EXPECT_NE(Shell("file '" + docx + "'").find("Microsoft Word 2007+"), std::string::npos);
    // The paragraphs are joined with '|' so that their borders show in one line; the newline at
    // the end of the expected text comes from print.
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"import docx,sys; print('|'.join(p.text for p in "
                    "docx.Document(sys.argv[1]).paragraphs))\" '"
                  + docx + "'"),
        "Heading of part one|Body text of part one with several words.\n");
    document->Close(word::kDoNotSaveChanges);
    EXPECT_EQ(documents->Count(), before);

    // The body stream's layout: one element a line in a document that
    // preserves space. Only the text elements' blanks are text.
    const std::string laidOut = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<?mso-application progid=\"Word.Document\"?>\n"
                                "<w:wordDocument\nxmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"\n"
                                "xml:space=\"preserve\">\n<w:body>\n<w:p>\n<w:r>\n<w:t>Split</w:t>\n</w:r>\n"
                                "<w:r>\n<w:t>word</w:t>\n</w:r>\n<w:r>\n<w:t> </w:t>\n</w:r>\n<w:r>\n<w:t>and "
                                "more</w:t>\n</w:r>\n</w:p>\n</w:body>\n</w:wordDocument>\n";
    const auto layout = documents->Open(U16(Write("layout.xml", laidOut)), false, false);
    ASSERT_TRUE(layout);
    const std::string layoutDocx = (*scratch / "layout.docx").string();
    layout->SaveAs(U16(layoutDocx), word::kFormatDocumentDefault);
    layout->Close(word::kDoNotSaveChanges);
    // The four runs give "Split", "word", a blank and "and more". A newline between elements taken
    // as text would appear here, and a dropped blank-only run would join "word" to "and".
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"import docx,sys; print('|'.join(p.text for p in "
                    "docx.Document(sys.argv[1]).paragraphs))\" '"
                  + layoutDocx + "'"),
        "Splitword and more\n");

    // A file that is no Word document fails the call; the office goes on.
    EXPECT_THROW(documents->Open(U16(Write("bad.xml", "not a document at all")), false, false),
        office::AutomationError);
    // The document was closed above. The pointer is still set, but a call through it must throw
    // instead of reaching another document.
    EXPECT_THROW(document->FullName(), office::AutomationError);
    // A name whose bytes are not UTF-8 (0xE9 here) is refused as such, not
    // handed to the office empty.
    try {
        // 0xDCE9 is a low surrogate without its partner, 0xDC00 plus the byte 0xE9, so the name
        // has no valid UTF-8 form.
        documents->Open(U16(scratch->Path().string()) + u"/caf" + std::u16string(1, char16_t(0xDCE9)) + u".xml", false,
            false);
        ADD_FAILURE() << "a name the office cannot take was opened";
    } catch (const office::AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("only UTF-8 file names"), std::string::npos) << error.what();
    }
    // Neither failed open may leave a half-opened document behind in the shared office.
    EXPECT_EQ(documents->Count(), before);
}

TEST_F(OfficeWord, ParagraphSettingsAndRangesWorkOnTheBody)
{
    const auto documents = application->GetDocuments();
    const std::string part = (*scratch / "two.doc").string();
    const auto page = documents->Open(U16(Write("two.xml", PageFile("two"))), false, false);
    ASSERT_TRUE(page);
    page->SaveAs(U16(part), word::kFormatDocument97);
    page->Close(word::kDoNotSaveChanges);
    const auto document = documents->Add(std::nullopt, false);
    ASSERT_TRUE(document);
    // rfind from position 0 matches only at the start, so this asks for a name that begins with
    // "Document", whatever follows.
    EXPECT_EQ(document->FullName().rfind(u"Document", 0), 0u);
    const auto paragraphs = document->GetParagraphs();
    ASSERT_EQ(paragraphs->Count(), 1);
    // The new document has one empty paragraph and the file two. Two and not three must remain, or
    // each inserted part would bring a blank line.
    paragraphs->Last()->GetRange()->InsertFile(U16(part));
    EXPECT_EQ(paragraphs->Count(), 2) << "the empty paragraph gave way to the file's";
    paragraphs->Last()->GetRange()->InsertParagraphAfter();
    ASSERT_EQ(paragraphs->Count(), 3);
    // The paragraph is squeezed to an exact line height of one point with no space before it, so
    // it takes almost no room on the page.
    const auto spacer = paragraphs->Last();
    spacer->SetAlignment(0);
    spacer->SetSpaceBefore(0.0f);
    spacer->SetLineSpacingRule(word::kLineSpaceExactly);
    spacer->SetLineSpacing(1.0f);
    spacer->GetRange()->InsertBreak(word::kSectionBreakNextPage);
    EXPECT_EQ(document->GetSections()->Count(), 2);
    // "Heading of part two" and its end: 20 characters; the range 0..8
    // takes "Heading " away.
    EXPECT_EQ(document->GetSections()->Item(2)->GetRange()->Start(), 20 + 42);
    // The end of the range is not included: 0 to 8 covers the seven letters of "Heading" and the
    // blank.
    document->GetRange(0, 8)->Delete();
    const std::string docx = (*scratch / "ranges.docx").string();
    document->SaveAs(U16(docx), word::kFormatDocumentDefault);
    // The '|' at the end of the expected text is the empty spacer paragraph, still there as the
    // third one.
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"import docx,sys; print('|'.join(p.text for p in "
                    "docx.Document(sys.argv[1]).paragraphs))\" '"
                  + docx + "'"),
        "of part two|Body text of part two with several words.|\n");
    document->Close(word::kDoNotSaveChanges);
}

TEST_F(OfficeWord, AnOfficeThatStopsAnsweringIsEndedAfterTheTimeOut)
{
    // This test uses an office of its own, since it ends with that office killed; the shared one
    // must survive for the other tests.
    office::OfficeOptions options;
    options.callTimeout = std::chrono::milliseconds(1500);
    const auto stalled = word::MakeLibreOfficeWord(options)->StartNew();
    ASSERT_TRUE(stalled);
    const pid_t group = word::OfficeProcessOf(stalled)->OfficePid();
    // Must be checked before the kill: with a group of 0, kill would stop the test's own process
    // group.
    ASSERT_GT(group, 0);
    EXPECT_EQ(stalled->Version(), u"12");
    // A stopped process stays alive but answers nothing, so the next call can end only through its
    // time-out.
    kill(-group, SIGSTOP);
    EXPECT_THROW(stalled->GetDocuments()->Add(std::nullopt, false), office::AutomationError);
    // Stopped processes count as alive in GroupAlive, so this passes only once they have really
    // been ended.
    EXPECT_TRUE(GroupEnds(group));
    // Every later call fails at once.
    EXPECT_THROW(stalled->Version(), office::AutomationError);
}

TEST(OfficeProcess, AnOfficeThatNeverListensFailsToStartAndLeavesNothing)
{
    DocxTest::ScratchFolder scratch;
    const std::string fake = (scratch / "soffice").string();
    // With exec the shell becomes the sleep itself, leaving one process whose command line is
    // exactly "sleep 60", as the pgrep below expects.
    std::ofstream(fake) << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    office::OfficeOptions options;
    options.program = fake;
    options.startTimeout = std::chrono::milliseconds(1500);
    options.scratchFolder = scratch.Path().string();
    std::string error;
    EXPECT_EQ(office::OfficeProcess::Start(options, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The search takes in only children of this process, and the anchors keep it from matching the
    // shell that runs pgrep, whose own command line contains the same words.
    EXPECT_EQ(Shell("pgrep -f '^sleep 60$' -P " + std::to_string(getpid())), "");
    // Its private folder is gone with it.
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
        left += entry.path().filename().string().rfind("zura-office-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(left, 0u);
}

// A whole merge, in the driver's order: Initialize, a part per page, the
// save and the release.
TEST(OfficeMerge, PagesAreMergedEachOnANewPageAndTheOfficeEnds)
{
    DocxTest::ScratchFolder scratch;
    WordApplication word(true, nullptr, 0, U16(scratch.Path().string()));
    if (!word.Initialize())
        GTEST_SKIP() << "no LibreOffice with python3-uno here";
    EXPECT_EQ(word.GetWordVersion(), 12);
    const pid_t group = word::OfficeProcessOf(word.GetApplication())->OfficePid();
    Common::FileLocker locker;
    // Holds plain pointers to the locker and the application, so both are declared before it and
    // outlive it.
    SplitFileManager split(&locker, &word);
    const std::filesystem::path work = scratch / "work";
    // The temporary documents get a folder apart from the pages and the result, so the count in
    // the loop sees nothing else.
    std::filesystem::create_directories(work);
    SetWorkingFolder(U16(work.string()));
    // The broken page stands between good ones, so the last part shows that merging goes on after
    // a failure.
    for (const std::string name : {"one", "two", "broken", "three"}) {
        const std::filesystem::path page = scratch / (name + ".xml");
        std::ofstream(page, std::ios::binary) << (name == "broken" ? std::string("<w:broken") : PageFile(name));
        split.MergePart(U16(page.string()));
        // Counted after each page, so that a file left behind by the broken one is noticed at once
        // and named in the message.
        size_t temporary = 0;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            temporary += entry.path().extension() == ".doc" ? 1 : 0;
        EXPECT_EQ(temporary, 0u) << "after " << name;
    }
    const std::string docx = (scratch / "merged.docx").string();
    ASSERT_TRUE(split.SaveMerged(U16(docx)));
    // The working folder is set through a free function and would outlast this test, pointing into
    // a scratch folder that is gone.
    SetWorkingFolder(u"");
    word.CloseCurrentDocument();
    word.CloseMergedDocument();
    word.CloseBlankDocument();
    word.CloseBlankDocument();
    word.QuitIfIdle();
    // The destructor of word has not run yet, so the calls above must have ended the office by
    // themselves.
    EXPECT_TRUE(GroupEnds(group));

    EXPECT_NE(Shell("file '" + docx + "'").find("Microsoft Word 2007+"), std::string::npos);
    // The parts in order, the broken page left out, no empty paragraph
    // between them, and every part after the first on a new page (a
    // section ends just before it).
    const std::string script = "import docx,sys\n"
                               "d = docx.Document(sys.argv[1])\n"
                               "ns = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
                               "ps = d.paragraphs\n"
                               "for i, p in enumerate(ps):\n"
                               "    ends = p._p.find(ns + 'pPr/' + ns + 'sectPr') is not None\n"
                               "    brk = p._p.find(ns + 'pPr/' + ns + 'pageBreakBefore') is not None\n"
                               "    print(p.text + ('|break' if brk else '') + ('|section-end' if ends else ''))\n";
    // The script stands in double quotes for the shell, so it uses only single quotes and no
    // dollar sign. No line expects "|break": the new pages come from section ends. The last part
    // has no mark, as the final section's properties belong to the body and not to a paragraph.
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"" + script + "\" '" + docx + "'"),
        "Heading of part one\n"
        "Body text of part one with several words.|section-end\n"
        "Heading of part two\n"
        "Body text of part two with several words.|section-end\n"
        "Heading of part three\n"
        "Body text of part three with several words.\n");
}

} // namespace
