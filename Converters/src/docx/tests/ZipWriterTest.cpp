/*
 * Checks the ZIP writer from the outside: the tests pack small files in scratch folders, and a
 * reader written here takes the raw bytes apart, so the writer is not judged by its own code. Most
 * go through ZipArchive; where the exact result code matters they call ZipCreate, ZipAddFile and
 * ZipClose directly. ReadArchive starts from the end record, so an archive must be closed, by
 * Close or by leaving its scope, before its file is read. Generated contents come from fixed seeds
 * and are the same in every run.
 */
#include "docx/ZipArchive.h"

#include "TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <vector>

using namespace Common::ZIP;
using DocxTest::ReadFile;
using DocxTest::ScratchFolder;
using DocxTest::WriteFile;

namespace {

// ZIP numbers are little-endian: the bytes 34 12 give 0x1234. The casts keep a byte of 0x80 or
// more from being sign-extended, and at() throws on a truncated archive, which fails the test
// instead of reading past the end.
uint32_t Get16(const std::string& bytes, size_t at)
{
    return static_cast<unsigned char>(bytes.at(at)) | (static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

// The low half comes first, so the bytes 'P' 'K' 03 04 read as 0x04034B50.
uint32_t Get32(const std::string& bytes, size_t at)
{
    return Get16(bytes, at) | (Get16(bytes, at + 2) << 16);
}

// Holds both copies of the values that the format stores twice. ReadArchive only collects them,
// apart from the name, which it compares; the round-trip test compares the rest. The 16-bit fields
// are widened too, so that all compare with plain unsigned literals.
struct ZipEntry {
    uint32_t versionMadeBy, versionNeeded, flags, method, dosTime, dosDate, crc, compressed, uncompressed;
    uint32_t externalAttributes, localOffset;
    std::string name, centralExtra;
    // From the local header.
    uint32_t localFlags, localCrc, localCompressed, localUncompressed;
    std::string localExtra, data;
};

// Reads an archive through its end record and central directory, the way a
// reader does, and checks that local and central headers agree.
std::vector<ZipEntry> ReadArchive(const std::string& bytes)
{
    std::vector<ZipEntry> entries;
    // 22 bytes is an end record without a comment, so the record is expected at the very end of
    // the file. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value. In a shorter file the subtraction wraps round and substr throws.
    EXPECT_GE(bytes.size(), 22u);
    const size_t end = bytes.size() - 22;
    EXPECT_EQ(bytes.substr(end, 4), std::string("PK\x05\x06", 4));
    const uint32_t count = Get16(bytes, end + 10);
    // The entries on this disk and the entries in total are equal, since the archive is in one
    // piece.
    EXPECT_EQ(Get16(bytes, end + 8), count);
    size_t at = Get32(bytes, end + 16);
    // The directory must reach exactly to the end record: its stated size is the distance between
    // the two.
    EXPECT_EQ(Get32(bytes, end + 12), end - at);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(bytes.substr(at, 4), std::string("PK\x01\x02", 4));
        ZipEntry e{};
        e.versionMadeBy = Get16(bytes, at + 4);
        e.versionNeeded = Get16(bytes, at + 6);
        e.flags = Get16(bytes, at + 8);
        e.method = Get16(bytes, at + 10);
        e.dosTime = Get16(bytes, at + 12);
        e.dosDate = Get16(bytes, at + 14);
        e.crc = Get32(bytes, at + 16);
        e.compressed = Get32(bytes, at + 20);
        e.uncompressed = Get32(bytes, at + 24);
        const uint32_t nameLength = Get16(bytes, at + 28);
        const uint32_t extraLength = Get16(bytes, at + 30);
        EXPECT_EQ(Get16(bytes, at + 32), 0u); // comment
        e.externalAttributes = Get32(bytes, at + 38);
        e.localOffset = Get32(bytes, at + 42);
        e.name = bytes.substr(at + 46, nameLength);
        e.centralExtra = bytes.substr(at + 46 + nameLength, extraLength);
        // The fixed part is 46 bytes. For "good.txt" with 9 extra bytes the next header starts 46
        // + 8 + 9 = 63 bytes on. This holds only because the entry comment was found empty above.
        at += 46 + nameLength + extraLength;

        const size_t local = e.localOffset;
        EXPECT_EQ(bytes.substr(local, 4), std::string("PK\x03\x04", 4));
        e.localFlags = Get16(bytes, local + 6);
        e.localCrc = Get32(bytes, local + 14);
        e.localCompressed = Get32(bytes, local + 18);
        e.localUncompressed = Get32(bytes, local + 22);
        const uint32_t localName = Get16(bytes, local + 26);
        // Read from the local header and not taken from the central one, because the two extra
        // fields differ in length; the data would otherwise be cut at the wrong place.
        const uint32_t localExtra = Get16(bytes, local + 28);
        EXPECT_EQ(bytes.substr(local + 30, localName), e.name);
        e.localExtra = bytes.substr(local + 30 + localName, localExtra);
        e.data = bytes.substr(local + 30 + localName + localExtra, e.compressed);
        entries.push_back(e);
    }
    return entries;
}

// Unpacks an entry in one call. The buffer has one byte more than expected, so a stream that is
// too long gives a result of the wrong size, and an empty entry still has room to inflate into.
std::string Inflate(const std::string& compressed, size_t expected)
{
    std::string out(expected + 1, '\0');
    z_stream stream{};
    // A negative window size means raw deflate data, without zlib's header and checksum, which is
    // how ZIP stores it. 15 stands for the 32 KB window.
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH anything but Z_STREAM_END means that the data is damaged, cut short or longer
    // than the buffer.
    const int result = inflate(&stream, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END);
    // The stream ends exactly where the entry's data ends.
    EXPECT_EQ(stream.avail_in, 0u);
    // Cuts the spare byte off again and keeps just what was produced.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The C++ standard fixes the number sequence of mt19937, so a seed gives the same bytes
// everywhere. The cast keeps the low eight bits of each number.
std::string RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// Text with the repetition of real documents: words from a small
// vocabulary, in a random order.
std::string WordText(size_t size, uint32_t seed)
{
    static const char* const words[] = {"the", "document", "writer", "zip", "deflate", "paragraph", "section", "run",
        "table", "<w:p>", "</w:r>", "\n", "hyperlink", "12.500", "w:val=\"on\"", "image"};
    std::mt19937 generator(seed);
    std::string text;
    // The text grows past the size and is then cut to it, so the last word may be incomplete. The
    // 16 in the index must stay equal to the length of the word list.
    while (text.size() < size) {
        text += words[generator() % 16];
        text += ' ';
    }
    text.resize(size);
    return text;
}

std::u16string U16(const std::filesystem::path& path)
{
    return path.u16string();
}

} // namespace

// Every kind of source round-trips through a reader's view of the archive:
// exact sizes and CRC in the local header, no data descriptor, the
// timestamp extra fields, and stored or deflated by the name's extension.
TEST(ZipWriter, EntriesRoundTripAndCarryTheirHeaders)
{
    ScratchFolder folder;
    struct Source {
        const char* entry;
        std::string content;
        bool stored;
    };
    // Each source aims at one case: a backslash in the name, no content, data that does not
    // compress, long runs of one byte, and extensions that are stored as they are. "archive.TGZ"
    // shows that the case of the extension does not matter, and its repetitive content that the
    // choice does not depend on how well it would compress.
    const std::vector<Source> sources = {
        {"word\\document.xml", WordText(300000, 1), false},
        {"empty.txt", "", false},
        {"random.bin", RandomBytes(200000, 2), false},
        {"runs.txt", std::string(100000, 'a') + std::string(70000, 'b'), false},
        {"nested.zip", RandomBytes(5000, 3), true},
        {"archive.TGZ", "abcabcabcabc", true},
        {"noextension", WordText(1000, 4), false},
        {"small.xml", "<a/>", false},
    };
    const auto output = folder / "out.zip";
    {
        ZipArchive archive(U16(output));
        for (size_t i = 0; i < sources.size(); ++i) {
            // The files on disk are called source0, source1 and so on, so the choice between
            // stored and deflated can come only from the entry name.
            const auto path = folder / ("source" + std::to_string(i));
            WriteFile(path, sources[i].content);
            archive.Add(std::u16string(sources[i].entry, sources[i].entry + std::strlen(sources[i].entry)), U16(path));
        }
        archive.Close();
        archive.Close(); // a second close does nothing
    }
    const std::string bytes = ReadFile(output);
    // This is the signature of a data descriptor. The whole file is searched, packed data
    // included, and the fixed seeds keep the outcome repeatable.
    EXPECT_EQ(bytes.find(std::string("PK\x07\x08", 4)), std::string::npos);
    const auto entries = ReadArchive(bytes);
    // An ASSERT, because the loop indexes both lists with the same number.
    ASSERT_EQ(entries.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].entry);
        const ZipEntry& e = entries[i];
        std::string name = sources[i].entry;
        for (char& c : name)
            c = c == '\\' ? '/' : c;
        EXPECT_EQ(e.name, name);
        EXPECT_EQ(e.versionMadeBy, 0x0B17u);
        EXPECT_EQ(e.versionNeeded, 0x14u);
        // Method 0 is stored and 8 is deflate.
        EXPECT_EQ(e.method, sources[i].stored ? 0u : 8u);
        // Bit 1 marks deflate's maximum compression option. Bit 3, which would announce a data
        // descriptor, is clear in both values.
        EXPECT_EQ(e.flags, sources[i].stored ? 0u : 2u);
        EXPECT_EQ(e.localFlags, e.flags);
        // The upper half is a Unix mode: 0x8180 is octal 100600, a regular file that its owner can
        // read and write. The 0x20 in the lower half is the DOS archive bit.
        EXPECT_EQ(e.externalAttributes, 0x81800020u);
        EXPECT_EQ(e.uncompressed, sources[i].content.size());
        EXPECT_EQ(e.localUncompressed, e.uncompressed);
        EXPECT_EQ(e.localCompressed, e.compressed);
        // Computed from the source content, so an error that the writer made alike in both headers
        // is still found.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(sources[i].content.data()),
            static_cast<uInt>(sources[i].content.size()));
        EXPECT_EQ(e.crc, crc);
        EXPECT_EQ(e.localCrc, crc);
        // Four bytes of tag and length, one of flags and three times of four bytes make 17. The
        // central field carries only the modification time, 4 + 1 + 4 = 9, though its flags still
        // name all three.
        ASSERT_EQ(e.localExtra.size(), 17u);
        // The length is given because the literal contains a zero byte, at which the string would
        // otherwise end.
        EXPECT_EQ(e.localExtra.substr(0, 5), std::string("UT\x0d\x00\x07", 5));
        ASSERT_EQ(e.centralExtra.size(), 9u);
        EXPECT_EQ(e.centralExtra.substr(0, 5), std::string("UT\x05\x00\x07", 5));
        // The modification time starts at offset 5 in both fields, behind the tag, the length and
        // the flags.
        EXPECT_EQ(Get32(e.centralExtra, 5), Get32(e.localExtra, 5));
        const std::string content = sources[i].stored ? e.data : Inflate(e.data, e.uncompressed);
        EXPECT_TRUE(content == sources[i].content);
    }
    // An empty source is one final fixed block holding only its end code.
    EXPECT_EQ(entries[1].data, std::string("\x03\x00", 2));
    // Incompressible data goes into stored blocks: barely larger than itself.
    EXPECT_LT(entries[2].compressed, sources[2].content.size() + sources[2].content.size() / 100);
}

