// Counts and lengths from a file are bounded by the data: huge /Index,
// /Length, /N and subsection counts load or fail quickly and without large
// allocations.
#include "file/PDF_Xref_Table.h"
#include "base/Core_Exception.h"
#include "file/PDFFile.h"
#include "cos/PDFObject.h"
#include "loader_test_util.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <string>

using loadertest::TempDir;

namespace {

// In kilobytes, the unit in which Linux reports ru_maxrss, so the limit is 200 MB.
constexpr long kMaxPeakKilobytes = 200 * 1024;
constexpr double kMaxSeconds = 2.0;

// The peak of the whole process since it started, which never falls: once one case has exceeded
// the limit, the cases after it fail too, so the first failure is the one to look at.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Opens the file and resolves (and decodes) every object it lists.
void OpenAndResolveAll(const std::u16string& path)
{
    // Failing to load is an accepted outcome for these files. Only Load is inside the try block,
    // so an exception while objects are resolved or decoded still fails the test.
    Core::PDFFile file;
    try {
        file.Load(path, nullptr);
    } catch (const Core::CCore_Exception&) {
        return;
    }
    for (const auto& [number, entry] : file.Get_Xref_Table()->Get_Entries()) {
        auto* value = file.LoadObjByRef(Core::PDFObjectReference(static_cast<uint32_t>(number), 0));
        if (auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(value)) {
            file.Decode_Stream(*stream);
            // Released before the next object, so that the peak does not add up the data of all
            // streams.
            stream->FreeData();
        }
    }
}

// The table must start exactly where body ends, because body's length is written as the startxref
// offset.
std::string WithXref(std::string body, const std::string& xrefAndTrailer)
{
    const size_t xref = body.size();
    return body + xrefAndTrailer + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

} // namespace

TEST(LoaderLimits, HugeCountsLoadOrFailWithinTimeAndMemory)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A cross-reference stream promising 2^31-1 rows and holding one.
    std::string indexBody = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const size_t xrefAt = indexBody.size();
    // With /W [1 2 1] the row reads as type 1, offset 0x0009, generation 0. Object 1 does start at
    // byte 9, after the header line. The braces keep the zero bytes, at which a literal would end.
    const std::string row = std::string{1, 0, 9, 0};
    indexBody += "2 0 obj\n<< /Type /XRef /Size 3 /W [1 2 1] /Index [0 2147483647] /Root 1 0 R /Length 4 >>\nstream\n"
        + row + "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";

    // An object stream claiming 2^31-1 members.
    std::string nBody = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"
                        "2 0 obj\n<< /Type /ObjStm /N 2147483647 /First 4 /Length 6 >>\nstream\n3 0 42\nendstream\nendobj\n";
    const size_t objstmAt = nBody.find("2 0 obj");
    // Rows for objects 0 to 2: a free entry, object 1 at offset 9, and the object stream, whose
    // offset is split into high and low byte (45 gives 0 and 45).
    std::string nRows = std::string{0, 0, 0, 0} + std::string{1, 0, 9, 0}
        + std::string{1, static_cast<char>((objstmAt >> 8) & 0xFF), static_cast<char>(objstmAt & 0xFF), 0};
    // A thousand more rows, objects 3 to 1002, which makes /Size 1003. Each is of type 2 and
    // points into object stream 2, whose data holds a single member, so the false /N is met
    // through many lookups.
    for (int i = 0; i < 1000; ++i)
        nRows += std::string{2, 0, 2, static_cast<char>(i & 0xFF)};
    const size_t nXref = nBody.size();
    nBody += "9 0 obj\n<< /Type /XRef /Size 1003 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(nRows.size())
        + " >>\nstream\n" + nRows + "\nendstream\nendobj\nstartxref\n" + std::to_string(nXref) + "\n%%EOF\n";

    // Each row exaggerates one number while the data behind it stays tiny: the stream with the
    // huge /Length holds only abc.
    Case cases[] = {
        {"/Index [0 2147483647]", indexBody},
        {"/Length 2147483647",
            WithXref("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n2 0 obj\n<< /Length 2147483647 >>\nstream\n"
                     "abc\nendstream\nendobj\n",
                "xref\n0 3\n0000000000 65535 f\r\n0000000009 00000 n\r\n0000000046 00000 n\r\n"
                "trailer\n<< /Size 3 /Root 1 0 R >>\n")},
        {"/N 2147483647", nBody},
        {"subsection count 2147483647",
            WithXref("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n",
                "xref\n0 2147483647\n0000000000 65535 f\r\n0000000009 00000 n\r\n"
                "trailer\n<< /Size 2147483647 /Root 1 0 R >>\n")},
        {"/Size 2147483647", WithXref("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n",
                                 "xref\n0 2\n0000000000 65535 f\r\n0000000009 00000 n\r\n"
                                 "trailer\n<< /Size 2147483647 /Root 1 0 R >>\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time includes writing the file, which is small in every case.
        const auto start = std::chrono::steady_clock::now();
        OpenAndResolveAll(dir.Write("huge.pdf", c.bytes));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed.count(), kMaxSeconds);
        EXPECT_LT(PeakKilobytes(), kMaxPeakKilobytes);
    }
}
