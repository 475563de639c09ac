/*
 * Checks how output buffers collect bytes in a block, pass full blocks on, and give the content
 * back as a string, an array, a file or a Flate stream. Small subclasses override FlushBlock to
 * see or discard what is passed on, while the file tests work in a temporary directory of their
 * own and compare what ends up on disk. One test pushes more than 2 GiB through a buffer, reading
 * from a mapping that repeats a single megabyte. The Flate tests compress content and inflate it
 * again to compare.
 */
#include "base/Core_Exception.h"
#include "base/File.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "filters/Flate_Filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace Core;
namespace fs = std::filesystem;

namespace {

// Counts the blocks handed on, so tests can see when that happens.
class CountingMemoryBuffer : public CMemory_Output_Buffer {
public:
    using CMemory_Output_Buffer::CMemory_Output_Buffer;
    int handedOn = 0;
    // Fill level of the current block: 0 right after a hand-on, and equal to the block size while
    // a full block is still waiting.
    int32_t Position() const { return position_; }

protected:
    void FlushBlock() override
    {
        ++handedOn;
        // The base version still has to run, since it keeps the bytes that GetString returns
        // later.
        CMemory_Output_Buffer::FlushBlock();
    }
};

// Hands each block on to nothing, keeping only how many bytes passed and
// the first of them, so gigabytes can go through without being kept.
class SinkBuffer : public OutputBuffer {
public:
    explicit SinkBuffer(int32_t blockSize) : OutputBuffer(blockSize) {}
    // 64 bits wide, because the totals counted here go past what an int32_t holds.
    int64_t passed = 0;
    int first = -1;

protected:
    void FlushBlock() override
    {
        // `passed` stays 0 only until the first non-empty block, so later blocks cannot replace
        // `first`; the second condition keeps an empty block from being read.
        if (passed == 0 && position_ > 0)
            first = block_[0];
        passed += position_;
        // Marks the block as empty; without this the next hand-on would count the same bytes
        // again.
        position_ = 0;
    }
};

// `size` bytes of 'a' followed by a NUL, read-only, backed by one megabyte
// mapped again and again: gigabytes of input in little memory.
class RepeatedBytes {
public:
    // Reserves one contiguous address range, then lays the real mappings over it. If a step fails,
    // the later ones are skipped and Data() returns null.
    explicit RepeatedBytes(size_t size)
    {
        // Rounds down to full chunks, and one more chunk always follows, so there is room for the
        // NUL even when `size` is a multiple of kChunk. For 2^31 + 16 bytes, `whole` is 2^31 (2048
        // chunks) and the last chunk holds 16 letters and then zeros.
        const size_t whole = size / kChunk * kChunk;
        length_ = whole + kChunk;
        // The reservation cannot be accessed and claims no memory. It makes the MAP_FIXED calls
        // below safe to place, because they replace only pages of this range.
        void* area = ::mmap(nullptr, length_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED)
            return;
        area_ = static_cast<char*>(area);
        const int fd = ::memfd_create("repeated", 0);
        // A new memfd has length zero, and touching a mapped page past the end of its file raises
        // SIGBUS, so it is sized first.
        bool ok = fd >= 0 && ::ftruncate(fd, kChunk) == 0;
        // MAP_SHARED puts the letters into the memfd itself, where the mappings made below see
        // them; a private mapping would keep them to itself.
        void* chunk = ok ? ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        ok = chunk != MAP_FAILED;
        if (ok) {
            std::memset(chunk, 'a', kChunk);
            ::munmap(chunk, kChunk);
        }
        // Every pass maps file offset 0 again, so all these chunks share the same megabyte.
        for (size_t offset = 0; ok && offset < whole; offset += kChunk)
            ok = ::mmap(area_ + offset, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
        // The mappings stay valid after the descriptor is closed.
        if (fd >= 0)
            ::close(fd);
        // The last chunk: the rest of the text, then zeros.
        ok = ok
            && ::mmap(area_ + whole, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
                != MAP_FAILED;
        // Anonymous pages start out as zeros, so only the letters are written and the byte after
        // them is the NUL.
        if (ok)
            std::memset(area_ + whole, 'a', size - whole);
        ready_ = ok;
    }
    ~RepeatedBytes()
    {
        // One call removes the reservation and everything mapped over it. area_ is also set when a
        // later step failed, so a half-built range is released too.
        if (area_)
            ::munmap(area_, length_);
    }
    const char* Data() const { return ready_ ? area_ : nullptr; }

private:
    static constexpr size_t kChunk = 1 << 20;
    char* area_ = nullptr;
    size_t length_ = 0;
    bool ready_ = false;
};

// Repeatable test bytes. The i / 251 term shifts the sequence every 251 bytes, so that it does not
// simply repeat every 256, and the seed moves the starting value: byte 0 is 17 for seed 1 and 34
// for seed 2. Lost or swapped parts therefore show up in a comparison.
std::string Pattern(size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 17 + i / 251) & 0xFF);
    return s;
}

// Gives each test an empty directory, named after the process and the test so that tests running
// at the same time do not share files.
class OutputBufferFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("zura_outbuf_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::u16string Path(const std::string& name) const
    {
        const std::string s = (dir / name).string();
        // Widens byte by byte, which gives the right UTF-16 only for ASCII paths.
        return std::u16string(s.begin(), s.end());
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string Contents(const std::string& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const std::string& name, const std::string& bytes) const
    {
        // Replaces any earlier content. The temporary stream closes at the end of the statement,
        // so the bytes are in the file when Put returns.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    fs::path dir;
};

} // namespace

TEST(OutputBuffer, FullBlockIsHandedOnAtOnceByWrite)
{
    CountingMemoryBuffer buffer(1024);
    const std::string data = Pattern(1024);
    EXPECT_EQ(buffer.Write(data.data(), 1024), 1024);
    EXPECT_EQ(buffer.handedOn, 1);
    EXPECT_EQ(buffer.Position(), 0);
    // GetSize counts the bytes already handed on as well as those still in the block.
    EXPECT_EQ(buffer.GetSize(), 1024);
    EXPECT_EQ(buffer.GetString(), data);
}

// WriteChar leaves a block it has just filled in place, unlike Write, so every write must cope
// with finding the block full.
TEST(OutputBuffer, BlockFilledByWriteCharIsHandedOnByTheNextWrite)
{
    CountingMemoryBuffer buffer(1024);
    for (int i = 0; i < 1024; ++i)
        buffer.WriteChar('a');
    EXPECT_EQ(buffer.handedOn, 0);
    EXPECT_EQ(buffer.Position(), 1024);
    buffer.WriteChar('b');
    EXPECT_EQ(buffer.handedOn, 1);
    EXPECT_EQ(buffer.Position(), 1);

    // The same with Write as the next call: it hands "abcd" on first, then leaves "ef" pending.
    CountingMemoryBuffer other(4);
    for (char c : std::string("abcd"))
        other.WriteChar(c);
    other.Write("ef", 2);
    EXPECT_EQ(other.handedOn, 1);
    EXPECT_EQ(other.GetString(), "abcdef");
}

TEST(OutputBuffer, NothingWrittenGivesNoData)
{
    CMemory_Output_Buffer buffer(0);
    // Starts at a wrong value to prove that GetData sets it to 0.
    int32_t size = 99;
    EXPECT_EQ(buffer.GetData(size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buffer.GetString(), "");
    buffer.Write(nullptr, 0);
    buffer.WriteString("");
    EXPECT_EQ(buffer.GetSize(), 0);
}

// Any mix of writes comes back as the same bytes in the same order.
TEST(OutputBuffer, MemoryKindKeepsEveryByteInOrder)
{
    struct Case {
        int32_t blockSize;
        std::vector<int> writes; // negative: that many WriteChar calls
    };
    // The sizes fall just below, on and above the block boundaries. In the third case 1023 bytes
    // and one WriteChar fill the block without a hand-on, so the second WriteChar has to do it. A
    // block size of 0 must work as well.
    const Case cases[] = {
        {1024, {2500}},
        {1024, {1000, 24, 1476}},
        {1024, {1023, -1, -1, 1024, 3000}},
        {7, {1, 6, 7, 8, 13, 14, 15, -3, 0, 100}},
        {1, {5, -5, 3}},
        {0, {1025, 1023}},
    };
    for (const Case& c : cases) {
        CMemory_Output_Buffer buffer(c.blockSize);
        std::string expected;
        unsigned seed = 1;
        for (int n : c.writes) {
            if (n < 0) {
                for (int i = 0; i < -n; ++i) {
                    buffer.WriteChar(static_cast<char>('A' + i));
                    expected.push_back(static_cast<char>('A' + i));
                }
                continue;
            }
            // A new seed for each part makes parts written in the wrong order differ from the
            // expected text.
            const std::string part = Pattern(static_cast<size_t>(n), seed++);
            EXPECT_EQ(buffer.Write(part.data(), n), n);
            expected += part;
        }
        EXPECT_EQ(buffer.GetSize(), static_cast<int64_t>(expected.size()));
        int32_t size = 0;
        // The caller owns the array that GetData returns.
        std::unique_ptr<uint8_t[]> data(buffer.GetData(size));
        ASSERT_EQ(size, static_cast<int32_t>(expected.size())) << "block size " << c.blockSize;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size), expected);
        // GetData does not consume.
        EXPECT_EQ(buffer.GetString(), expected);
        EXPECT_EQ(buffer.TakeString(), expected);
    }
}

TEST_F(OutputBufferFile, FileKindAppendsAtTheEndOfTheFile)
{
    const std::string head = Pattern(10000, 3);
    Put("out.pdf", head);
    Common::File file;
    ASSERT_TRUE(file.Open(Path("out.pdf"), false));
    const std::string tail = Pattern(70000, 4);
    {
        // The size starts from the file's 10000 bytes. The first write fills the block and reaches
        // the file at once; the other 4464 bytes stay pending until the buffer is destroyed.
        CFile_Output_Buffer buffer(&file, 65536);
        EXPECT_EQ(buffer.GetSize(), 10000);
        buffer.Write(tail.data(), 65536);
        EXPECT_EQ(buffer.GetSize(), 10000 + 65536);
        int64_t size = 0;
        ASSERT_TRUE(file.GetSize(size));
        EXPECT_EQ(size, 10000 + 65536);
        buffer.Write(tail.data() + 65536, static_cast<int32_t>(tail.size()) - 65536);
        // The pending bytes are the only thing CopyData gives for this kind.
        EXPECT_EQ(buffer.GetString(), tail.substr(65536));
    }
    // The buffer must be gone before the file closes, because its last bytes are written through
    // the file pointer when it is destroyed.
    file.Close();
    EXPECT_EQ(Contents("out.pdf"), head + tail);
}

TEST_F(OutputBufferFile, FileKindWithoutFileStartsAtZero)
{
    CFile_Output_Buffer detached(nullptr, 16);
    EXPECT_EQ(detached.GetSize(), 0);
    // With no file, the first 16 bytes go nowhere but still count in the size; only the last three
    // remain readable.
    detached.Write("0123456789abcdefXYZ", 19);
    EXPECT_EQ(detached.GetSize(), 19);
    EXPECT_EQ(detached.GetString(), "XYZ");
}

TEST_F(OutputBufferFile, FileKindReportsAFileThatRefusesWrites)
{
    Put("ro.pdf", "abc");
    Common::File file;
    ASSERT_TRUE(file.Open(Path("ro.pdf"), true));
    CFile_Output_Buffer buffer(&file, 1024);
    EXPECT_EQ(buffer.GetSize(), 3);
    // Four bytes fit in the block, so the refusal appears only when FlushPending tries to write
    // them.
    buffer.WriteString("more");
    try {
        buffer.FlushPending();
        FAIL() << "a write to a read-only file must fail";
    } catch (const CBuffer_Exception& e) {
        EXPECT_EQ(e.GetCode(), ECE_WriteFailed);
    }
    EXPECT_EQ(Contents("ro.pdf"), "abc");
}

// Flush replaces the file's content instead of appending, so the 5000 old bytes vanish, and it
// creates a file that does not exist.
TEST_F(OutputBufferFile, FlushWritesTheCurrentBlockAndEndsTheFileThere)
{
    Put("flush.bin", std::string(5000, 'x'));
    CMemory_Output_Buffer buffer(8);
    buffer.WriteString("0123456789"); // the first 8 bytes went to the block list
    buffer.Flush(Path("flush.bin"));
    EXPECT_EQ(Contents("flush.bin"), "89");
    // The block is empty afterwards; a second flush empties the file.
    buffer.Flush(Path("flush.bin"));
    EXPECT_EQ(Contents("flush.bin"), "");
    buffer.WriteString("new");
    buffer.Flush(Path("created.bin"));
    EXPECT_EQ(Contents("created.bin"), "new");
}

TEST_F(OutputBufferFile, FlushToAnUnusablePathThrowsCode6AndKeepsTheContent)
{
    CMemory_Output_Buffer buffer(16);
    buffer.WriteString("keep");
    try {
        buffer.Flush(Path("missing/dir/file.bin"));
        FAIL();
    } catch (const CBuffer_Exception& e) {
        EXPECT_EQ(e.GetCode(), ECE_WriteFailed);
        EXPECT_NE(std::string(e.what()).find("Message: Flush buffer. Cannot open file.\n"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("In function: Core::OutputBuffer::Flush\n"), std::string::npos);
    }
    // The failed flush must leave the pending bytes in place, so they can still be written
    // elsewhere.
    EXPECT_EQ(buffer.GetString(), "keep");

    // A file held by another open cannot be flushed to either.
    Common::File holder;
    // `holder` keeps the file open to the end of the test, so Flush, which opens the path itself,
    // is refused.
    ASSERT_TRUE(holder.Create(Path("held.bin")));
    EXPECT_THROW(buffer.Flush(Path("held.bin")), CBuffer_Exception);
}

namespace {

// The stream's data is still compressed. DecodeBytes allocates the output and returns it through
// `out`, which the unique_ptr then frees.
std::string Inflate(const PDFObjectStream& stream)
{
    Core::CFlate_Filter filter;
    uint8_t* out = nullptr;
    int32_t length = 0;
    filter.DecodeBytes(stream.GetData(), stream.GetDataLength(), out, length);
    std::unique_ptr<uint8_t[]> owned(out);
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
}

} // namespace

// Lengths of 2 GiB and more: a write just under 2 GiB into a block that
// already holds a byte, and writes and texts of 2^31 bytes and more, pass
// whole.
TEST(OutputBuffer, WritesOfTwoGibibytesAndMore)
{
    const int64_t two = int64_t{1} << 31;
    // The 16 extra bytes serve the longest write, and let the text test start at offset 16 and
    // find exactly 2^31 letters before the NUL.
    const RepeatedBytes bytes(static_cast<size_t>(two + 16));
    ASSERT_NE(bytes.Data(), nullptr);
    const int64_t lengths[] = {INT32_MAX, two, two + 16};
    for (int64_t length : lengths) {
        SinkBuffer out(1 << 20);
        // One byte already in the block makes the sum for the INT32_MAX write 2^31, one more than
        // an int32_t holds. It also marks the start of the output.
        out.WriteChar('x');
        EXPECT_EQ(out.Write(bytes.Data(), length), length);
        EXPECT_EQ(out.GetSize(), length + 1);
        // What has not passed through the sink is still pending. With full blocks handed on at
        // once, the three lengths leave 0, 1 and 17 bytes.
        const std::string rest = out.TakeString();
        EXPECT_EQ(out.passed + static_cast<int64_t>(rest.size()), length + 1) << length;
        EXPECT_EQ(out.first, 'x');
        EXPECT_EQ(rest, std::string(rest.size(), 'a'));
    }
    SinkBuffer text(1 << 20);
    text.WriteString(bytes.Data() + 16);
    EXPECT_EQ(text.GetSize(), two) << "the whole NUL-terminated text";
    EXPECT_EQ(text.passed + static_cast<int64_t>(text.TakeString().size()), two);
}

TEST(OutputBuffer, MakeFlateStreamCompressesWhatWasWritten)
{
    CMemory_Output_Buffer content(16);
    std::string expected;
    // Each line is longer than the 16-byte block, so the stream has to be built from many blocks
    // in the right order.
    for (int i = 0; i < 50; ++i) {
        const std::string op = "BT /F1 12 Tf " + IntegerToString(i) + " " + RealToString(i * 0.5) + " Td ET\n";
        content.WriteString(op);
        expected += op;
    }
    std::unique_ptr<PDFObjectStream> stream(content.MakeFlateStream());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetFilterKind(), EFK_Flate);
    EXPECT_EQ(stream->GetLoadState(), ESLS_Decrypted);
    EXPECT_TRUE(stream->IsMemoryResident());
    EXPECT_LT(stream->GetDataLength(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(Inflate(*stream), expected);
    EXPECT_EQ(content.GetString(), expected) << "the buffer keeps its bytes";

    CMemory_Output_Buffer empty(16);
    std::unique_ptr<PDFObjectStream> none(empty.MakeFlateStream());
    // An empty buffer still yields a stream object, just without data or filter.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetData(), nullptr);
    EXPECT_EQ(none->GetFilterKind(), EFK_None) << "zero bytes are no Flate stream";
}

TEST(OutputBuffer, MakeFlateStreamFromData)
{
    const std::string data = "1 0 2 15 <</Type/Font>> [1 2 3]";
    std::unique_ptr<PDFObjectStream> stream(
        MakeFlateStreamFromData(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size())));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetFilterKind(), EFK_Flate);
    EXPECT_EQ(stream->GetLoadState(), ESLS_Decrypted);
    // Differs from the stream made by a buffer, which is marked as memory resident.
    EXPECT_FALSE(stream->IsMemoryResident());
    EXPECT_EQ(Inflate(*stream), data);
    // No bytes or no data gives a null pointer here, where an empty buffer gives an empty stream.
    EXPECT_EQ(MakeFlateStreamFromData(reinterpret_cast<const uint8_t*>(data.data()), 0), nullptr);
    EXPECT_EQ(MakeFlateStreamFromData(nullptr, 5), nullptr);
}
