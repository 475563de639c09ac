// The PDF file loader and object access on small hand-built files: header
// and chain, free entries of newer sections, the repair scan, object
// streams, the shared null object, strings of encrypted files and the
// faults it must survive.
#include "file/PDF_Xref_Table.h"
#include "base/Core_Exception.h"
#include "base/FileReaderLock.h"
#include "file/PDFFile.h"
#include "file/PDFObjectStore.h"
#include "cos/PDFObject.h"
#include "doc_test_util.h"
#include "loader_test_util.h"
#include "signature_contents_file.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using loadertest::ClassicFile;
using loadertest::Open;
using loadertest::TempDir;

namespace {

Core::PDFObject* Resolve(Core::PDFFile& file, uint32_t number)
{
    return file.LoadObjByRef(Core::PDFObjectReference(number, 0));
}

int64_t IntAt(Core::PDFFile& file, uint32_t number)
{
    const auto* value = Core::PDFObjectCast<Core::PDFObjectInt>(Resolve(file, number));
    return value ? value->GetIntValue() : -1;
}

uint32_t RootNumber(const Core::PDFFile& file)
{
    const auto* root = Core::PDFObjectCast<Core::PDFObjectReference>(file.Get_Xref_Table()->Get_Root());
    return root ? root->GetNumber() : 0;
}

std::string Deflate(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
        static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// Classic file whose object 1 is a catalog and objects 2.. are integers.
ClassicFile Integers(int count)
{
    ClassicFile file;
    file.objects.push_back({1, "<< /Type /Catalog >>"});
    for (int n = 2; n < 2 + count; ++n)
        file.objects.push_back({n, std::to_string(n * 100)});
    return file;
}

// Object stream `number` holding `count` integers from object `firstObject`
// on, each object's value being ten times its number.
loadertest::ObjectStreamFile::Packed PackedIntegers(int number, int firstObject, int count)
{
    loadertest::ObjectStreamFile::Packed stream;
    stream.number = number;
    for (int n = firstObject; n < firstObject + count; ++n)
        stream.objects.emplace_back(n, std::to_string(n * 10));
    return stream;
}

} // namespace

TEST(PDFFile, HeaderAfterJunkShiftsEveryOffset)
{
    TempDir dir;
    ClassicFile classic = Integers(2);
    classic.header = "%PDF-1.7\n";
    const std::string bytes = "0123456789" + classic.Build();
    auto file = Open(dir, bytes);
    EXPECT_EQ(file->GetHeaderOffset(), 10);
    EXPECT_EQ(file->GetMajorVersion(), 1);
    EXPECT_EQ(file->GetMinorVersion(), 7);
    EXPECT_FALSE(file->IsRepaired());
    EXPECT_EQ(IntAt(*file, 3), 300);
    EXPECT_EQ(file->GetLastXrefOffset(), classic.xrefOffset + 10);
}

TEST(PDFFile, ObjectsLoadLazily)
{
    TempDir dir;
    auto file = Open(dir, Integers(50).Build());
    EXPECT_TRUE(file->GetObjectStore()->GetLoaded().empty());
    EXPECT_EQ(IntAt(*file, 40), 4000);
    EXPECT_EQ(file->GetObjectStore()->GetLoaded().size(), 1u);
    EXPECT_EQ(Resolve(*file, 40), Resolve(*file, 40)) << "parsed once, then kept";
}

TEST(PDFFile, MissingObjectsResolveToTheSharedNull)
{
    TempDir dir;
    auto file = Open(dir, Integers(2).Build());
    Core::PDFObject* null = Core::SharedNullObject();
    EXPECT_EQ(Resolve(*file, 0), null);
    EXPECT_EQ(Resolve(*file, 77), null);
    EXPECT_EQ(Resolve(*file, 0xFFFFFFFFu), null);
    EXPECT_FALSE(file->ObjectExists(Core::PDFObjectReference(77, 0)));
    EXPECT_TRUE(file->ObjectExists(Core::PDFObjectReference(2, 0)));
}

TEST(PDFFile, PrevChainNewestFirstAndLoopsFollowedOnce)
{
    TempDir dir;
    ClassicFile classic = Integers(2);
    // A fixed-width placeholder, filled once the update's offset is known.
    classic.trailerExtra = "/Prev 0000000000";
    std::string bytes = classic.Build();
    const int64_t firstXref = classic.xrefOffset;
    // An update replacing object 2, with /Prev to the first section.
    const int64_t object2 = static_cast<int64_t>(bytes.size());
    bytes += "2 0 obj\n222\nendobj\n";
    const int64_t updateXref = static_cast<int64_t>(bytes.size());
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(object2));
    bytes += std::string("xref\n2 1\n") + entry;
    // The update's /Prev points at the first section, whose trailer gets a
    // /Prev back to the update: a loop.
    bytes += "trailer\n<< /Size 4 /Root 1 0 R /Prev " + std::to_string(firstXref) + " >>\nstartxref\n"
        + std::to_string(updateXref) + "\n%%EOF\n";
    char prev[16];
    std::snprintf(prev, sizeof prev, "%010lld", static_cast<long long>(updateXref));
    bytes.replace(bytes.find("/Prev 0000000000") + 6, 10, prev);
    auto file = Open(dir, bytes);
    EXPECT_FALSE(file->IsRepaired());
    EXPECT_EQ(IntAt(*file, 2), 222) << "the newer section wins";
    EXPECT_EQ(IntAt(*file, 3), 300);
    EXPECT_EQ(file->Get_Xref_Offsets().size(), 2u);
}

