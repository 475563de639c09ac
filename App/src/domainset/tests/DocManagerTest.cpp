// The document manager through its table, the file kinds with shell-link
// files written here, the converter-factory registry over factories of the
// test's own, the paper sizes and the cross-device move.
#include "DocumentTestSupport.h"

#include <bldocument/DocumentSupport.h>
#include <docmanager/BLDocManagerImpl.h>
#include <docmanager/FileKinds.h>
#include <docmanager/FileMove.h>
#include <docmanager/OpenProgressReporter.h>
#include <startup/ModuleState.h>

#include <bl/details/DocManagerNotification.h>
#include <notification-service/DirectResponder.h>
#include <support-proxy/Charsetkit.h>

#include <atom/atom.h>

#include <sys/stat.h>

#include <fstream>
#include <locale>
#include <memory>

namespace {

using namespace doctest;
using namespace domainset;

// The narrow path bytes are taken as UTF-8, so expected values built here match what the document
// model returns in UTF-16 for the same path.
std::u16string U16(const std::filesystem::path& path)
{
    return Charsetkit::Utf8ToUtf16(path.string());
}

// Low byte first, whatever the host's byte order: 0x1234 goes out as 34 12.
void Append16(std::string& bytes, uint16_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

// Low byte first as well, so 0x4C becomes 4C 00 00 00.
void Append32(std::string& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// A shell-link file: the target as the link information's local path, or
// (relative) as the relative-path string only.
void WriteShortcut(const std::filesystem::path& file, const std::string& target, bool relative)
{
    std::string bytes;
    Append32(bytes, 0x4C);
    const unsigned char classId[] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    bytes.append(reinterpret_cast<const char*>(classId), sizeof classId);
    // 0x08 announces a relative-path string and 0x80 that strings are in 16-bit units; 0x02
    // announces a link-information block instead. The flags must agree with the body written
    // below, since a reader finds the parts by them alone.
    Append32(bytes, relative ? 0x08 | 0x80 : 0x02); // link flags
    // Size, class id and flags make 24 bytes, so 52 zeros follow. The body has to start exactly at
    // 0x4C, the size the header itself declares.
    bytes.append(0x4C - bytes.size(), '\0');
    if (relative) {
        // The count is in 16-bit units, not bytes, and no terminator follows the text.
        Append16(bytes, static_cast<uint16_t>(target.size()));
        for (const char c : target) {
            // Each byte is widened to one unit, which is right for ASCII targets only. The cast to
            // unsigned keeps a byte above 0x7F from being sign-extended.
            Append16(bytes, static_cast<uint8_t>(c));
        }
    } else {
        // Offsets count from the start of the link-information block, not of the file. The block's
        // header is seven 32-bit fields, 28 bytes, and the volume part is four such fields and a
        // NUL, 17 bytes. The target therefore starts at 45; a six-byte target puts the suffix at
        // 52 and makes the block 53 bytes long.
        const uint32_t headerSize = 0x1C;
        const uint32_t volumeSize = 0x11;
        const uint32_t baseOffset = headerSize + volumeSize;
        const uint32_t suffixOffset = baseOffset + static_cast<uint32_t>(target.size()) + 1;
        // The block's whole size, where the extra one is the NUL of the empty suffix.
        Append32(bytes, suffixOffset + 1);
        Append32(bytes, headerSize);
        Append32(bytes, 0x01);
        Append32(bytes, headerSize);
        Append32(bytes, baseOffset);
        // A zero offset means the block has no network part.
        Append32(bytes, 0);
        Append32(bytes, suffixOffset);
        Append32(bytes, volumeSize);
        Append32(bytes, 3); // fixed drive
        Append32(bytes, 0x1234);
        // Offset of the volume label inside the volume part: it points just past the four fields,
        // at the NUL pushed next, so the label is empty.
        Append32(bytes, 0x10);
        bytes.push_back('\0');
        bytes += target;
        // This NUL ends the target; the next one, at suffixOffset, is the empty suffix that is
        // appended to it.
        bytes.push_back('\0');
        bytes.push_back('\0');
    }
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete on disk before a test reads it.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Writes links of several shapes, then checks the kind of each path and finally the resolved
// targets. The test writes no target documents itself: the kind comes from the name at the end of
// the links, not from the contents of that file.
TEST(FileKinds, ExtensionsShortcutsAndTheirTargets)
{
    const std::filesystem::path folder = Scratch();
    WriteShortcut(folder / "report.lnk", (folder / "a.pdf").string(), false);
    WriteShortcut(folder / "book.lnk", "docs/Book.WWF", true);
    WriteShortcut(folder / "text.lnk", (folder / "report.docx").string(), false);
    // A link to itself, which following must give up on instead of running forever.
    WriteShortcut(folder / "loop.lnk", (folder / "loop.lnk").string(), false);
    WriteShortcut(folder / "chain0.lnk", (folder / "a.pdf").string(), false);
    // Each link names the one before, so chainN takes N + 1 steps to reach a.pdf: eight for
    // chain7, which still resolves, and ten for chain9, which does not. The limit on steps lies
    // between them.
    for (int i = 1; i <= 9; ++i) {
        WriteShortcut(folder / ("chain" + std::to_string(i) + ".lnk"),
            (folder / ("chain" + std::to_string(i - 1) + ".lnk")).string(), false);
    }
    std::ofstream(folder / "broken.lnk") << "not a shell link";

    struct Case {
        std::filesystem::path path;
        bool hasConverter;
        FileKind kind;
    };
    // The extension is what follows the last dot of the file name. A bare trailing dot counts as
    // one, so "archive." is convertible when a converter exists, while a dot in a folder's name or
    // the name ".." does not. Name ".pdf" is all extension. PDF and WWF need no converter, and
    // letter case is ignored.
    const Case cases[] = {
        {"/docs/Report.PDF", false, kFileKindPdf},
        {"/docs/Book.WWF", false, kFileKindWwf},
        {"/templates/empty.template", true, kFileKindTemplate},
        {".pdf", false, kFileKindPdf},
        {"/docs/README", true, kFileKindUnsupported},
        {"/docs/archive.", true, kFileKindConvertible},
        {"/docs/archive.", false, kFileKindUnsupported},
        {"/old.files/README", true, kFileKindUnsupported},
        {"/docs/report.docx", true, kFileKindConvertible},
        {"/docs/report.docx", false, kFileKindUnsupported},
        {"/docs/..", true, kFileKindUnsupported},
        {folder / "report.lnk", false, kFileKindPdf},
        {folder / "REPORT.LNK", false, kFileKindUnsupported}, // no such file
        {folder / "book.lnk", false, kFileKindWwf},
        {folder / "text.lnk", true, kFileKindConvertible},
        {folder / "text.lnk", false, kFileKindUnsupported},
        {folder / "loop.lnk", true, kFileKindUnsupported},
        {folder / "broken.lnk", true, kFileKindUnsupported},
        {folder / "chain7.lnk", false, kFileKindPdf},
        {folder / "chain9.lnk", false, kFileKindUnsupported},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.kind, GetFileKind(U16(c.path), c.hasConverter)) << c.path << " " << c.hasConverter;
    }
    // A relative target is joined to the folder of the link, not to the working directory, and
    // keeps its letter case.
    EXPECT_EQ(U16(folder / "docs/Book.WWF"), ResolveShortcut(U16(folder / "book.lnk")));
    // Four steps: chain3, chain2, chain1, chain0, then the PDF. The single-step ResolveShortcut
    // above would stop at the next link.
    EXPECT_EQ(U16(folder / "a.pdf"), ResolveShortcutChain(U16(folder / "chain3.lnk")));
    EXPECT_EQ(u"", ResolveShortcutChain(U16(folder / "loop.lnk")));
}

TEST(FileKinds, AnAnsiRelativePathMayEndWithTheFile)
{
    // Name and relative path in 8-bit units, the path's last byte the
    // file's last byte (the units are one byte each, not two).
    const std::filesystem::path folder = Scratch() / "links";
    std::filesystem::create_directories(folder);
    std::string bytes;
    Append32(bytes, 0x4C);
    const unsigned char classId[] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    bytes.append(reinterpret_cast<const char*>(classId), sizeof classId);
    // Name (0x04) and relative path (0x08) without 0x80, so the counts below are in bytes.
    Append32(bytes, 0x04 | 0x08);
    bytes.append(0x4C - bytes.size(), '\0');
    // The name comes before the relative path in the file, so a reader has to step over its count
    // and two bytes to find the path.
    Append16(bytes, 2);
    bytes += "nm";
    // The ten bytes of "..\doc.pdf". The expected result shows that the backslash is taken as a
    // separator and that ".." is folded against the link's folder.
    Append16(bytes, 10);
    bytes += "..\\doc.pdf";
    std::ofstream(folder / "ansi.lnk", std::ios::binary) << bytes;
    EXPECT_EQ(U16(folder.parent_path() / "doc.pdf"), ResolveShortcut(U16(folder / "ansi.lnk")));
    // A NUL inside the counted text ends it.
    std::string withNul = bytes;
    // The fourth byte from the end is the dot of ".pdf". The count still says ten, but the text is
    // cut to "..\doc".
    withNul[withNul.size() - 4] = '\0';
    std::ofstream(folder / "nul.lnk", std::ios::binary) << withNul;
    EXPECT_EQ(U16(folder.parent_path() / "doc"), ResolveShortcut(U16(folder / "nul.lnk")));
    // One byte short: the count runs past the end, so no target.
    bytes.pop_back();
    std::ofstream(folder / "short.lnk", std::ios::binary) << bytes;
    EXPECT_EQ(u"", ResolveShortcut(U16(folder / "short.lnk")));
}

TEST(FileKinds, LowerCasingFoldsLettersOfTheLocale)
{
    // Folding letters beyond ASCII depends on the process-wide locale, so it is switched here and
    // the old one kept. The constructor throws if the system has no locale of this name.
    const std::locale before = std::locale::global(std::locale("C.UTF-8"));
    EXPECT_EQ(u".pdf", LowerCase(u".PDF"));
    EXPECT_EQ(u"r\u00e9sum\u00e9.\u00e9pub", LowerCase(u"R\u00c9SUM\u00c9.\u00c9PUB"));
    EXPECT_EQ(kFileKindPdf, GetFileKind(u"/docs/\u00c9T\u00c9.PDF", false));
    // The checks above are EXPECT, which do not leave the test on failure, so the old locale is
    // put back for the tests that follow even when one of them fails.
    std::locale::global(before);
}

TEST(FileKinds, UniqueTemporaryPathsAreFreshUuidNames)
{
    const std::u16string first = MakeUniqueTempFilePath(u".pdf");
    const std::u16string second = MakeUniqueTempFilePath(u".pdf");
    EXPECT_NE(first, second);
    for (const std::u16string& path : {first, second}) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(0u, path.rfind(GetSystemTempPath(), 0));
        const std::u16string name = FileNameOf(path);
        // A UUID in text form has 36 characters, and ".pdf" adds four. The check is an ASSERT
        // because the lines below index into the name and cut it at 36.
        ASSERT_EQ(40u, name.size());
        EXPECT_EQ(u".pdf", name.substr(36));
        // Groups of 8, 4, 4, 4 and 12 characters with hyphens between put the version digit at 8 +
        // 1 + 4 + 1 = 14 and the variant digit five further on, at 19.
        EXPECT_EQ(u'4', name[14]) << "version 4";
        EXPECT_NE(std::u16string::npos, std::u16string(u"89ab").find(name[19])) << "RFC 4122 variant";
        // Only a name is made; creating the file is left to the caller.
        EXPECT_FALSE(std::filesystem::exists(NativePath(path)));
    }
}

// A factory object of the test: what it accepts and the texts it gives.
struct FakeFactory {
    // Compared exactly, so it must be in lower case with its dot. A match for ".EPUB" then proves
    // that the registry folds case before it asks.
    std::u16string accepts;
    const char16_t* filters = nullptr;
    const char16_t* patterns = nullptr;
    // One list shared by several factories, so it shows the order of conversions across all of
    // them.
    std::shared_ptr<std::vector<std::string>> calls;
    std::string name;

    int32_t CreateConverter(const char16_t*, ServiceObject**)
    {
        // Logs the call and throws a message with the factory's own name. The caller can thus tell
        // which factory was picked without any file being converted; the out pointer is never
        // written.
        calls->push_back(name + " convert");
        throw ServiceObjectException(0x20004, u"converted by " + Charsetkit::Utf8ToUtf16(name), "FakeFactory", __FILE__,
            __LINE__);
    }
    int32_t IsFormatSupported(const char16_t* text, uint8_t* out)
    {
        *out = accepts == text ? 1 : 0;
        return SO_OK;
    }
    int32_t GetFilterText(const char16_t** out, uint32_t)
    {
        *out = filters;
        return SO_OK;
    }
    int32_t GetFormatPatterns(const char16_t** out, uint32_t)
    {
        *out = patterns;
        return SO_OK;
    }
};

using FullFactory = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"TestFactory", SOImpl::Method<"CreateConverter", &FakeFactory::CreateConverter>,
        SOImpl::Method<"IsFormatSupported", &FakeFactory::IsFormatSupported>,
        SOImpl::Method<"GetFilterText", &FakeFactory::GetFilterText>,
        SOImpl::Method<"GetFormatPatterns", &FakeFactory::GetFormatPatterns>>,
    FakeFactory>;
using ShortFactory = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"TestShortFactory", SOImpl::Method<"CreateConverter", &FakeFactory::CreateConverter>,
        SOImpl::Method<"IsFormatSupported", &FakeFactory::IsFormatSupported>>,
    FakeFactory>;

// The code and message a conversion ends with.
std::pair<int32_t, std::u16string> ConvertOutcome(const Scribwells& registry, const std::u16string& source)
{
    try {
        registry.Convert(source, u"/nowhere/out.pdf", nullptr);
    } catch (const ServiceObjectException& error) {
        // Only service exceptions become an outcome; any other kind leaves the helper and fails
        // the test.
        return {error.Code(), error.Message()};
    }
    return {0, {}};
}

// The factories overlap on purpose: A and B both accept .epub, C and D both accept .txt. B gives
// an empty filter and a null pattern, and C lacks both text methods, so the joined texts must skip
// them without leaving stray separators.
TEST(Scribwells, FirstAcceptingFactoryConvertsAndTextsJoinInOrder)
{
    StartDocumentModel();
    auto calls = std::make_shared<std::vector<std::string>>();
    BasicServiceObjectPtr a =
        FullFactory::Create(FakeFactory{u".epub", u"E-books (*.epub)/*.epub", u"*.epub;*.fb2", calls, "A"});
    BasicServiceObjectPtr b = FullFactory::Create(FakeFactory{u".epub", u"", nullptr, calls, "B"});
    BasicServiceObjectPtr c = ShortFactory::Create(FakeFactory{u".txt", nullptr, nullptr, calls, "C"});
    BasicServiceObjectPtr d = FullFactory::Create(FakeFactory{u".txt", u"Texts (*.txt)/*.txt", u"*.txt", calls, "D"});

    Scribwells registry;
    // With nothing registered the conversion fails with the registry's own error, so no factory
    // call is logged.
    EXPECT_EQ(6, ConvertOutcome(registry, u"/x/book.epub").first);
    EXPECT_EQ(u"Unsupported format", ConvertOutcome(registry, u"/x/book.epub").second);
    // D stays out for now, so the filter text below comes from A alone although three factories
    // are registered.
    for (ServiceObject* factory : {a.get(), b.get(), c.get()}) {
        registry.Register(factory);
    }
    EXPECT_EQ(u"E-books (*.epub)/*.epub", registry.GetOpenFilters(false));
    registry.Register(d.get());
    EXPECT_EQ(u"E-books (*.epub)/*.epub|Texts (*.txt)/*.txt", registry.GetOpenFilters(false));
    // The patterns are joined as the factories give them: *.fb2 is listed although A accepts only
    // .epub.
    EXPECT_EQ(u"*.epub;*.fb2;*.txt", registry.GetOpenFormats(true));
    EXPECT_TRUE(registry.IsSupported(u".EPUB"));
    EXPECT_FALSE(registry.IsSupported(u".pdf"));

    EXPECT_EQ(u"converted by A", ConvertOutcome(registry, u"/x/Book.EPUB").second);
    // A factory without text entries still converts.
    EXPECT_EQ(u"converted by C", ConvertOutcome(registry, u"/x/notes.txt").second);
    // Once A is gone the next acceptor in order, B, takes over. Removing A again finds no record
    // and returns false.
    EXPECT_TRUE(registry.Unregister(a.get()));
    EXPECT_EQ(u"converted by B", ConvertOutcome(registry, u"/x/book.epub").second);
    EXPECT_FALSE(registry.Unregister(a.get()));

    // Twice registered, once unregistered: one record stays.
    registry.Register(d.get());
    EXPECT_TRUE(registry.Unregister(d.get()));
    EXPECT_EQ(u"Texts (*.txt)/*.txt", registry.GetOpenFilters(false));
    // D never converts, because C was registered before it and accepts the same extension.
    EXPECT_EQ((std::vector<std::string>{"A convert", "C convert", "B convert"}), *calls);
}

TEST(PaperSizes, TableRowsAndTheirPoints)
{
    ASSERT_NE(nullptr, FindPaperSize(5));
    EXPECT_EQ(std::u16string(u"Junior Legal"), FindPaperSize(5)->name);
    // The trailing space is part of the name in the table and must stay for this comparison.
    EXPECT_EQ(std::u16string(u"Envelope B4 "), FindPaperSize(33)->name);
    EXPECT_EQ(std::u16string(u"10\" x 14\""), FindPaperSize(16)->name);
    // Valid ids run from 0 to 118, one below kPaperSizeCount.
    EXPECT_EQ(nullptr, FindPaperSize(119));
    EXPECT_EQ(nullptr, FindPaperSize(-1));
    struct Case {
        int32_t id;
        float width;
        float height;
    };
    // By the factor in the header, a sheet of 210 by 297 mm gives 595.27 and 841.88, so 595 by
    // 842. Id 48 has a row of zero size: it still yields a value, unlike 119, which yields none.
    for (const Case& c : {Case{0, 612, 792}, Case{9, 595, 842}, Case{8, 842, 1191}, Case{5, 360, 575}, Case{48, 0, 0},
             Case{118, 1298, 918}}) {
        const auto points = PaperSizeToPoints(c.id);
        ASSERT_TRUE(points) << c.id;
        // Exact comparison of floats is sound here, since rounded points are whole numbers that a
        // float holds exactly.
        EXPECT_EQ(c.width, points->first) << c.id;
        EXPECT_EQ(c.height, points->second) << c.id;
    }
    EXPECT_FALSE(PaperSizeToPoints(119));
}

TEST(FileMove, MovesAcrossFileSystemsAndReplaces)
{
    const std::filesystem::path here = Scratch();
    const std::filesystem::path shm = "/dev/shm";
    struct stat first {
    }, second{};
    // A plain rename works only within one file system, so the test means something only when the
    // two folders lie on different devices. It is skipped if either cannot be examined.
    if (::stat(here.c_str(), &first) != 0 || ::stat(shm.c_str(), &second) != 0 || first.st_dev == second.st_dev) {
        GTEST_SKIP() << "no second file system";
    }
    // /dev/shm is shared by the whole system, so the name carries that of the scratch folder to
    // keep apart from other files.
    const std::filesystem::path source = shm / ("move-test-" + here.filename().string());
    std::ofstream(source) << "converted";
    // The target exists beforehand with other contents, so reading "converted" back proves
    // replacement and not appending.
    std::ofstream(here / "target.pdf") << "old";
    MoveReplacing(source, here / "target.pdf");
    EXPECT_FALSE(std::filesystem::exists(source));
    std::ifstream in(here / "target.pdf");
    std::string text;
    in >> text;
    EXPECT_EQ("converted", text);
    // A missing source is reported by an exception, not passed over.
    EXPECT_THROW(MoveReplacing(shm / "no-such-file", here / "x.pdf"), std::filesystem::filesystem_error);
}

// A progress controller and a task controller that record what they are told.
struct ProgressLog {
    std::vector<float> values;
    std::vector<std::string> states;
    // Read afresh on each IsCancel call, so a test can flip it while a reporter is in use.
    bool cancel = false;
};

struct RecordingProgress {
    // Not owned: the log must outlive the reporter and both controllers. The tests declare it
    // first, so it is destroyed last.
    ProgressLog* log;
    int32_t SetProgressText(const char16_t*) { return SO_OK; }
    int32_t SetProgressAction(const char16_t*) { return SO_OK; }
    int32_t SetProgress(float value)
    {
        log->values.push_back(value);
        return SO_OK;
    }
    int32_t SetProgressState(uint32_t mask, int32_t on)
    {
        // Kept as the decimal mask and a sign: mask 5 switched on reads "5+".
        log->states.push_back(std::to_string(mask) + (on != 0 ? "+" : "-"));
        return SO_OK;
    }
};

struct RecordingTask {
    ProgressLog* log;
    int32_t IsCancel(uint8_t* out)
    {
        *out = log->cancel ? 1 : 0;
        return SO_OK;
    }
    int32_t IsAsync(uint8_t* out)
    {
        *out = 1;
        return SO_OK;
    }
    int32_t SetResult(ServiceObject*) { return SO_OK; }
    // Leaves the out pointer untouched and offers no progress controller; the tests hand theirs
    // straight to the reporter.
    int32_t GetProgressController(ServiceObject**) { return SO_SUCCESS_1; }
};

using RecordingProgressObject =
    SODetails::ServiceObjectCppTheConcrete<ProgressNotificationControllerApi::Interface<RecordingProgress>,
        RecordingProgress>;
using RecordingTaskObject =
    SODetails::ServiceObjectCppTheConcrete<TaskControllerApi::Interface<RecordingTask>, RecordingTask>;

TEST(OpenProgress, StepsReportInQuarterPercentsAndReachTheWhole)
{
    struct Case {
        int32_t first;
        int32_t last;
        size_t reports;
        float each;
    };
    // In a range of 1000, four positions share one report of 0.4 percent, giving 250 reports.
    // Ranges of 100 and 4 report every position, by 1 and 25 percent.
    for (const Case& c : {Case{0, 1000, 250, 0.4f}, Case{0, 100, 100, 1.0f}, Case{10, 14, 4, 25.0f}}) {
        ProgressLog log;
        BasicServiceObjectPtr task = RecordingTaskObject::Create(RecordingTask{&log});
        OpenProgressReporter reporter(task.get(), RecordingProgressObject::Create(RecordingProgress{&log}));
        reporter.record.Begin(&reporter);
        reporter.record.SetRange(&reporter, c.first, c.last);
        int32_t range[2] = {};
        reporter.record.GetRange(&reporter, range);
        EXPECT_EQ(c.first, range[0]);
        EXPECT_EQ(c.last, range[1]);
        // The loop stops one short of the end, yet the last report is 100 percent: a position
        // counts as done when it is set. For 10 to 14, position 10 reports 25 and position 13
        // reports 100.
        for (int32_t i = c.first; i < c.last; ++i) {
            reporter.record.SetPosition(&reporter, i);
        }
        reporter.record.End(&reporter, 0);
        ASSERT_EQ(c.reports, log.values.size()) << c.last;
        EXPECT_NEAR(c.each, log.values.front(), 1e-4) << c.last;
        EXPECT_NEAR(100.0f, log.values.back(), 0.01) << c.last;
        // The states must come in this order. Mask 2 follows SetRange: on for a range with steps,
        // off in the cases below.
        EXPECT_EQ((std::vector<std::string>{"5+", "26-", "2+", "8+", "19-"}), log.states);
    }
    // An indeterminate range, or one without length or running backwards,
    // reports no steps; cancelling reads the task's.
    for (const auto& [first, last] : {std::pair{0, 0}, std::pair{-1, -1}, std::pair{5, 5}, std::pair{7, 3}}) {
        ProgressLog log;
        BasicServiceObjectPtr task = RecordingTaskObject::Create(RecordingTask{&log});
        OpenProgressReporter reporter(task.get(), RecordingProgressObject::Create(RecordingProgress{&log}));
        reporter.record.SetRange(&reporter, first, last);
        // Positions 0 to 7 lie before, inside and after each of these ranges, so a step reported
        // by mistake would show up.
        for (int32_t i = 0; i < 8; ++i) {
            reporter.record.SetPosition(&reporter, i);
        }
        EXPECT_TRUE(log.values.empty()) << first << " " << last;
        EXPECT_EQ((std::vector<std::string>{"2-"}), log.states) << first << " " << last;
    }
    ProgressLog log;
    BasicServiceObjectPtr task = RecordingTaskObject::Create(RecordingTask{&log});
    OpenProgressReporter reporter(task.get(), RecordingProgressObject::Create(RecordingProgress{&log}));
    EXPECT_EQ(0, reporter.record.IsCancelled(&reporter));
    // The reporter already exists and has answered 0 once, so the new answer shows that it asks
    // the task each time.
    log.cancel = true;
    EXPECT_EQ(1, reporter.record.IsCancelled(&reporter));
}

// Gives each test a fresh manager and turns its Prepare, Open and Close notifications into lines
// of text. Tests call the manager by table entry through Call and compare what Events hands back.
class DocManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDocumentModel();
        manager_ = CreateDocManager();
        const std::pair<const char*, const char*> watched[] = {{BLDocumentEvents::kPrepareToOpen, "Prepare"},
            {BLDocumentEvents::kOpen, "Open"}, {BLDocumentEvents::kClose, "Close"}};
        for (const auto& [event, name] : watched) {
            // Responders listen by atom number, so the event's name is first turned into its atom.
            int32_t atom = -1;
            SLGetAtomFromString(event, &atom);
            responders_.push_back(std::make_unique<ns::DirectResponder>(atom,
                [this, name](BasicServiceObjectPtr payload, void*, uint8_t*) {
                    int32_t id = 0;
                    const char16_t* path = nullptr;
                    uint8_t hasDocument = 0;
                    BLDocManagerNotificationApi::GetDocumentID(payload.get(), &id);
                    BLDocManagerNotificationApi::GetDocumentPath(payload.get(), &path);
                    BLDocManagerNotificationApi::HaveDocument(payload.get(), &hasDocument);
                    // Taken only after the payload has been read, so the lock covers just the
                    // shared list.
                    std::lock_guard guard(mutex_);
                    // Event, document id, path and whether a document is attached, as in "Open 1
                    // /x/twice.pdf 1".
                    events_.push_back(std::string(name) + " " + std::to_string(id) + " " + Charsetkit::Utf16ToUtf8(path)
                        + " " + std::to_string(hasDocument));
                }));
        }
    }

