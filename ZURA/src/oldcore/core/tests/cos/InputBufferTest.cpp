/*
 * Tests the input buffers that feed the PDF parser: one kind over a copy of memory, the other
 * loading a file block by block. Both share a cursor, a stack of marks for backtracking, and the
 * same answers at the end of the data. The file tests vary block sizes and start offsets so that
 * reads, marks and line ends fall across block boundaries. Their fixture owns a single open file,
 * which must outlive the reads of the buffers built on it.
 */
#include "base/File.h"
#include "cos/InputBuffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Core;
namespace fs = std::filesystem;

namespace {

std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    // Adding i / 256 keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
    // 1. A block loaded from the wrong place is therefore noticed.
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

// Counts the blocks the file kind loads.
class CountingFileBuffer : public FileInputBuffer {
public:
    using FileInputBuffer::FileInputBuffer;
    int loads = 0;
    // The base constructor loads the first block before this override is in force, so that load is
    // not counted.
    bool FillBlock() override
    {
        const bool loaded = FileInputBuffer::FillBlock();
        loads += loaded ? 1 : 0;
        return loaded;
    }
};

class InputBufferFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep test programs running at the same time out of each
        // other's directories.
        dir = fs::temp_directory_path()
            / ("zura_inbuf_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Closed first, because some systems refuse to delete a file that is still open.
        file.Close();
        fs::remove_all(dir);
    }
    // Writes the bytes to a file and opens it for reading.
    Common::File& OpenWith(const std::string& bytes)
    {
        const fs::path path = dir / "data.bin";
        // The temporary stream is destroyed at the end of this statement, so the bytes are written
        // before the file is opened below.
        std::ofstream(path, std::ios::binary) << bytes;
        const std::string s = path.string();
        // Widens the path char by char, which is right for ASCII paths only. EXPECT is used
        // because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(file.Open(std::u16string(s.begin(), s.end()), true));
        return file;
    }

    fs::path dir;
    Common::File file;
};

} // namespace

TEST(InputBuffer, EmptyMemoryBufferIsAtEnd)
{
    MemoryInputBuffer buffer(nullptr, 0);
    EXPECT_TRUE(buffer.AtEnd());
    // At the end Peek gives 0xFF and GetChar gives 0. Both can also be real data bytes, so readers
    // must ask AtEnd.
    EXPECT_EQ(buffer.Peek(), 0xFF);
    EXPECT_EQ(buffer.GetChar(), 0);
    char out[4];
    EXPECT_EQ(buffer.Read(out, 4), 0);
    // Returning to a mark must not reveal bytes the source never had.
    buffer.Mark();
    buffer.GetChar();
    buffer.Restore();
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_EQ(buffer.Peek(), 0xFF);
    EXPECT_FALSE(buffer.SkipLineEnd());
}

TEST(InputBuffer, MemoryKindCopiesItsSource)
{
    std::string source = "abc";
    MemoryInputBuffer buffer(source.data(), 3);
    // The new text has the same length and overwrites the old in place, so a buffer that merely
    // kept the pointer would now read x.
    source = "xyz";
    EXPECT_EQ(buffer.GetChar(), 'a');
    EXPECT_EQ(buffer.Peek(), 'b');
    EXPECT_EQ(buffer.GetPosition(), 1);
}

TEST(InputBuffer, MemoryKindRestoreAfterTheEndMakesTheRangeReadableAgain)
{
    const std::string source = "0123456789";
    MemoryInputBuffer buffer(source.data(), 10);
    char out[16] = {};
    EXPECT_EQ(buffer.Read(out, 4), 4);
    buffer.Mark();
    // Asks for more than is left: 10 bytes less the 4 already read gives a short count of 6, not
    // an error.
    EXPECT_EQ(buffer.Read(out, 16), 6);
    EXPECT_TRUE(buffer.AtEnd());
    EXPECT_EQ(buffer.Peek(), 0xFF);
    buffer.Restore();
    EXPECT_EQ(buffer.GetPosition(), 4);
    EXPECT_EQ(buffer.Read(out, 16), 6);
    EXPECT_EQ(std::string(out, 6), "456789");
    // Without marks Restore does nothing.
    MemoryInputBuffer plain(source.data(), 10);
    plain.GetChar();
    plain.Restore();
    EXPECT_EQ(plain.GetPosition(), 1);
}