TEST(PDFFile, ShiftedOffsetIsRepairedOnceAndRetried)
{
    TempDir dir;
    ClassicFile classic = Integers(3);
    std::string bytes = classic.Build();
    char wrong[24];
    std::snprintf(wrong, sizeof wrong, "%010lld", static_cast<long long>(classic.offsets[3] - 3));
    char right[24];
    std::snprintf(right, sizeof right, "%010lld", static_cast<long long>(classic.offsets[3]));
    bytes.replace(bytes.find(right, static_cast<size_t>(classic.xrefOffset)), 10, wrong);
    auto file = Open(dir, bytes);
    EXPECT_FALSE(file->IsRepaired());
    EXPECT_EQ(IntAt(*file, 3), 300);
    EXPECT_TRUE(file->IsRepaired());
    EXPECT_EQ(IntAt(*file, 4), 400);
}

TEST(PDFFile, RetryOnARepairedFileGivesNull)
{
    TempDir dir;
    // No cross-reference section at all: the load repairs. Then object 2's
    // entry is pointed elsewhere; the scan does not run again.
    ClassicFile classic = Integers(2);
    std::string bytes = classic.Build();
    bytes.resize(static_cast<size_t>(classic.xrefOffset));
    bytes += "trailer\n<< /Root 1 0 R >>\n";
    auto file = Open(dir, bytes);
    ASSERT_TRUE(file->IsRepaired());
    Core::CPDF_Xref_Entry entry;
    ASSERT_TRUE(file->Get_Xref_Table()->Get_Entry(2, entry));
    entry.offset -= 3;
    file->Get_Xref_Table()->Set_Entry(2, entry);
    EXPECT_EQ(Resolve(*file, 2), Core::SharedNullObject());
    EXPECT_EQ(IntAt(*file, 3), 300);
}

TEST(PDFFile, RepairTakesTheLastTrailerAndSizesPastTheLargestNumber)
{
    TempDir dir;
    std::string bytes = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n2 0 obj\n5\nendobj\n"
                        "trailer\n<< /Size 3 /Root 1 0 R /Info 2 0 R >>\n"
                        "1 0 obj\n<< /Type /Catalog /V 2 >>\nendobj\n9 0 obj\n<< /Type /Catalog /V 3 >>\nendobj\n"
                        "trailer\n<< /Size 3 /Root 9 0 R /Prev 999 >>\nstartxref\n0\n%%EOF\n";
    auto file = Open(dir, bytes);
    ASSERT_TRUE(file->IsRepaired());
    EXPECT_EQ(RootNumber(*file), 9u) << "the newest catalog, not the first";
    EXPECT_EQ(file->Get_Xref_Table()->Get_Size(), 10);
    const auto* info = Core::PDFObjectCast<Core::PDFObjectReference>(file->Get_Xref_Table()->Get_Info());
    ASSERT_NE(info, nullptr) << "a value only the older trailer has stays";
    EXPECT_EQ(info->GetNumber(), 2u);
    // Object 1 appears twice: the later copy wins.
    auto* catalog = Core::PDFObjectCast<Core::PDFObjectDictionary>(Resolve(*file, 1));
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(Core::GetIntegerValue(catalog->Get("V")), 2);
    // New objects never take a number the file holds.
    EXPECT_EQ(file->AddObject(std::make_shared<Core::PDFObjectInt>(1))->GetNumber(), 10u);
}