    std::vector<std::string> Events()
    {
        std::lock_guard guard(mutex_);
        // Hands over the list and leaves it empty, so each check sees only what came since the
        // last call. A bare call drops events a test does not care about.
        return std::exchange(events_, {});
    }

    template <class Fn, class... Args>
    int32_t Call(uint32_t entry, Args... args)
    {
        // The entry is read as a function of type Fn with no check that it is one, so Fn has to
        // match the entry's real signature. The arguments' types are deduced, hence the typed
        // nulls and unsigned literals at the calls.
        return SODetails::EntryAt<Fn>(manager_.get(), entry)(manager_.get(), args...);
    }

    std::u16string Filters(uint32_t entry, uint32_t flags, int32_t* status = nullptr)
    {
        // Asked once without a buffer for the length, as callers do.
        uint32_t length = 0;
        const int32_t first =
            Call<BLDocManagerApi::FiltersFn>(entry, flags, static_cast<char16_t*>(nullptr), 0u, &length);
        // SO_SUCCESS_9 says the buffer was too small and length holds the size needed; an empty
        // text fits in no buffer at all and gives SO_OK.
        EXPECT_EQ(length == 0 ? SO_OK : SO_SUCCESS_9, first);
        // The length counts no terminator, so the string is exactly the text.
        std::u16string text(length, u'\0');
        const int32_t got = Call<BLDocManagerApi::FiltersFn>(entry, flags, text.data(), length, &length);
        if (status != nullptr) {
            *status = got;
        }
        return text;
    }

