// Damage that the loader survives and records: the bounded list of
// diagnostics, object numbers out of the PDF range in a repair scan, the
// cross-reference chain's loops and dead ends, and what an object stream
// found only by the scan holds.
#include "base/Core_Exception.h"
#include "base/Limits.h"
#include "file/PDF_Xref_Table.h"
#include "base/PDFDiagnostics.h"
#include "file/PDFFile.h"
#include "cos/PDFObject.h"
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

using loadertest::ClassicFile;
using loadertest::Open;
using loadertest::TempDir;

namespace {

std::vector<std::string> Lines(const Core::PDFFile& file)
{
    std::vector<std::string> lines;
    for (const Core::PDFDiagnostic& d : file.GetDiagnostics().Get())
        lines.push_back(Core::FormatDiagnostic(d));
    return lines;
}

bool Mentions(const Core::PDFFile& file, const std::string& text)
{
    for (const std::string& line : Lines(file)) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(Diagnostics, BoundedListWithoutRepeats)
{
    Core::PDFDiagnostics list;
    EXPECT_TRUE(list.Empty());
    for (int i = 0; i < 3; ++i)
        list.Add(Core::EDK_Damaged, 7, 120, "Unknown state; read as null");
    ASSERT_EQ(list.Get().size(), 1u) << "the same failure asked for again is listed once";
    for (int i = 0; i < 300; ++i)
        list.Add(Core::EDK_Repaired, i, -1, "entry");
    EXPECT_EQ(list.Get().size(), Core::Limits::kMaxDiagnostics);
    EXPECT_EQ(list.GetDroppedCount(), 300 + 1 - Core::Limits::kMaxDiagnostics);

    EXPECT_EQ(Core::FormatDiagnostic(list.Get()[0]), "damaged, object 7, offset 120: Unknown state; read as null");
    EXPECT_EQ(Core::FormatDiagnostic(Core::PDFDiagnostic{Core::EDK_Repaired, -1, -1, "table rebuilt"}),
        "repaired: table rebuilt");
    // Core exceptions carry their source location; the list keeps the message.
    try {
        CORE_THROW(Core::CToken_Exception, Core::ECE_SyntaxError, "Unknown state");
    } catch (const Core::CCore_Exception& e) {
        EXPECT_EQ(Core::DiagnosticMessage(e), "Unknown state");
    }
    EXPECT_EQ(Core::DiagnosticMessage(std::runtime_error("plain")), "plain");
}

TEST(Recovery, ObjectNumbersOutOfRangeDoNotReachTheSize)
{
    // No table: the scan meets object 2147483647, whose number + 1 does not
    // fit an int, and 8388608, one past the PDF limit. Both are ignored.
    TempDir dir;
    const std::string bytes = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"
                              "2147483647 0 obj\n<< /A 1 >>\nendobj\n8388608 0 obj\n2\nendobj\n"
                              "8388607 0 obj\n3\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    auto file = Open(dir, bytes);
    ASSERT_TRUE(file->IsRepaired());
    EXPECT_FALSE(file->Get_Xref_Table()->Has_Entry(2147483647));
    EXPECT_FALSE(file->Get_Xref_Table()->Has_Entry(8388608));
    EXPECT_EQ(file->Get_Xref_Table()->Get_Size(), 8388608);
    EXPECT_TRUE(Mentions(*file, "object number 2147483647 is out of range; ignored"));
    EXPECT_EQ(file->AddObject(std::make_shared<Core::PDFObjectInt>(1))->GetNumber(), 8388608u);

    // A classic section may still name the top number: the size stays in
    // range.
    Core::CPDF_Xref_Table table;
    Core::CPDF_Xref_Entry entry;
    entry.kind = 1;
    table.Set_Entry(2147483647, entry);
    Core::PDFObjectDictionary trailer;
    trailer.Set("Size", Core::PDFObjectInt(5));
    table.Read_Trailer(trailer);
    EXPECT_EQ(table.Get_Size(), 2147483647);
}

TEST(Recovery, CrossReferenceChainDamageIsSkippedNotRepaired)
{
    TempDir dir;
    ClassicFile classic;
    classic.objects = {{1, "<< /Type /Catalog >>"}, {2, "22"}};
    classic.trailerExtra = "/XRefStm 99999 /Prev 0";
    std::string bytes = classic.Build();
    auto file = Open(dir, bytes);
    EXPECT_FALSE(file->IsRepaired()) << "a dead /XRefStm costs only its own entries";
    EXPECT_TRUE(Mentions(*file, "offset 99999: /XRefStm names no cross-reference stream"));
    EXPECT_EQ(Core::GetIntegerValue(file->LoadObjByRef(Core::PDFObjectReference(2, 0))), 22);

    // A section whose /Prev names itself ends the chain, once.
    ClassicFile looping;
    looping.objects = {{1, "<< /Type /Catalog >>"}};
    std::string text = looping.Build();
    const std::string self = "/Prev " + std::to_string(looping.xrefOffset);
    text.insert(text.find("/Root"), self + " ");
    // The xref section moved by nothing: the trailer follows it.
    auto chained = Open(dir, text);
    EXPECT_FALSE(chained->IsRepaired());
    EXPECT_TRUE(Mentions(*chained, "leads back to a section already read"));
}

TEST(Recovery, TrailerWithStrayBytesIsReadLeniently)
{
    TempDir dir;
    for (const char* junk : {")", "{ }", "\xE9", "<4G>"}) {
        SCOPED_TRACE(junk);
        ClassicFile classic;
        classic.objects = {{1, "<< /Type /Catalog >>"}};
        classic.trailerExtra = std::string(junk) + " /Info 1 0 R";
        auto file = Open(dir, classic.Build());
        EXPECT_FALSE(file->IsRepaired());
        ASSERT_NE(file->Get_Xref_Table()->Get_Root(), nullptr);
        ASSERT_NE(file->Get_Xref_Table()->Get_Info(), nullptr);
        EXPECT_TRUE(Mentions(*file, "trailer dictionary damaged"));
    }
}

TEST(Recovery, ObjectStreamsFoundByTheScanAreIndexed)
{
    // No table and no trailer: objects 2 and 3 live only in object stream 4,
    // the catalog 2 among them.
    const std::string catalog = "<< /Type /Catalog /Pages 3 0 R >> ";
    const std::string first = "2 0 3 " + std::to_string(catalog.size()) + " ";
    const std::string held = first + catalog + "<< /Type /Pages /Kids [] >>";
    std::string packed(compressBound(held.size()), '\0');
    uLongf size = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(held.data()), held.size());
    packed.resize(size);
    const std::string bytes = "%PDF-1.5\n4 0 obj\n<< /Type /ObjStm /N 2 /First " + std::to_string(first.size())
        + " /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed
        + "\nendstream\nendobj\n%%EOF\n";
    TempDir dir;
    auto file = Open(dir, bytes);
    ASSERT_TRUE(file->IsRepaired());
    EXPECT_EQ(file->FindCatalog(), 2);
    auto* pages = Core::PDFObjectCast<Core::PDFObjectDictionary>(file->LoadObjByRef(Core::PDFObjectReference(3, 0)));
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(Mentions(*file, "2 objects found in object streams after the scan"));
}