TEST(PDFFile, RepairFailures)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        Core::CoreErrorCode code;
    } cases[] = {
        {"no object at all", "%PDF-1.4\nnothing here\n%%EOF\n", Core::ECE_UnusableFile},
        {"object without endobj", "%PDF-1.4\n3 0 obj\n<< /A 1 >>\n", Core::ECE_UnusableFile},
        {"trailer without dictionary", "%PDF-1.4\n1 0 obj\n1\nendobj\ntrailer 12\n", Core::ECE_TrailerNotDictionary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::PDFFile file;
        try {
            file.Load(dir.Write("bad.pdf", c.bytes), nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const Core::CFile_Level_Exception& e) {
            EXPECT_EQ(e.GetCode(), c.code);
        }
    }
    // A path that names nothing says so; one that names something that is
    // no readable file (a folder) says that it cannot be read.
    const struct {
        std::u16string path;
        const char* message;
    } unopenable[] = {
        {u"/nonexistent/file.pdf", "File does not exist"},
        {(dir.Path() / "missing.pdf").u16string(), "File does not exist"},
        {dir.Path().u16string(), "File is blocked for reading"},
    };
    for (const auto& c : unopenable) {
        SCOPED_TRACE(c.message);
        Core::PDFFile file;
        try {
            file.Load(c.path, nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const Core::CFile_Exception& e) {
            EXPECT_EQ(e.GetCode(), Core::ECE_FileAccessFailed);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(PDFFile, StreamLengths)
{
    TempDir dir;
    ClassicFile classic;
    classic.objects = {
        {1, "<< /Type /Catalog >>"},
        {2, "<< /Length 3 0 R >>\nstream\nhello\nendstream"},
        {3, "5"},
        {4, "<< /Length 2147483647 >>\nstream\nabc\nendstream"},
        {5, "<< /Length 5 0 R >>\nstream\nabc\nendstream"},
        {6, "<< /Length -4 >>\nstream\nabc\nendstream"},
        {7, "<< /Length 2147483647 >>\nstream\nabc\n"},
        {8, "<< /Length 1 >>\nstream\nabc\r\nendstream"},
    };
    auto file = Open(dir, classic.Build());
    auto* later = Core::PDFObjectCast<Core::PDFObjectStream>(Resolve(*file, 2));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetDeclaredLength(), 5) << "/Length defined after the stream";
    ASSERT_TRUE(file->Decode_Stream(*later));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(later->GetData()), later->GetDataLength()), "hello");

    // A /Length that does not end at "endstream" (past the end of the file,
    // negative, naming its own stream, too short): the data runs up to the
    // keyword, as a repair.
    for (uint32_t number : {4u, 5u, 6u, 8u}) {
        auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(Resolve(*file, number));
        ASSERT_NE(stream, nullptr) << number;
        ASSERT_TRUE(file->Read_Stream_Data(*stream)) << number;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetDataLength()), "abc")
            << number;
    }
    size_t repairs = 0;
    for (const Core::PDFDiagnostic& d : file->GetDiagnostics().Get())
        repairs += d.kind == Core::EDK_Repaired && d.text.find("does not end at \"endstream\"") != std::string::npos;
    EXPECT_EQ(repairs, 4u);
    // Without "endstream" the declared length stays: past the end of the
    // file it gives no data, and nothing is allocated for it.
    auto* unended = Core::PDFObjectCast<Core::PDFObjectStream>(Resolve(*file, 7));
    ASSERT_NE(unended, nullptr);
    EXPECT_FALSE(file->Read_Stream_Data(*unended));
    EXPECT_EQ(unended->GetDataLength(), 0);
}