// The compressor matches zlib at the same level within a few per cent on
// text, so that its matching, lazy evaluation and block choice do their job.
TEST(ZipWriter, DeflateKeepsUpWithZlibAtTheSameLevel)
{
    ScratchFolder folder;
    const std::string text = WordText(1 << 20, 7);
    WriteFile(folder / "text", text);
    {
        ZipArchive archive(U16(folder / "out.zip"));
        archive.Add(u"text.txt", U16(folder / "text"));
        archive.Close();
    }
    const auto entries = ReadArchive(ReadFile(folder / "out.zip"));
    ASSERT_EQ(entries.size(), 1u);
    // compressBound is the worst case for this length, so the buffer always suffices; compress2
    // then replaces the value with the size really used.
    uLongf zlibSize = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> zlibOut(zlibSize);
    ASSERT_EQ(compress2(zlibOut.data(), &zlibSize, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), 8),
        Z_OK);
    // zlib's size includes a few bytes of header and checksum, which do not matter against a
    // megabyte of text.
    EXPECT_LT(static_cast<double>(entries[0].compressed), 1.02 * static_cast<double>(zlibSize));
}

TEST(ZipWriter, DosTimeIsTheLastWriteTimeInUniversalTime)
{
    ScratchFolder folder;
    const auto source = folder / "part.xml";
    WriteFile(source, "<x/>");
    // 2021-03-04 12:34:57 UTC.
    const struct timespec times[2] = {{1614861297, 0}, {1614861297, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    {
        ZipArchive archive(U16(folder / "out.zip"));
        // No Close here: the archive is finished by its destructor at the end of the block, which
        // must come before the file is read.
        archive.Add(u"part.xml", U16(source));
    }
    const auto entries = ReadArchive(ReadFile(folder / "out.zip"));
    ASSERT_EQ(entries.size(), 1u);
    // DOS time packs hours, minutes and half seconds into 5, 6 and 5 bits, so 57 seconds become 28
    // and the odd second is lost. The extra field checked below still has the exact time. Local
    // time would show as a different hour.
    EXPECT_EQ(entries[0].dosTime, 12u * 2048 + 34 * 32 + 28);
    // Years count from 1980, so 2021 is stored as 41, above four bits of month and five of day.
    EXPECT_EQ(entries[0].dosDate, (2021u - 1980) * 512 + 3 * 32 + 4);
    EXPECT_EQ(Get32(entries[0].localExtra, 5), 1614861297u);
}

TEST(ZipWriter, ReadOnlySourceKeepsOnlyTheOwnerReadBit)
{
    ScratchFolder folder;
    const auto source = folder / "locked.xml";
    WriteFile(source, "<x/>");
    std::filesystem::permissions(source, std::filesystem::perms::owner_read);
    {
        ZipArchive archive(U16(folder / "out.zip"));
        archive.Add(u"locked.xml", U16(source));
    }
    const auto entries = ReadArchive(ReadFile(folder / "out.zip"));
    ASSERT_EQ(entries.size(), 1u);
    // The mode is now octal 100400, read by the owner only, and the lower half has the DOS
    // read-only bit 1 beside the archive bit.
    EXPECT_EQ(entries[0].externalAttributes, 0x81000021u);
}

TEST(ZipWriter, FailuresThrowWithTheirMessagesAndKeepEarlierEntries)
{
    ScratchFolder folder;
    try {
        ZipArchive archive(U16(folder / "missing-folder" / "out.zip"));
        // Reached only if the constructor did not throw.
        FAIL() << "no archive in a missing folder";
    } catch (const CreateError& error) {
        EXPECT_STREQ(error.what(), "Cant create zip archive.");
    }
    WriteFile(folder / "good", "good");
    {
        ZipArchive archive(U16(folder / "out.zip"));
        archive.Add(u"good.txt", U16(folder / "good"));
        const auto missing = folder / "missing";
        try {
            archive.Add(u"missing.txt", U16(missing));
            FAIL() << "a missing source is added";
        } catch (const CreateError&) {
            FAIL() << "an add failure is not a create failure";
        } catch (const CompressError& error) {
            EXPECT_EQ(std::string(error.what()), "Cant add file to archive: " + missing.string() + ".");
        }
        // The code of the failed call can still be asked for after the exception, since the
        // message alone does not give the reason.
        EXPECT_EQ(LastZipResult(), kZipOpenFailed);
    }
    // The destructor closed the archive over the entry added before.
    const auto entries = ReadArchive(ReadFile(folder / "out.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "good.txt");
}

TEST(ZipWriter, ResultCodesOfTheEntryPoints)
{
    ScratchFolder folder;
    WriteFile(folder / "source", "data");
    const std::u16string source = U16(folder / "source");

    EXPECT_EQ(ZipAddFile(nullptr, u"a", source), kZipBadArgument);
    ZipHandle* handle = ZipCreate(U16(folder / "out.zip"));
    ASSERT_NE(handle, nullptr);
    // These refusals must not spoil the writer: the same handle later takes a good entry and
    // closes with kZipOk, unlike after a failed write.
    EXPECT_EQ(ZipAddFile(handle, u"", source), kZipBadArgument);
    EXPECT_EQ(ZipAddFile(handle, u"a", u""), kZipBadArgument);
    EXPECT_EQ(ZipAddFile(handle, std::u16string(260, u'n'), source), kZipBadArgument);
    EXPECT_EQ(ZipAddFile(handle, u"a", U16(folder / "none")), kZipOpenFailed);
    // On POSIX a folder can be opened for reading, so a successful open alone does not show that
    // the source is a file.
    EXPECT_EQ(ZipAddFile(handle, u"a", U16(folder.Path())), kZipOpenFailed);
    // A source too large for the 32-bit sizes is refused before anything
    // of it is written (a sparse file: nothing is read).
    {
        std::ofstream huge(folder / "huge", std::ios::binary);
    }
    // This is 4294967297 bytes, while a 32-bit size ends at 4294967295.
    std::filesystem::resize_file(folder / "huge", (uint64_t{1} << 32) + 1);
    EXPECT_EQ(ZipAddFile(handle, u"huge", U16(folder / "huge")), kZipOpenFailed);
    ZipHandle other{1, nullptr};
    EXPECT_EQ(ZipAddFile(&other, u"a", source), kZipNotWriter);
    EXPECT_EQ(ZipAddFile(handle, u"a", source), kZipOk);
    EXPECT_EQ(LastZipResult(), kZipOk);
    EXPECT_EQ(ZipClose(handle), kZipOk);
    EXPECT_EQ(ZipCreate(u""), nullptr);
    // ZipCreate can only return null, so the reason has to be asked for separately.
    EXPECT_EQ(LastZipResult(), kZipNoOutput);
}

// A full disk fails the entry being written; the writer then refuses more
// entries and its close fails.
TEST(ZipWriter, WriteFailureLeavesTheWriterInAnErrorState)
{
    // Linux lets this device be opened like a file but fails writes to it with "no space left", so
    // the archive is created and the error comes only with the entry.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ScratchFolder folder;
    WriteFile(folder / "source", WordText(100000, 5));
    ZipHandle* handle = ZipCreate(u"/dev/full");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ZipAddFile(handle, u"a.txt", U16(folder / "source")), kZipWriteFailed);
    // Another code than the first failure: this entry is refused for the state of the writer, not
    // for a write of its own.
    EXPECT_EQ(ZipAddFile(handle, u"b.txt", U16(folder / "source")), kZipInErrorState);
    // The handle is closed even after the failure; only success is ruled out, not one particular
    // code.
    EXPECT_NE(ZipClose(handle), kZipOk);

    ZipArchive archive(u"/dev/full");
    EXPECT_THROW(archive.Add(u"a.txt", U16(folder / "source")), CompressError);
    try {
        archive.Close();
        FAIL() << "the close of a failed archive succeeds";
    } catch (const CompressError& error) {
        EXPECT_STREQ(error.what(), "Cant close zip archive.");
    }
    // A failed close still counts as closed, so a repeated call does nothing and does not throw a
    // second time.
    EXPECT_NO_THROW(archive.Close());
}
