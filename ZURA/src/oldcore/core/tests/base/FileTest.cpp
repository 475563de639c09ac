/*
 * Exercises file access on a real temporary folder: opening modes and who may hold a file at once,
 * positioned and 64-bit access, copying, and the mapping of wide paths to the system's byte names.
 * The fixture gives a test its own folder and prepares and inspects files with plain streams, so
 * results are judged independently of the class under test. Some tests also fork a process, run
 * calls on another thread, or change TMPDIR and the core's resource paths, which belong to the
 * whole process.
 */
#include "base/CoreStrings.h"
#include "base/File.h"
#include "base/ResourcePaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Common::File;
namespace fs = std::filesystem;

namespace {

// Fills a string whose 256-byte blocks differ: i * 13 repeats every 256 bytes, and i / 256 moves
// each block on by one, so byte 0 is 0 and byte 256 is 1. A copy shifted by one block is therefore
// noticed.
std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 13 + i / 256) & 0xFF);
    return s;
}

// Names the folder after the process and the test, so parallel runs do not meet. The folder is
// emptied before use in case an earlier run left one of the same name.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("zura_file_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Some tests take rights away from their files, so the owner's rights come back before the
        // removal. The error code keeps a missing folder or a refused change from throwing.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, ignored);
        fs::remove_all(dir);
    }
    // Path("") gives the folder with its trailing separator, so a name can be appended to it
    // directly.
    std::u16string Path(const std::string& name) const { return Core::Utf8ToWString((dir / name).string()); }
    // Reads through a stream, past the sharing rules of File, so it works while a test still holds
    // the file open. A missing file also gives an empty string.
    std::string Contents(const std::string& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before a test opens it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    bool Writable(const std::string& name) const
    {
        // Looks at the owner's write bit, not at whether an open for writing would succeed.
        return (fs::status(dir / name).permissions() & fs::perms::owner_write) != fs::perms::none;
    }

    fs::path dir;
};

// Runs the call on another thread. A call that is still waiting after a few
// seconds (an open of a pipe waits for its peer) is released by opening the
// pipe at both ends, and counts as hung.
bool FinishesWithoutWaiting(const std::function<bool()>& call, const fs::path& fifo, bool& result)
{
    std::future<bool> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        result = done.get();
        return true;
    }
    // Opening for both reading and writing supplies the missing peer whichever side the call waits
    // on, and O_NONBLOCK keeps this open from waiting itself.
    const int peer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    // The peer stays open until the call has returned; closing it earlier could leave the call
    // waiting again.
    result = done.get();
    if (peer >= 0)
        ::close(peer);
    return false;
}

enum class How { ReadOnly, ReadWrite, Create };

// Lets the sharing table name a way of opening as plain data, so one loop can try the pairs.
bool OpenAs(File& file, const std::u16string& path, How how)
{
    switch (how) {
    case How::ReadOnly:
        return file.Open(path, true);
    case How::ReadWrite:
        return file.Open(path, false);
    case How::Create:
        return file.Create(path);
    }
    return false;
}

} // namespace

TEST_F(FileTest, CreateTruncatesAndReadsBackWhatWasWritten)
{
    Put("a.bin", "old content that is long");
    File file;
    ASSERT_TRUE(file.Create(Path("a.bin")));
    EXPECT_TRUE(file.WasOpened());
    EXPECT_EQ(Contents("a.bin"), "");
    EXPECT_TRUE(file.WriteAll("hello world", 11));
    // Position 6 skips "hello ", leaving five bytes. The read of 16 below then succeeds with a
    // count of 5.
    EXPECT_EQ(file.Seek(6), 6u);
    char out[16] = {};
    int32_t got = 0;
    EXPECT_TRUE(file.Read(out, 16, got));
    EXPECT_EQ(std::string(out, got), "world");
    // At the end of the file a read succeeds with a count of 0; false is kept for bad arguments
    // and a file that is not open.
    EXPECT_TRUE(file.Read(out, 16, got));
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(file.Read(out, 0, got));
    EXPECT_FALSE(file.Read(nullptr, 4, got));
    int32_t written = 0;
    EXPECT_FALSE(file.Write(nullptr, 1, written));
    EXPECT_FALSE(file.Write("x", -1, written));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // WasOpened remembers a past success and stays true after Close, while IsOpen tells the
    // present state.
    EXPECT_TRUE(file.WasOpened());
    EXPECT_FALSE(file.Read(out, 4, got));
    EXPECT_EQ(Contents("a.bin"), "hello world");
}