TEST(PDFFile, ObjectStreams)
{
    TempDir dir;
    // Object stream 4 holds objects 2 and 3; object 5 is listed in it by the
    // cross-reference stream but missing from its /N pairs.
    const std::string pairs = "2 0 3 4 ";
    const std::string body = "123 (three)";
    const std::string data = Deflate(pairs + body);
    std::string bytes = "%PDF-1.5\n";
    const int64_t catalog = static_cast<int64_t>(bytes.size());
    bytes += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const int64_t objstm = static_cast<int64_t>(bytes.size());
    bytes += "4 0 obj\n<< /Type /ObjStm /N 2 /First " + std::to_string(pairs.size()) + " /Length "
        + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data + "\nendstream\nendobj\n";
    const int64_t xref = static_cast<int64_t>(bytes.size());
    auto row = [](int type, int64_t field2, int field3) {
        return std::string{static_cast<char>(type), static_cast<char>((field2 >> 8) & 0xFF),
            static_cast<char>(field2 & 0xFF), static_cast<char>(field3)};
    };
    std::string rows = row(0, 0, 0) + row(1, catalog, 0) + row(2, 4, 0) + row(2, 4, 1) + row(1, objstm, 0)
        + row(2, 4, 2) + row(1, xref, 0);
    bytes += "6 0 obj\n<< /Type /XRef /Size 7 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(rows.size())
        + " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    auto file = Open(dir, bytes);
    EXPECT_FALSE(file->IsRepaired());
    EXPECT_EQ(RootNumber(*file), 1u);
    EXPECT_EQ(IntAt(*file, 2), 123);
    const auto* three = Core::AsString(Resolve(*file, 3));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->GetBytes(), "three");
    EXPECT_EQ(Resolve(*file, 5), Core::SharedNullObject()) << "absent from the /N pairs";
}

TEST(PDFFileObjectStreams, EachStreamIsDecodedOnceForAllItsObjects)
{
    TempDir dir;
    loadertest::ObjectStreamFile pdf;
    pdf.plain = {{1, "<< /Type /Catalog >>"}};
    pdf.streams = {PackedIntegers(200, 2, 60), PackedIntegers(201, 62, 60)};
    auto file = Open(dir, pdf.Build());
    ASSERT_FALSE(file->IsRepaired());

    // Alternate between the two streams, so that each is left and taken up
    // again many times.
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(IntAt(*file, 2 + i), (2 + i) * 10);
        EXPECT_EQ(IntAt(*file, 121 - i), (121 - i) * 10);
    }
    EXPECT_EQ(file->GetObjectStreamDecodeCount(), 2u);
}

TEST(PDFFileObjectStreams, DamagedStreamFailsOnlyItsOwnObjects)
{
    TempDir dir;
    loadertest::ObjectStreamFile pdf;
    pdf.plain = {{1, "<< /Type /Catalog >>"}};
    loadertest::ObjectStreamFile::Packed good = PackedIntegers(100, 2, 5);
    // Inflating fails at the first byte.
    loadertest::ObjectStreamFile::Packed undecodable = PackedIntegers(101, 7, 5);
    undecodable.damagedData = "this is no deflate data";
    // /First beyond the data: no object can be found.
    loadertest::ObjectStreamFile::Packed badFirst = PackedIntegers(102, 12, 5);
    badFirst.first = 100000;
    // The pairs name an offset past the data for object 17 only.
    loadertest::ObjectStreamFile::Packed badOffset;
    badOffset.number = 103;
    badOffset.objects = {{17, "170"}, {18, "180"}};
    pdf.streams = {good, undecodable, badFirst, badOffset};
    std::string bytes = pdf.Build();
    const std::string pairs = "17 0 18 4 ";
    const size_t at = bytes.find(pairs);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, pairs.size(), "17 9 18 4 ");
    auto file = Open(dir, bytes);
    ASSERT_FALSE(file->IsRepaired());

    for (int round = 0; round < 2; ++round) {
        for (uint32_t n = 2; n <= 6; ++n)
            EXPECT_EQ(IntAt(*file, n), n * 10) << n;
        for (uint32_t n = 7; n <= 16; ++n)
            EXPECT_EQ(Resolve(*file, n), Core::SharedNullObject()) << n;
        EXPECT_EQ(Resolve(*file, 17), Core::SharedNullObject());
        EXPECT_EQ(IntAt(*file, 18), 180);
    }
    // A stream that cannot be decoded is not decoded again for each of its
    // objects.
    EXPECT_EQ(file->GetObjectStreamDecodeCount(), 4u);
}

TEST(PDFFileObjectStreams, FirstPairNamingAnObjectWins)
{
    TempDir dir;
    loadertest::ObjectStreamFile pdf;
    pdf.plain = {{1, "<< /Type /Catalog >>"}};
    pdf.streams = {PackedIntegers(10, 2, 2)};
    std::string bytes = pdf.Build();
    // "2 0 3 3 " becomes "2 0 2 3 ": both pairs name object 2.
    const size_t at = bytes.find("2 0 3 3 ");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, "2 0 2 3 ");
    auto file = Open(dir, bytes);
    EXPECT_EQ(IntAt(*file, 2), 20);
    EXPECT_EQ(Resolve(*file, 3), Core::SharedNullObject());
}