    BasicServiceObjectPtr manager_;
    std::mutex mutex_;
    std::vector<std::string> events_;
    // Declared last and so destroyed first: the callbacks use mutex_ and events_, which must still
    // exist while a responder does.
    std::vector<std::unique_ptr<ns::DirectResponder>> responders_;
};

TEST_F(DocManagerTest, TableShapeIdsAndBadArguments)
{
    EXPECT_EQ(56u, manager_->tableSize);
    EXPECT_STREQ("BLDocManager", manager_->interfaceName);
    using namespace BLDocManagerApi;
    EXPECT_EQ(SO_BAD_PARAMETER, Call<DocumentOutFn>(kCreateDocument, static_cast<ServiceObject**>(nullptr)));
    const OpenDocumentParams empty{u"", 0, nullptr};
    EXPECT_EQ(SO_BAD_PARAMETER, Call<OpenDocumentFn>(kOpenDocument, &empty));
    BasicServiceObjectPtr first, second;
    ASSERT_EQ(0, Call<DocumentOutFn>(kCreateDocument, first.Receive()));
    // The empty path took no id; a synchronous open without an out pointer
    // is refused after taking one.
    EXPECT_EQ(1u, BLDocumentObject::ImplOf(first.get()).DocumentId());
    int32_t id = 0;
    // The id is handed out before the missing out pointer is noticed, so the caller gets 2
    // although the open is refused, and the next document gets 3.
    const OpenDocumentExParams noOut{u"/x.pdf", nullptr, 0, nullptr, nullptr, nullptr, &id};
    EXPECT_EQ(SO_BAD_PARAMETER, Call<OpenDocumentExFn>(kOpenDocumentEx, &noOut));
    EXPECT_EQ(2, id);
    ASSERT_EQ(0, Call<DocumentOutFn>(kNewDocument, second.Receive()));
    EXPECT_EQ(3u, BLDocumentObject::ImplOf(second.get()).DocumentId());
    // Preset to 1 so that the 0 below proves the call wrote its answer.
    uint8_t supported = 1;
    EXPECT_EQ(0, Call<IsSupportedFormatFn>(kIsSupportedFormat, u".pdf", &supported));
    EXPECT_EQ(0, supported);
    EXPECT_EQ(SO_BAD_PARAMETER, Call<CloseDocumentFn>(kCloseDocument, 0u, static_cast<ServiceObject*>(nullptr)));
    // An object that is not a document is refused, just as null is.
    EXPECT_EQ(SO_BAD_PARAMETER, Call<CloseDocumentFn>(kCloseDocument, 0u, manager_.get()));
    // Closing an unregistered document sends nothing; a new one sends its title.
    EXPECT_EQ(0, Call<CloseDocumentFn>(kCloseDocument, 0u, first.get()));
    EXPECT_EQ(0, Call<CloseDocumentFn>(kCloseDocument, 0u, second.get()));
    // The event of a new document carries its title where an opened one had its path.
    EXPECT_EQ(std::vector<std::string>{"Close 3 " + Charsetkit::Utf16ToUtf8(Title(second.get())) + " 1"}, Events());
    // Closing again succeeds but is silent, because the first close ended the registration.
    EXPECT_EQ(0, Call<CloseDocumentFn>(kCloseDocument, 0u, second.get()));
    EXPECT_TRUE(Events().empty());
}

