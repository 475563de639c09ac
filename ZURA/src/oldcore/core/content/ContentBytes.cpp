#include "content/ContentBytes.h"

#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"

#include <stdexcept>

namespace Core {

namespace {

// The decoded bytes of one content stream. A stream that cannot be read
// (its data is cut off or its filters fail on it) is left out with a
// diagnostic: the rest of the content, and the other pages, still read.
std::string DecodedOrNothing(PDFObjectStream& stream, IPDFFile& file, bool& skipped)
{
    try {
        return stream.GetDecodedData(&file);
    } catch (const std::runtime_error&) {
        skipped = true;
        file.ReportDiagnostic(EDK_Damaged, stream.GetObjectNumber() ? int64_t(stream.GetObjectNumber()) : -1,
            stream.GetDataOffset() > 0 ? stream.GetDataOffset() : -1,
            "the content stream cannot be read or decoded; it is left out");
        return {};
    }
}

} // namespace

std::string ReadContentBytes(PDFObject* contents, IPDFFile& file, bool* skipped)
{
    bool anySkipped = false;
    std::string bytes;
    PDFObject* resolved = ResolveObject(contents, &file);
    if (auto* stream = PDFObjectCast<PDFObjectStream>(resolved)) {
        bytes = DecodedOrNothing(*stream, file, anySkipped);
    } else if (auto* array = PDFObjectCast<PDFObjectArray>(resolved)) {
        for (size_t i = 0; i < array->GetCount(); ++i) {
            if (!PDFObjectCast<PDFObjectReference>(array->Get(i)))
                continue;
            if (auto* part = PDFObjectCast<PDFObjectStream>(ResolveObject(array->Get(i), &file)))
                bytes += DecodedOrNothing(*part, file, anySkipped);
        }
    }
    if (skipped)
        *skipped = anySkipped;
    return bytes;
}

} // namespace Core