TEST(PDFFileObjectStreams, ReplacedStreamObjectIsDecodedAnew)
{
    TempDir dir;
    loadertest::ObjectStreamFile pdf;
    pdf.plain = {{1, "<< /Type /Catalog >>"}};
    pdf.streams = {PackedIntegers(10, 2, 3)};
    auto file = Open(dir, pdf.Build());
    EXPECT_EQ(IntAt(*file, 2), 20);

    // The object stream is given a new value made in memory: objects not
    // read yet come from it, not from the bytes decoded before.
    const std::string pairs = "2 0 3 3 4 6 ";
    auto replacement = std::make_shared<Core::PDFObjectStream>(pairs + "21 31 41");
    replacement->SetEntry("N", Core::PDFObjectInt(3));
    replacement->SetEntry("First", Core::PDFObjectInt(static_cast<int64_t>(pairs.size())));
    file->UpdateObject(10, replacement);
    EXPECT_EQ(IntAt(*file, 3), 31);
    EXPECT_EQ(IntAt(*file, 4), 41);
    EXPECT_EQ(file->GetObjectStreamDecodeCount(), 2u);
    // The stream made in memory keeps its bytes: it has no file to read
    // them from again.
    EXPECT_EQ(replacement->GetDataLength(), static_cast<int32_t>(pairs.size() + 8));
}

// Objects that failed because their object stream could not be decoded read
// once the stream is given a new value.
TEST(PDFFileObjectStreams, ObjectsOfAnUndecodableStreamReadFromItsNewValue)
{
    TempDir dir;
    loadertest::ObjectStreamFile pdf;
    pdf.plain = {{1, "<< /Type /Catalog >>"}};
    loadertest::ObjectStreamFile::Packed undecodable = PackedIntegers(10, 2, 3);
    undecodable.damagedData = "this is no deflate data";
    pdf.streams = {undecodable};
    auto file = Open(dir, pdf.Build());
    EXPECT_EQ(Resolve(*file, 3), Core::SharedNullObject());
    EXPECT_EQ(Resolve(*file, 3), Core::SharedNullObject());

    const std::string pairs = "2 0 3 3 4 6 ";
    auto replacement = std::make_shared<Core::PDFObjectStream>(pairs + "21 31 41");
    replacement->SetEntry("N", Core::PDFObjectInt(3));
    replacement->SetEntry("First", Core::PDFObjectInt(static_cast<int64_t>(pairs.size())));
    file->UpdateObject(10, replacement);
    EXPECT_EQ(IntAt(*file, 3), 31);
    EXPECT_EQ(IntAt(*file, 2), 21);
}

TEST(PDFFile, HybridFileReadsTheStreamSection)
{
    TempDir dir;
    const std::string pairs = "3 0 ";
    const std::string data = Deflate(pairs + "42");
    std::string bytes = "%PDF-1.5\n";
    const int64_t catalog = static_cast<int64_t>(bytes.size());
    bytes += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const int64_t objstm = static_cast<int64_t>(bytes.size());
    bytes += "2 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(data.size())
        + " /Filter /FlateDecode >>\nstream\n" + data + "\nendstream\nendobj\n";
    const int64_t stream = static_cast<int64_t>(bytes.size());
    const std::string rows = std::string{2, 0, 2, 0};
    bytes += "4 0 obj\n<< /Type /XRef /Size 5 /W [1 2 1] /Index [3 1] /Length 4 >>\nstream\n" + rows
        + "\nendstream\nendobj\n";
    const int64_t xref = static_cast<int64_t>(bytes.size());
    char line[64];
    bytes += "xref\n0 5\n0000000000 65535 f\r\n";
    std::snprintf(line, sizeof line, "%010lld 00000 n\r\n%010lld 00000 n\r\n", static_cast<long long>(catalog),
        static_cast<long long>(objstm));
    bytes += line;
    bytes += "0000000000 00000 f\r\n";
    std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(stream));
    bytes += line;
    bytes += "trailer\n<< /Size 5 /Root 1 0 R /XRefStm " + std::to_string(stream) + " >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    auto file = Open(dir, bytes);
    EXPECT_FALSE(file->IsRepaired());
    EXPECT_EQ(IntAt(*file, 3), 42);
    EXPECT_EQ(file->Get_Xref_Table()->Get_XRefStm(), 0);
}