TEST(InputBuffer, MemoryKindMarkTakenAtTheEndRestoresToTheEnd)
{
    // A reader that marks after using up the data and then backtracks must
    // stay at the end, not start the data over.
    const std::string source = "abc";
    MemoryInputBuffer buffer(source.data(), 3);
    char out[8];
    EXPECT_EQ(buffer.Read(out, 8), 3);
    EXPECT_EQ(buffer.Peek(), 0xFF);
    EXPECT_EQ(buffer.GetPosition(), 3);
    buffer.Mark();
    EXPECT_EQ(buffer.GetChar(), 0);
    buffer.Restore();
    EXPECT_EQ(buffer.GetPosition(), 3);
    EXPECT_TRUE(buffer.AtEnd());
    EXPECT_EQ(buffer.Peek(), 0xFF);
}

TEST(InputBuffer, MarksNestToThirtyOneLevels)
{
    const std::string source = Pattern(100);
    MemoryInputBuffer buffer(source.data(), 100);
    // Mark number i + 1 is taken at position i, so the 31st and last one kept lies at 30, while
    // the cursor ends at 40.
    for (int i = 0; i < 40; ++i) {
        buffer.Mark();
        buffer.GetChar();
    }
    // Marks 32..40 were ignored: the first Restore returns to position 30.
    buffer.Restore();
    EXPECT_EQ(buffer.GetPosition(), 30);
    // The 30 marks still on the stack lie at 29 down to 0, so the last Restore lands on 0.
    for (int i = 0; i < 30; ++i)
        buffer.Restore();
    EXPECT_EQ(buffer.GetPosition(), 0);
    buffer.GetChar();
    buffer.Mark();
    buffer.GetChar();
    // Unmark discards the mark taken at 1 without moving the cursor, which stays at 2.
    buffer.Unmark();
    buffer.Restore(); // nothing left to pop
    EXPECT_EQ(buffer.GetPosition(), 2);
}