TEST_F(DocManagerTest, FiltersAndFormatsTexts)
{
    using namespace BLDocManagerApi;
    struct Case {
        uint32_t entry;
        uint32_t flags;
        std::u16string text;
    };
    // Leaving out an entry does not always drop what surrounds it: without the first entry the
    // text begins with the separator, and without PDF and converters the first entry stays with
    // empty lists.
    const Case cases[] = {
        {kGetOpenFilters, 0,
            u"All Supported Formats (*.pdf;*.wwf)/*.pdf;*.wwf|PDF Files (*.pdf;*.wwf)/*.pdf;*.wwf|All Files/*.*"},
        {kGetOpenFilters, kFilterNoAllSupported | kFilterNoAllFiles, u"|PDF Files (*.pdf;*.wwf)/*.pdf;*.wwf"},
        {kGetOpenFilters, kFilterNoPdf, u"All Supported Formats ()/|All Files/*.*"},
        {kGetOpenFormats, 0, u"*.pdf;*.wwf"},
        {kGetOpenFormats, kFilterNoPdf, u""},
    };
    for (const Case& c : cases) {
        int32_t status = -1;
        EXPECT_EQ(c.text, Filters(c.entry, c.flags, &status)) << c.flags;
        EXPECT_EQ(0, status);
    }
    auto calls = std::make_shared<std::vector<std::string>>();
    BasicServiceObjectPtr factory =
        FullFactory::Create(FakeFactory{u".epub", u"E-books (*.epub)/*.epub", u"*.epub", calls, "A"});
    ASSERT_EQ(0, Call<FactoryFn>(kRegisterScribwellFactory, factory.get()));
    // A factory adds to two places: its patterns go into the first entry, and its own filter
    // stands between the PDF entry and "All Files".
    EXPECT_EQ(u"All Supported Formats (*.pdf;*.wwf;*.epub)/*.pdf;*.wwf;*.epub|PDF Files (*.pdf;*.wwf)/*.pdf;*.wwf|"
              u"E-books (*.epub)/*.epub|All Files/*.*",
        Filters(kGetOpenFilters, 0));
    EXPECT_EQ(u"*.pdf;*.wwf", Filters(kGetOpenFormats, kFilterNoConverters));
    uint32_t length = 0;
    char16_t small[4];
    // Four units cannot hold "*.pdf;*.wwf;*.epub", so the call returns the length needed, 5 + 1 +
    // 5 + 1 + 6 = 18.
    EXPECT_EQ(SO_SUCCESS_9, (Call<FiltersFn>(kGetOpenFormats, 0u, small, 4u, &length)));
    EXPECT_EQ(18u, length);
    // A null buffer is accepted only with size 0, as the question for the length.
    EXPECT_EQ(SO_BAD_PARAMETER, (Call<FiltersFn>(kGetOpenFormats, 0u, static_cast<char16_t*>(nullptr), 4u, &length)));
    ASSERT_EQ(0, Call<FactoryFn>(kUnregisterScribwellFactory, factory.get()));
    EXPECT_EQ(u"*.pdf;*.wwf", Filters(kGetOpenFormats, 0));
}