TEST(PDFFile, MalformedObjectsBecomeNullNotExceptions)
{
    TempDir dir;
    ClassicFile classic;
    classic.objects = {
        {1, "<< /Type /Catalog >>"},
        {2, "99999999999999999999999"},
        {3, std::string(2000, '[')},
        {4, "<< /Length 4 0 R >>\nstream\nabc\nendstream"},
        {5, "<< /A 1 2 >>"},
        {6, "[1 2 R]"},
        {7, "-"},
    };
    auto file = Open(dir, classic.Build());
    for (uint32_t number : {2u, 3u, 7u}) {
        EXPECT_EQ(Resolve(*file, number), Core::SharedNullObject()) << number;
    }
    // Inside a dictionary, what cannot be read is left out: the object is
    // read leniently.
    EXPECT_EQ(Text(Resolve(*file, 5)), "<</A 1>>");
    // A stream whose /Length names itself: no endless recursion; the data
    // runs to "endstream".
    auto* self = Core::PDFObjectCast<Core::PDFObjectStream>(Resolve(*file, 4));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->GetDeclaredLength(), 3);
    EXPECT_NE(Resolve(*file, 6), nullptr);
}

// A damaged object reached by many references is parsed once: later
// lookups answer null at once, until the object is given a value or the
// store is cleared.
TEST(PDFFile, ADamagedObjectIsParsedOnceForAllItsReferences)
{
    TempDir dir;
    ClassicFile classic;
    classic.objects = {
        {1, "<< /Type /Catalog >>"},
        {2, std::string("\x00\x01\x00\x00<< /A 1 >>", 15)},
        {3, "<< /B 2 0 R >>"},
    };
    auto file = Open(dir, classic.Build());
    EXPECT_EQ(Resolve(*file, 2), Core::SharedNullObject());
    const size_t parses = file->GetObjectParseCount();
    EXPECT_GE(parses, 1u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Resolve(*file, 2), Core::SharedNullObject());
    EXPECT_EQ(file->GetObjectParseCount(), parses) << "a failed read is remembered";
    EXPECT_EQ(Text(Resolve(*file, 3)), "<</B 2 0 R>>") << "other objects still read";

    file->UpdateObject(2, std::make_shared<Core::PDFObjectInt>(22));
    EXPECT_EQ(IntAt(*file, 2), 22) << "a new value replaces the failure";
    {
        Core::WriteLockGuard writer(file->GetWriterLock());
        file->Clear_Store();
    }
    const size_t beforeRetry = file->GetObjectParseCount();
    EXPECT_EQ(Resolve(*file, 2), Core::SharedNullObject());
    EXPECT_GT(file->GetObjectParseCount(), beforeRetry) << "a cleared store reads the file again";
    const size_t afterRetry = file->GetObjectParseCount();
    Resolve(*file, 2);
    EXPECT_EQ(file->GetObjectParseCount(), afterRetry);
}

TEST(PDFFile, StoreOperations)
{
    TempDir dir;
    ClassicFile classic = Integers(10);
    auto file = Open(dir, classic.Build());
    EXPECT_EQ(file->GetObjectStore()->GetNextObjectNumber(), 12);
    EXPECT_EQ(file->AddObject(std::make_shared<Core::PDFObjectInt>(1))->GetNumber(), 12u);
    EXPECT_EQ(file->AddObject(std::make_shared<Core::PDFObjectInt>(2))->GetNumber(), 13u);
    file->MarkObjectChanged(5);
    EXPECT_TRUE(file->GetObjectStore()->GetChanged().count(5) == 0) << "never loaded: nothing happens";
    IntAt(*file, 5);
    file->MarkObjectChanged(5);
    EXPECT_TRUE(file->GetObjectStore()->GetChanged().count(5) == 1);
    file->UpdateObject(6, std::make_shared<Core::PDFObjectInt>(66));
    EXPECT_EQ(IntAt(*file, 6), 66);
    EXPECT_EQ(file->GetObjectStore()->GetChanged().at(6)->GetGeneration(), 0);
}