// A scoped mark goes back on Restore, stays on Drop, and is dropped when
// the scope is left by an exception: the outer mark is the one a later
// Restore returns to.
TEST(InputBuffer, ScopedMarkRestoresDropsAndNeverLeaksOnThrow)
{
    const std::string source = Pattern(20);
    MemoryInputBuffer buffer(source.data(), 20);
    buffer.Mark(); // the caller's, at 0
    {
        InputMark mark(buffer);
        buffer.GetChar();
        mark.Restore();
        // The mark is already used up, so neither this Drop nor the end of the scope may pop the
        // caller's mark.
        mark.Drop(); // nothing left to drop
    }
    EXPECT_EQ(buffer.GetPosition(), 0);
    {
        InputMark mark(buffer);
        buffer.GetChar();
        mark.Drop();
    }
    EXPECT_EQ(buffer.GetPosition(), 1);
    try {
        InputMark mark(buffer);
        buffer.GetChar();
        throw std::runtime_error("parse failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(buffer.GetPosition(), 2);
    // Returns to the caller's mark at 0; a mark left over from the throwing scope would bring the
    // cursor back to 1 instead.
    buffer.Restore();
    EXPECT_EQ(buffer.GetPosition(), 0) << "the throw left a mark behind";
}

TEST_F(InputBufferFile, ReadsARegionInBlocks)
{
    const std::string data = Pattern(10000);
    CountingFileBuffer buffer(&OpenWith(data), 0, 4096);
    std::string out(10000, '\0');
    EXPECT_EQ(buffer.Read(out.data(), 10000), 10000);
    EXPECT_EQ(out, data);
    // 10000 bytes need blocks of 4096, 4096 and 1808, so two loads follow the first.
    EXPECT_EQ(buffer.loads, 2); // plus the one the constructor made
    EXPECT_EQ(buffer.GetPosition(), 10000);
    EXPECT_TRUE(buffer.AtEnd());
    EXPECT_EQ(buffer.Read(out.data(), 10), 0);
    EXPECT_EQ(buffer.Peek(), 0xFF);
}

TEST_F(InputBufferFile, ReadsLikeTheSourceWhateverTheBlockSize)
{
    const std::string data = Pattern(5000);
    Common::File& f = OpenWith(data);
    // The sizes include single bytes, exactly the file's length and more than it; the last start
    // offset leaves one byte to read.
    for (int32_t blockSize : {1, 3, 17, 1000, 4096, 5000, 8192}) {
        for (int64_t start : {0, 1, 4095, 4999}) {
            FileInputBuffer buffer(&f, start, blockSize);
            std::string got;
            char chunk[777];
            while (true) {
                // The request grows with what has been read, 1, 2, 4, 8 bytes and so on, so reads
                // meet block edges at changing places. It is at most 777, the size of chunk.
                const int32_t n = buffer.Read(chunk, 1 + static_cast<int32_t>(got.size() % 777));
                if (n == 0)
                    break;
                got.append(chunk, static_cast<size_t>(n));
            }
            EXPECT_EQ(got, data.substr(static_cast<size_t>(start))) << blockSize << " " << start;
        }
    }
}

TEST_F(InputBufferFile, RestoreReloadsTheMarkedBlock)
{
    const std::string data = Pattern(300);
    FileInputBuffer buffer(&OpenWith(data), 0, 64);
    char out[100];
    ASSERT_EQ(buffer.Read(out, 50), 50);
    buffer.Mark();
    // The cursor goes from 50 to 150, and with blocks of 64 the third one covers 128 to 191.
    // Restore must load the first block again.
    ASSERT_EQ(buffer.Read(out, 100), 100); // into the third block
    buffer.Restore();
    EXPECT_EQ(buffer.GetPosition(), 50);
    EXPECT_EQ(buffer.GetChar(), static_cast<uint8_t>(data[50]));

    // Within the same block only the cursor moves.
    buffer.Mark();
    buffer.GetChar();
    buffer.Restore();
    EXPECT_EQ(buffer.GetChar(), static_cast<uint8_t>(data[51]));

    // Without marks the file kind returns to its start offset.
    FileInputBuffer fromMiddle(&file, 200, 64);
    fromMiddle.Read(out, 90);
    // Goes from 290 back to 200, unlike the memory kind, which stays where it is when no mark is
    // set.
    fromMiddle.Restore();
    EXPECT_EQ(fromMiddle.GetPosition(), 200);
    EXPECT_EQ(fromMiddle.GetChar(), static_cast<uint8_t>(data[200]));
}

TEST_F(InputBufferFile, GetCharPastTheEndKeepsMoving)
{
    FileInputBuffer buffer(&OpenWith("ab"), 0, 4);
    EXPECT_EQ(buffer.GetChar(), 'a');
    EXPECT_EQ(buffer.GetChar(), 'b');
    EXPECT_TRUE(buffer.AtEnd());
    EXPECT_EQ(buffer.GetChar(), 0);
    EXPECT_EQ(buffer.GetChar(), 0);
    // Two real bytes and two zeros past the end are counted alike, so the position can exceed the
    // file's length.
    EXPECT_EQ(buffer.GetPosition(), 4);
    EXPECT_TRUE(buffer.AtEnd());
}

TEST_F(InputBufferFile, SkipLineEndAfterStreamKeyword)
{
    struct Case {
        std::string afterKeyword;
        char next;
    };
    // The rule these cases fix: skip at most one space, then one line end, which is CR LF, a lone
    // LF or a lone CR. LF followed by CR counts as LF alone, and a second space is left as data.
    const Case cases[] = {
        {"\r\nX", 'X'},
        {" \nX", 'X'},
        {"\n\rX", '\r'},
        {"\nX", 'X'},
        {"\rX", 'X'},
        {" \r\nX", 'X'},
        {"  X", ' '},
        {"X", 'X'},
    };
    for (const Case& c : cases) {
        const std::string text = "stream" + c.afterKeyword;
        MemoryInputBuffer memory(text.data(), static_cast<int32_t>(text.size()));
        char keyword[6];
        memory.Read(keyword, 6);
        // True even where nothing was skipped, as for "X"; the empty buffer tested earlier gives
        // false.
        EXPECT_TRUE(memory.SkipLineEnd());
        EXPECT_EQ(memory.GetChar(), static_cast<uint8_t>(c.next)) << "memory: " << text;

        // Block boundaries right after the keyword and inside the line end.
        file.Close();
        Common::File& f = OpenWith(text);
        // For CR LF right after the keyword, a block of 6 ends before the pair and one of 7 splits
        // it. With a space in front, 8 is the size that splits it.
        for (int32_t blockSize : {1, 2, 6, 7, 8}) {
            FileInputBuffer buffered(&f, 0, blockSize);
            buffered.Read(keyword, 6);
            EXPECT_TRUE(buffered.SkipLineEnd());
            EXPECT_EQ(buffered.GetChar(), static_cast<uint8_t>(c.next)) << "block " << blockSize << ": " << text;
        }
    }
}

TEST_F(InputBufferFile, StepsBackwardsBlockByBlock)
{
    const std::string data = Pattern(65535 * 2);
    FileInputBuffer buffer(&OpenWith(data), 65535, 65535);
    ASSERT_EQ(buffer.GetPosition(), 65535);
    // The offset counts within the block, so -1 means the byte just before it, file position
    // 65534. FillPreviousBlock keeps that position while it loads the earlier block.
    buffer.SetOffset(buffer.GetOffset() - 1);
    ASSERT_TRUE(buffer.FillPreviousBlock());
    EXPECT_EQ(buffer.GetLength(), 65535);
    EXPECT_EQ(buffer.GetPosition(), 65534);
    EXPECT_EQ(buffer.Peek(), static_cast<uint8_t>(data[65534]));
    EXPECT_EQ(buffer.GetBlock()[0], static_cast<uint8_t>(data[0]));
    // Nothing lies before the start of the file.
    buffer.SetOffset(-1);
    EXPECT_FALSE(buffer.FillPreviousBlock());
    // A failed step backwards also leaves the buffer empty, so the earlier block can no longer be
    // read from it.
    EXPECT_EQ(buffer.GetLength(), 0);

    // A short first step loads only what lies before.
    FileInputBuffer near(&file, 10, 4096);
    near.SetOffset(-1);
    ASSERT_TRUE(near.FillPreviousBlock());
    // Only 10 bytes lie before the start, so the block is cut to 10 although 4096 were allowed,
    // and the cursor lands on its last byte.
    EXPECT_EQ(near.GetLength(), 10);
    EXPECT_EQ(near.GetPosition(), 9);
    EXPECT_EQ(near.GetChar(), static_cast<uint8_t>(data[9]));
    // Reading on passes the end of the short block and loads the data that follows it.
    EXPECT_EQ(near.GetChar(), static_cast<uint8_t>(data[10]));
}

TEST_F(InputBufferFile, ClosedOrMissingFileIsAtEnd)
{
    FileInputBuffer detached(nullptr, 0, 16);
    EXPECT_TRUE(detached.AtEnd());
    EXPECT_EQ(detached.Peek(), 0xFF);
    Common::File& f = OpenWith("abc");
    FileInputBuffer buffer(&f, 0, 16);
    EXPECT_FALSE(buffer.AtEnd());
    f.Close();
    // The three bytes were loaded but not read; closing the file ends the buffer all the same.
    EXPECT_TRUE(buffer.AtEnd());
    // A start beyond the last byte gives an empty buffer instead of an error.
    FileInputBuffer beyond(&OpenWith("abc"), 10, 16);
    EXPECT_TRUE(beyond.AtEnd());
    EXPECT_EQ(beyond.GetLength(), 0);
}