TEST_F(FileTest, OpenModes)
{
    File file;
    EXPECT_FALSE(file.Open(Path("missing.bin"), true)) << "read-only opens only an existing file";
    EXPECT_FALSE(file.WasOpened());
    EXPECT_TRUE(file.Open(Path("made.bin"), false)) << "read-write creates a missing file";
    EXPECT_EQ(file.GetPath(), Path("made.bin"));
    EXPECT_TRUE(fs::exists(dir / "made.bin"));
    file.Close();

    Put("ro.bin", "abc");
    // Open without its second argument is read-only, as the refused write below shows.
    ASSERT_TRUE(file.Open(Path("ro.bin")));
    int32_t written = 0;
    EXPECT_FALSE(file.Write("x", 1, written)) << "a read-only open cannot write";
    EXPECT_FALSE(file.Open(dir.u16string(), true)) << "a folder is not a file";
}

// Which second open succeeds while a first holds the file.
TEST_F(FileTest, SharingBetweenOpens)
{
    struct Case {
        How first;
        How second;
        bool secondOpens;
    };
    // Two read-only opens can share a file; a writer on either side excludes the other. Both opens
    // are in this process, so a hold that bound only other processes would not pass.
    const Case cases[] = {
        {How::ReadOnly, How::ReadOnly, true},
        {How::ReadOnly, How::ReadWrite, false},
        {How::ReadOnly, How::Create, false},
        {How::ReadWrite, How::ReadOnly, false},
        {How::ReadWrite, How::ReadWrite, false},
        {How::ReadWrite, How::Create, false},
        {How::Create, How::ReadOnly, false},
        {How::Create, How::ReadWrite, false},
        {How::Create, How::Create, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "shared" + std::to_string(index++) + ".bin";
        Put(name, "content");
        File first;
        ASSERT_TRUE(OpenAs(first, Path(name), c.first));
        File second;
        EXPECT_EQ(OpenAs(second, Path(name), c.second), c.secondOpens) << name;
        // A first Create has emptied the file itself, so its content tells nothing about the
        // second open. In the other cases it must survive, which means truncating only once the
        // file is held.
        if (!c.secondOpens && c.first != How::Create) {
            EXPECT_NE(Contents(name), "") << "a refused create must not truncate";
        }
        second.Close();
        first.Close();
        File third;
        // Uses the mode that may just have been refused, to show that the hold ended with Close.
        EXPECT_TRUE(OpenAs(third, Path(name), c.second)) << "free again after Close";
    }
}

TEST_F(FileTest, AnotherProcessCannotOpenAHeldFile)
{
    Put("held.bin", "x");
    File holder;
    ASSERT_TRUE(holder.Open(Path("held.bin"), false));
    // The path is built before the fork, so the child does little more than try the two opens.
    const std::u16string path = Path("held.bin");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        File other;
        const bool readOnly = other.Open(path, true);
        const bool readWrite = other.Open(path, false);
        // _exit skips destructors and exit handlers, so the child neither cleans up the parent's
        // folder nor reports test results. Status 1 means that one of the opens succeeded.
        _exit(readOnly || readWrite ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked before the exit code, which has a meaning only if the child ended by itself and not
    // by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process opened a held file";
}

TEST_F(FileTest, ReadOnlyAttributeBlocksWriting)
{
    Put("locked.pdf", "data");
    fs::permissions(dir / "locked.pdf", fs::perms::owner_read | fs::perms::group_read);
    File file;
    EXPECT_FALSE(file.Open(Path("locked.pdf"), false));
    EXPECT_FALSE(file.Create(Path("locked.pdf")));
    // The refused Create must not have emptied the file on its way to failing.
    EXPECT_EQ(Contents("locked.pdf"), "data");
    EXPECT_TRUE(file.Open(Path("locked.pdf"), true));
}

TEST_F(FileTest, ReadAtPastTheEndSucceedsWithNothing)
{
    Put("r.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(Path("r.bin"), true));
    char out[8];
    // Starts at -1 so that a call which leaves the count unset cannot pass for a read of nothing.
    int32_t got = -1;
    EXPECT_TRUE(file.ReadAt(out, 8, 10, got));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(file.ReadAt(out, 8, 1000, got));
    EXPECT_EQ(got, 0);
    // Three of the ten bytes remain from offset 7, so a request for 8 succeeds with 3.
    EXPECT_TRUE(file.ReadAt(out, 8, 7, got));
    EXPECT_EQ(std::string(out, got), "789");
    EXPECT_FALSE(file.ReadAt(out, 8, -1, got));
    // All ones is Seek's failure answer. It is also the low half of some valid positions, which is
    // why the 4 GiB test moves with SeekTo.
    EXPECT_EQ(file.Seek(-1), 0xFFFFFFFFu);
}

TEST_F(FileTest, OffsetsAreSixtyFourBit)
{
    File file;
    ASSERT_TRUE(file.Create(Path("sparse.bin")));
    // The position is 4294967301, whose low 32 bits are 5. Tell must still give the whole value,
    // and a 32-bit offset anywhere would put the byte at 5.
    const int64_t far = (int64_t{1} << 32) + 5;
    EXPECT_EQ(file.Seek(far), 5u) << "Seek answers the low 32 bits";
    EXPECT_EQ(file.Tell(), far);
    EXPECT_TRUE(file.WriteAll("Z", 1));
    int64_t size = 0;
    ASSERT_TRUE(file.GetSize(size));
    EXPECT_EQ(size, far + 1);
    char c = 0;
    int32_t got = 0;
    EXPECT_TRUE(file.ReadAt(&c, 1, far, got));
    EXPECT_EQ(got, 1);
    EXPECT_EQ(c, 'Z');
    EXPECT_EQ(file.Seek(3), 3u);
    // Cuts the file at the current position, so the Seek to 3 just before decides the new size.
    EXPECT_TRUE(file.SetEndOfFile());
    ASSERT_TRUE(file.GetSize(size));
    EXPECT_EQ(size, 3);
}

TEST_F(FileTest, CopyContentFrom)
{
    const std::string data = Pattern(5000);
    Put("src.bin", data);
    Put("empty.bin", "");
    File source, empty, target;
    ASSERT_TRUE(source.Open(Path("src.bin"), true));
    ASSERT_TRUE(empty.Open(Path("empty.bin"), true));
    ASSERT_TRUE(target.Create(Path("dst.bin")));
    // The target is longer than the 5000 source bytes and its position stands at the end, so the
    // copy must start at 0 and cut off what remains.
    ASSERT_TRUE(target.WriteAll(std::string(9000, 'q').data(), 9000));
    EXPECT_TRUE(target.CopyContentFrom(source));
    EXPECT_EQ(Contents("dst.bin"), data);
    EXPECT_TRUE(target.CopyContentFrom(empty));
    EXPECT_EQ(Contents("dst.bin"), "");
    File readOnlyTarget;
    // A second read-only open of this file is allowed because the first one is read-only too.
    ASSERT_TRUE(readOnlyTarget.Open(Path("empty.bin"), true));
    EXPECT_FALSE(readOnlyTarget.CopyContentFrom(source)) << "a target that cannot be written fails";
}

TEST_F(FileTest, CopyRangeFrom)
{
    const std::string data = Pattern(10000);
    Put("src.bin", data);
    File source, target;
    ASSERT_TRUE(source.Open(Path("src.bin"), true));
    ASSERT_TRUE(target.Create(Path("dst.bin")));
    ASSERT_TRUE(target.WriteAll("HEAD", 4));
    // The arguments are the target offset, then the source range with its end excluded: 100 to
    // 5000 is 4900 bytes, placed after "HEAD".
    EXPECT_TRUE(target.CopyRangeFrom(4, source, 100, 5000));
    EXPECT_EQ(Contents("dst.bin"), "HEAD" + data.substr(100, 4900));
    // An empty range succeeds and changes nothing, so the size stays 4 + 4900.
    EXPECT_TRUE(target.CopyRangeFrom(2, source, 7, 7));
    EXPECT_EQ(Contents("dst.bin").size(), 4904u);
    // A range may end exactly at the source's size. These ten bytes overwrite "HEAD" and the six
    // after it without shortening the target.
    EXPECT_TRUE(target.CopyRangeFrom(0, source, 9990, 10000));
    EXPECT_EQ(Contents("dst.bin").substr(0, 10), data.substr(9990));
}

// A range that runs past the end of the source, or one given backwards,
// must fail instead of reading nothing forever.
TEST_F(FileTest, CopyRangeFromAShortSourceFails)
{
    Put("src.bin", Pattern(3000));
    File source, target;
    ASSERT_TRUE(source.Open(Path("src.bin"), true));
    ASSERT_TRUE(target.Create(Path("dst.bin")));
    EXPECT_FALSE(target.CopyRangeFrom(0, source, 100, 5000));
    // Starts right at the end and asks for one byte more, the smallest overrun.
    EXPECT_FALSE(target.CopyRangeFrom(0, source, 3000, 3001));
    EXPECT_FALSE(target.CopyRangeFrom(0, source, 500, 100));
    File closedSource;
    EXPECT_FALSE(target.CopyRangeFrom(0, closedSource, 0, 10));
}

TEST_F(FileTest, CopyToOverwritesAReadOnlyTarget)
{
    const std::string data = Pattern(70000);
    Put("src.pdf", data);
    Put("dst.pdf", "old");
    fs::permissions(dir / "dst.pdf", fs::perms::owner_read);
    File file;
    ASSERT_TRUE(file.Open(Path("src.pdf"), true));
    // CopyTo replaces a target whose write bit is off, where Create refuses one, and leaves the
    // result writable.
    EXPECT_TRUE(file.CopyTo(Path("dst.pdf")));
    EXPECT_EQ(Contents("dst.pdf"), data);
    EXPECT_TRUE(Writable("dst.pdf"));
    EXPECT_TRUE(file.CopyTo(Path("new.pdf")));
    EXPECT_EQ(Contents("new.pdf"), data);
}

TEST_F(FileTest, CopyToItselfCopiesNothing)
{
    Put("self.pdf", "same");
    fs::create_directories(dir / "sub");
    File file;
    ASSERT_TRUE(file.Open(Path("self.pdf"), false));
    EXPECT_TRUE(file.CopyTo(Path("self.pdf")));
    // The same file under another spelling, so comparing the path strings is not enough. The
    // folder sub must exist for the system to resolve this path.
    EXPECT_TRUE(file.CopyTo(Path("sub/../self.pdf")));
    EXPECT_TRUE(file.CopyTo(Path("./self.pdf").substr(0)));
    // Emptying the target before noticing that it is the source would have lost the content.
    EXPECT_EQ(Contents("self.pdf"), "same");
}

TEST_F(FileTest, CopyToATargetHeldOpenFails)
{
    Put("src.pdf", "new");
    Put("busy.pdf", "busy");
    File reader;
    ASSERT_TRUE(reader.Open(Path("busy.pdf"), true));
    File file;
    ASSERT_TRUE(file.Open(Path("src.pdf"), true));
    // The reader's hold excludes a writer, so the copy fails, and it must do so before touching
    // the old content.
    EXPECT_FALSE(file.CopyTo(Path("busy.pdf")));
    EXPECT_EQ(Contents("busy.pdf"), "busy");
}

// A named pipe is refused at once in every mode, as the source or the
// target of a copy too; nothing waits for a writer or a reader.
TEST_F(FileTest, APipeIsRefusedWithoutWaiting)
{
    const fs::path fifo = dir / "pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Put("plain.pdf", "plain");
    const std::u16string pipePath = Path("pipe.pdf");
    // In the fourth call the open is refused and its result ignored, so CopyTo runs on a File that
    // is not open and must fail by itself.
    const std::function<bool()> calls[] = {
        [&] { File f; return f.Open(pipePath, true); },
        [&] { File f; return f.Open(pipePath, false); },
        [&] { File f; return f.Create(pipePath); },
        [&] { File f; f.Open(pipePath, true); return f.CopyTo(Path("copy.pdf")); },
        [&] { File f; return f.Open(Path("plain.pdf"), true) && f.CopyTo(pipePath); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        bool result = true;
        EXPECT_TRUE(FinishesWithoutWaiting(calls[i], fifo, result)) << "call " << i << " waited for a peer";
        EXPECT_FALSE(result) << "call " << i;
    }
    // A failed copy must not leave an empty target behind, nor put a regular file in the pipe's
    // place.
    EXPECT_FALSE(fs::exists(dir / "copy.pdf"));
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// A wide path that is not valid UTF-16 (a lone surrogate) or holds a NUL
// names no file: it is refused, and no file of another name appears.
TEST_F(FileTest, PathsThatCannotBeConvertedAreRefused)
{
    const std::u16string folder = Path("");
    // The second name is split because 'f' would be read as a further hex digit. The third passes
    // its length, 12, since the NUL would otherwise end it at "nul".
    const std::u16string bad[] = {
        folder + u"lone\xD800.pdf",
        folder + u"low\xDC00" u"first.pdf",
        folder + std::u16string(u"nul\0tail.pdf", 12),
    };
    for (const std::u16string& path : bad) {
        File file;
        EXPECT_FALSE(file.Create(path));
        EXPECT_FALSE(file.Open(path, false));
        std::string osPath;
        EXPECT_FALSE(Common::ToOsPath(path, osPath));
        EXPECT_TRUE(Common::MakeUniqueFileName(u"pdf", path).empty());
        EXPECT_FALSE(Common::WriteFileReplacing(path, [](File& out) { return out.WriteAll("x", 1); }));
    }
    Put("src.pdf", "source");
    File source;
    ASSERT_TRUE(source.Open(Path("src.pdf"), true));
    EXPECT_FALSE(source.CopyTo(bad[0]));
    // Counting the entries catches a file made under a shortened or altered name, which checking
    // the return values alone would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "only src.pdf";

    std::u16string wide;
    // A proper name must still convert, so refusing everything would not pass.
    EXPECT_TRUE(Common::FromOsPath("caf\xC3\xA9.pdf", wide));
    EXPECT_EQ(wide, u"caf\u00e9.pdf");
}

// A file name is any byte string: one that is not UTF-8 has a wide form
// (its stray bytes as escapes) that opens, creates and replaces the file of
// exactly those bytes, and no file of another name appears.
TEST_F(FileTest, NamesThatAreNotUtf8OpenUnderTheirOwnBytes)
{
    const std::string names[] = {
        "caf\xE9.pdf",      // Latin-1
        "stray\x80.pdf",    // lone continuation byte
        "over\xC0\xAF.pdf", // overlong '/'
        "r\xC3\xA9sum\xC3\xA9.pdf",
        "two\nlines.pdf",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string os = (dir / name).native();
        std::u16string wide;
        ASSERT_TRUE(Common::FromOsPath(os, wide));
        // Going to the wide form and back must give the same bytes, or two different names could
        // end up meaning one file.
        std::string back;
        ASSERT_TRUE(Common::ToOsPath(wide, back));
        EXPECT_EQ(back, os);
        {
            // The inner scope ends this File before the replacement and the later open for
            // reading.
            File file;
            ASSERT_TRUE(file.Create(wide));
            EXPECT_TRUE(file.WriteAll("first", 5));
            EXPECT_EQ(file.GetPath(), wide);
        }
        EXPECT_TRUE(Common::WriteFileReplacing(wide, [](File& out) { return out.WriteAll("second", 6); }));
        File reader;
        ASSERT_TRUE(reader.Open(wide, true));
        char text[8] = {};
        int32_t got = 0;
        EXPECT_TRUE(reader.ReadAt(text, sizeof text, 0, got));
        EXPECT_EQ(std::string(text, got), "second");
        EXPECT_TRUE(fs::exists(fs::path(os)));
    }
    // Five names give five entries, which also shows that the replacing write leaves no helper
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5) << "one file per name";
}

// Temporary files in a folder whose name is not UTF-8 (TMPDIR set so) are
// named and opened by their bytes; their wide names keep the folder's bytes
// and name no other folder.
TEST_F(FileTest, TemporaryFilesInAFolderWhoseNameIsNotUtf8)
{
    const std::string latin1 = (dir / "caf\xE9").native();
    fs::create_directories(latin1);
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the pointer from getenv may stop being valid when setenv changes the
    // variable.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", latin1.c_str(), 1);
    const std::u16string none[3] = {};
    // The resource paths outlive this test, so UniqueFileNames sets its own before it relies on
    // them.
    Core::SetResourcePaths(none);

    const std::string temporary = Common::MakeUniqueOsFileName("pdf", "");
    // The comparison includes the separator, so a folder whose name only begins with the same
    // bytes does not pass.
    EXPECT_EQ(temporary.compare(0, latin1.size() + 1, latin1 + "/"), 0) << temporary;
    File file;
    EXPECT_TRUE(file.CreateOsPath(temporary));
    EXPECT_TRUE(file.WriteAll("x", 1));
    std::u16string wide;
    ASSERT_TRUE(Common::FromOsPath(temporary, wide));
    EXPECT_EQ(file.GetPath(), wide) << "the wide form keeps the folder's bytes";
    file.Close();
    EXPECT_TRUE(fs::exists(temporary));
    const std::u16string unique = Common::MakeUniqueFileName(u"pdf", u"");
    std::string uniqueOs;
    ASSERT_TRUE(Common::ToOsPath(unique, uniqueOs));
    EXPECT_EQ(uniqueOs.compare(0, latin1.size() + 1, latin1 + "/"), 0) << uniqueOs;

    // A variable that was not set is removed again, since setting it to an empty text is not the
    // same state.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// A file of exactly 4 GiB - 1 bytes: the all-ones position is a position,
// not a failed seek. The source is sparse and the copy keeps its holes, so
// nothing near 4 GiB is written.
TEST_F(FileTest, CopyContentFromASparseSourceOfFourGibibytesLessOne)
{
    const int64_t size = 0xFFFFFFFFLL;
    {
        // The scope closes the writer through its destructor; while it held the file, the
        // read-only open below would be refused.
        File source;
        ASSERT_TRUE(source.Create(Path("big.bin")));
        ASSERT_TRUE(source.WriteAll("head", 4));
        ASSERT_TRUE(source.SeekTo(int64_t{1} << 31));
        ASSERT_TRUE(source.WriteAll("middle", 6));
        // Four bytes written from size - 4 end exactly at 4294967295.
        ASSERT_TRUE(source.SeekTo(size - 4));
        ASSERT_TRUE(source.WriteAll("tail", 4));
    }
    File source, target;
    ASSERT_TRUE(source.Open(Path("big.bin"), true));
    ASSERT_TRUE(target.Create(Path("copy.bin")));
    // These 36 bytes lie where the source has "head" and then a hole. The first probe reads the
    // same 36 bytes and wants zeros after "head", so skipping holes over old content would fail.
    ASSERT_TRUE(target.WriteAll("old bytes that must not show through", 36));
    EXPECT_TRUE(target.SeekTo(size));
    EXPECT_EQ(target.Tell(), size);
    ASSERT_TRUE(target.CopyContentFrom(source));
    int64_t copied = 0;
    ASSERT_TRUE(target.GetSize(copied));
    EXPECT_EQ(copied, size);
    struct Probe {
        int64_t offset;
        std::string bytes;
    };
    // The probes reach across the edges between data and holes: two zero bytes on either side of
    // "middle" at 2 GiB, and four before "tail" at the end.
    const Probe probes[] = {
        {0, std::string("head") + std::string(32, '\0')},
        {(int64_t{1} << 31) - 2, std::string(2, '\0') + "middle" + std::string(2, '\0')},
        {size - 8, std::string(4, '\0') + "tail"},
    };
    for (const Probe& probe : probes) {
        std::string got(probe.bytes.size(), '?');
        int32_t count = 0;
        ASSERT_TRUE(target.ReadAt(got.data(), static_cast<int32_t>(got.size()), probe.offset, count));
        EXPECT_EQ(got, probe.bytes) << "at " << probe.offset;
    }
    struct stat info {};
    ASSERT_EQ(::stat((dir / "copy.bin").c_str(), &info), 0);
    // st_blocks counts units of 512 bytes actually allocated, whatever the file's length. The
    // limit of 64 MiB leaves room for file system overhead but not for written-out holes.
    EXPECT_LT(info.st_blocks * 512, int64_t{64} << 20) << "the holes were written out";
}

TEST_F(FileTest, PathsReachTheSystemAsUtf8)
{
    const std::u16string name = u"caf\u00e9 \u4e2d\U0001F600.pdf";
    File file;
    ASSERT_TRUE(file.Create(Core::Utf8ToWString(dir.string() + "/") + name));
    ASSERT_TRUE(file.WriteAll("x", 1));
    file.Close();
    // The name is looked up by its bytes. The surrogate pair must become one sequence of four
    // bytes, not two of three.
    EXPECT_TRUE(fs::exists(dir / "caf\xc3\xa9 \xe4\xb8\xad\xf0\x9f\x98\x80.pdf"));
}

TEST_F(FileTest, UniqueFileNames)
{
    // This folder is never created, so making a name must not depend on it being there.
    const std::u16string folder = Path("tmp");
    const std::u16string a = Common::MakeUniqueFileName(u"pdf", folder);
    const std::u16string b = Common::MakeUniqueFileName(u"pdf", folder);
    EXPECT_NE(a, b);
    // The shape of a random (version 4) UUID in lowercase: the third group begins with 4 and the
    // fourth with 8, 9, a or b. The leading slash is the separator added after the folder.
    const std::regex shape(
        "/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.pdf");
    const std::string prefix = Core::WStringToUtf8(folder);
    const std::string text = Core::WStringToUtf8(a);
    // Must hold before the prefix is cut off below, or the shape would be matched against the
    // wrong part.
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    EXPECT_TRUE(std::regex_match(text.substr(prefix.size()), shape)) << text;
    // A folder given with its trailing separator gets no second one.
    const std::string withSlash = Core::WStringToUtf8(Common::MakeUniqueFileName(u"tmp", folder + u"/"));
    EXPECT_EQ(withSlash.find("//"), std::string::npos);

    // No folder: the core's temporary folder.
    const std::u16string paths[3] = {u"/res", Path("coretmp"), u"/appdata"};
    // The second path serves as the temporary folder and the first as the resource root, as the
    // two checks below confirm.
    Core::SetResourcePaths(paths);
    const std::string defaulted = Core::WStringToUtf8(Common::MakeUniqueFileName(u"tmp", u""));
    const std::string coreTmp = Core::WStringToUtf8(Path("coretmp"));
    EXPECT_EQ(defaulted.compare(0, coreTmp.size() + 1, coreTmp + "/"), 0) << defaulted;
    EXPECT_EQ(Core::GetResourcePath(Core::ResourceRootPath), u"/res");
}