// What the store lets go of (a replaced value, everything when it is
// cleared) is kept until the store ends, so that a raw holder never reads
// freed memory; writing the same value back keeps nothing more.
TEST(PDFFile, ValuesTheStoreLetsGoOfLiveUntilItEnds)
{
    TempDir dir;
    auto file = Open(dir, Integers(10).Build());
    const Core::PDFObjectStore& store = *file->GetObjectStore();
    auto* held = Core::PDFObjectCast<Core::PDFObjectInt>(Resolve(*file, 5));
    ASSERT_NE(held, nullptr);
    const int64_t value = held->GetIntValue();

    auto replacement = std::make_shared<Core::PDFObjectInt>(55);
    file->UpdateObject(5, replacement);
    EXPECT_EQ(store.GetRetiredCount(), 1u);
    file->UpdateObject(5, replacement);
    EXPECT_EQ(store.GetRetiredCount(), 1u) << "the same value written back is not retired";
    EXPECT_EQ(held->GetIntValue(), value);
    EXPECT_EQ(IntAt(*file, 5), 55);

    auto* other = Core::PDFObjectCast<Core::PDFObjectInt>(Resolve(*file, 7));
    ASSERT_NE(other, nullptr);
    const int64_t otherValue = other->GetIntValue();
    const size_t kept = store.GetLoaded().size() + store.GetChanged().size();
    {
        Core::WriteLockGuard writer(file->GetWriterLock());
        file->Clear_Store();
    }
    EXPECT_EQ(store.GetRetiredCount(), 1u + kept);
    EXPECT_EQ(other->GetIntValue(), otherValue);
    EXPECT_EQ(held->GetIntValue(), value);
}

TEST(PDFFile, EmptyStreamDataLeavesNoData)
{
    Core::PDFObjectStream stream(std::string("abc"));
    stream.SetData(static_cast<const uint8_t*>(nullptr), 0);
    EXPECT_EQ(stream.GetDataLength(), 0);
    EXPECT_EQ(stream.GetData(), nullptr);
}

TEST(PDFFile, CrossReferenceStreamWithIndirectLengthIsMeasured)
{
    TempDir dir;
    // The sections are read before any object can be resolved: the stream's
    // /Length 3 0 R is measured up to "endstream" instead.
    std::string bytes = "%PDF-1.5\n";
    const int64_t catalog = static_cast<int64_t>(bytes.size());
    bytes += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const int64_t xref = static_cast<int64_t>(bytes.size());
    const std::string rows = std::string{0, 0, 0, 0} + std::string{1, 0, static_cast<char>(catalog), 0}
        + std::string{1, 0, static_cast<char>(xref), 0};
    bytes += "2 0 obj\n<< /Type /XRef /Size 3 /W [1 2 1] /Root 1 0 R /Length 3 0 R >>\nstream\r\n" + rows
        + "\r\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF";
    auto file = Open(dir, bytes);
    EXPECT_FALSE(file->IsRepaired());
    EXPECT_EQ(RootNumber(*file), 1u);
    EXPECT_NE(Core::PDFObjectCast<Core::PDFObjectDictionary>(Resolve(*file, 1)), nullptr);
    // A stream cut off right at the end of the file.
    bytes.resize(bytes.find("\r\nendstream") + 2);
    auto cut = Open(dir, bytes);
    EXPECT_TRUE(cut->IsRepaired());
}

namespace {

// Appends an update: its objects, then a classic section that lists them and
// frees the numbers in `freed`, chained to the section at `prev`. Answers
// the new section's offset.
int64_t AppendUpdate(std::string& bytes, const std::vector<std::pair<int, std::string>>& objects,
    const std::vector<int>& freed, int64_t prev)
{
    std::map<int, std::string> lines;
    char line[32];
    for (const auto& [number, body] : objects) {
        std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(bytes.size()));
        lines[number] = line;
        bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    for (int number : freed)
        lines[number] = "0000000000 00001 f\r\n";
    const auto xref = static_cast<int64_t>(bytes.size());
    bytes += "xref\n";
    for (const auto& [number, text] : lines)
        bytes += std::to_string(number) + " 1\n" + text;
    bytes += "trailer\n<< /Size 9 /Root 1 0 R /Prev " + std::to_string(prev) + " >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return xref;
}

} // namespace

