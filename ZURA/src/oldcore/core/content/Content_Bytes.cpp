/*
 * Turns a page's content entry into one byte string by resolving it, then decoding either the
 * single stream or each referenced stream in array order.
 */
#include "content/Content_Bytes.h"

#include "cos/PDF_Objects.h"

namespace Core {

std::string ReadContentBytes(PDFObject* contents, IPDFFile& file)
{
    PDFObject* resolved = ResolveObject(contents, &file);
    if (auto* stream = PDFObjectCast<PDFObjectStream>(resolved))
        return stream->GetDecodedData(&file);
    auto* array = PDFObjectCast<PDFObjectArray>(resolved);
    if (!array)
        return {};
    std::string bytes;
    for (size_t i = 0; i < array->GetCount(); ++i) {
        // A part counts only when the array holds it as a reference; direct elements are passed
        // over before anything is resolved.
        if (!PDFObjectCast<PDFObjectReference>(array->Get(i)))
            continue;
        if (auto* part = PDFObjectCast<PDFObjectStream>(ResolveObject(array->Get(i), &file)))
            bytes += part->GetDecodedData(&file);
    }
    return bytes;
}

} // namespace Core