TEST_F(DocManagerTest, OpeningAPathTwiceSharesOneDocumentUntilTheLastClose)
{
    using namespace BLDocManagerApi;
    const std::filesystem::path folder = Scratch();
    BasicServiceObjectPtr source = doctest::NewDocument(2);
    SaveTarget target(folder / "twice.pdf");
    ASSERT_EQ(0, doctest::Call<BLDocumentApi::SaveFn>(source.get(), BLDocumentApi::kSave, &target.params));
    // The test's own hold on the saved document is dropped and the events so far discarded, so
    // what follows comes from the opens alone.
    source.Reset();
    Events();

    const std::u16string path = U16(folder / "twice.pdf");
    BasicServiceObjectPtr first, second;
    const OpenDocumentParams one{path.c_str(), 0, first.Receive()};
    ASSERT_EQ(0, Call<OpenDocumentFn>(kOpenDocument, &one));
    const OpenDocumentParams two{path.c_str(), 0, second.Receive()};
    ASSERT_EQ(0, Call<OpenDocumentFn>(kOpenDocument, &two));
    EXPECT_EQ(first.get(), second.get());
    const std::string p = Charsetkit::Utf16ToUtf8(path);
    // Each open takes an id of its own, 1 and then 2, though both return the same object. Prepare
    // is sent before there is a document, hence its 0.
    EXPECT_EQ((std::vector<std::string>{
                  "Prepare 1 " + p + " 0", "Open 1 " + p + " 1", "Prepare 2 " + p + " 0", "Open 2 " + p + " 1"}),
        Events());
    // Two opens need two closes. Both Close events carry id 1, the id of the open that made the
    // document, and the third call returns 0 without an event.
    EXPECT_EQ(0, Call<CloseDocumentFn>(kCloseDocument, 0u, first.get()));
    EXPECT_EQ(0, Call<CloseDocumentFn>(kCloseDocument, 0u, first.get()));
    EXPECT_EQ(0, Call<CloseDocumentFn>(kCloseDocument, 0u, first.get()));
    EXPECT_EQ((std::vector<std::string>{"Close 1 twice 1", "Close 1 twice 1"}), Events());

    // A file of no supported kind: no document, an Open event without one.
    std::ofstream(folder / "notes.xyz") << "notes";
    const std::u16string notes = U16(folder / "notes.xyz");
    BasicServiceObjectPtr none;
    const OpenDocumentParams unsupported{notes.c_str(), 0, none.Receive()};
    // An unsupported file is not an error to the caller: the status is 0, the out pointer stays
    // empty, and id 3 is used up all the same.
    EXPECT_EQ(0, Call<OpenDocumentFn>(kOpenDocument, &unsupported));
    EXPECT_FALSE(none);
    const std::string n = Charsetkit::Utf16ToUtf8(notes);
    EXPECT_EQ((std::vector<std::string>{"Prepare 3 " + n + " 0", "Open 3 " + n + " 0"}), Events());
}

} // namespace