TEST(PDFFile, AFreeEntryHidesEveryOlderDefinition)
{
    TempDir dir;
    ClassicFile classic = Integers(4); // objects 2 to 5: 200 .. 500
    const std::string original = classic.Build();
    // Update 1 frees 3 and changes 5; update 2 frees 4 and 5 and uses 3 again.
    // The chain has three sections, as a linearized file with an update has
    // (update, first-page section, main section).
    std::string once = original;
    const int64_t first = AppendUpdate(once, {{5, "555"}}, {3}, classic.xrefOffset);
    std::string twice = once;
    AppendUpdate(twice, {{3, "333"}}, {4, 5}, first);

    auto updated = Open(dir, once);
    EXPECT_EQ(Resolve(*updated, 3), Core::SharedNullObject());
    EXPECT_FALSE(updated->ObjectExists(Core::PDFObjectReference(3, 0)));
    EXPECT_EQ(IntAt(*updated, 5), 555);

    auto file = Open(dir, twice);
    EXPECT_FALSE(file->IsRepaired());
    EXPECT_EQ(IntAt(*file, 2), 200);
    EXPECT_EQ(IntAt(*file, 3), 333) << "a freed number used again by a newer section";
    for (uint32_t deleted : {4u, 5u}) {
        EXPECT_EQ(Resolve(*file, deleted), Core::SharedNullObject()) << deleted;
        EXPECT_FALSE(file->ObjectExists(Core::PDFObjectReference(deleted, 0))) << deleted;
    }
    EXPECT_EQ(file->Get_Xref_Table()->Count_Used(), 3);

    // A repair scan started by a damaged object does not bring them back.
    std::string damaged = twice;
    char right[24];
    std::snprintf(right, sizeof right, "%010lld", static_cast<long long>(classic.offsets[2]));
    char wrong[24];
    std::snprintf(wrong, sizeof wrong, "%010lld", static_cast<long long>(classic.offsets[2] - 3));
    damaged.replace(damaged.find(right, static_cast<size_t>(classic.xrefOffset)), 10, wrong);
    auto repaired = Open(dir, damaged);
    EXPECT_EQ(IntAt(*repaired, 2), 200);
    ASSERT_TRUE(repaired->IsRepaired());
    EXPECT_EQ(Resolve(*repaired, 4), Core::SharedNullObject());
    EXPECT_EQ(Resolve(*repaired, 5), Core::SharedNullObject());
}

TEST(PDFFile, AFreeStreamRowHidesAnOlderDefinition)
{
    TempDir dir;
    ClassicFile classic = Integers(2);
    std::string bytes = classic.Build();
    // A cross-reference stream section frees object 3 (type 0) and keeps 2.
    const std::string rows = std::string{0, 0, 0, 0};
    const int64_t xref = static_cast<int64_t>(bytes.size());
    bytes += "9 0 obj\n<< /Type /XRef /Size 10 /W [1 2 1] /Index [3 1] /Root 1 0 R /Prev "
        + std::to_string(classic.xrefOffset) + " /Length 4 >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    auto file = Open(dir, bytes);
    EXPECT_FALSE(file->IsRepaired());
    EXPECT_EQ(IntAt(*file, 2), 200);
    EXPECT_EQ(Resolve(*file, 3), Core::SharedNullObject());
}

TEST(PDFFile, HexContentsAreDecryptedUnlessTheyAreASignaturesOwn)
{
    TempDir dir;
    auto file = Open(dir, signaturetest::Build(false));
    ASSERT_TRUE(file->IsEncrypted());
    ASSERT_TRUE(file->Authenticate(u"user"));
    EXPECT_EQ(signaturetest::ContentsOf(*file, signaturetest::kAnnotation), signaturetest::kAnnotationText);
    EXPECT_EQ(signaturetest::ContentsOf(*file, signaturetest::kSignature), signaturetest::kSignatureBytes);
    EXPECT_EQ(signaturetest::ContentsOf(*file, signaturetest::kStamp), signaturetest::kSignatureBytes);
}

TEST(PDFFile, AnUnusualEncryptionVersionStillOpens)
{
    TempDir dir;
    const std::string bytes = signaturetest::Build(false);
    const size_t version = bytes.rfind("/V 2");
    ASSERT_NE(version, std::string::npos);
    for (const char* other : {"/V 0", "/V 3"}) {
        SCOPED_TRACE(other);
        std::string changed = bytes;
        changed.replace(version, 4, other);
        auto file = Open(dir, changed);
        ASSERT_TRUE(file->IsEncrypted());
        ASSERT_TRUE(file->Authenticate(u"user"));
        EXPECT_EQ(signaturetest::ContentsOf(*file, signaturetest::kAnnotation), signaturetest::kAnnotationText);
    }
}
