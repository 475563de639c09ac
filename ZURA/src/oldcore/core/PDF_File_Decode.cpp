// Applying a stream's filters on its way from the decrypted to the decoded
// state. The full filter chain (every filter, chained, with its parameters)
// plugs in here; until it does, streams without a filter and streams with a
// single FlateDecode filter (with or without a predictor) are decoded and
// any other filter reports failure.
#include "PDF_File.h"

#include "PDF_Objects.h"
#include "filters/Flate_Filter.h"

namespace Core {

namespace {

int32_t IntParameter(const PDFObjectDictionary* parameters, const char* key, int32_t fallback)
{
    if (!parameters)
        return fallback;
    const PDFObject* value = parameters->Get(key);
    return value && value->IsNumber() ? static_cast<int32_t>(GetIntegerValue(value)) : fallback;
}

} // namespace

bool PDFFile::ApplyFilters(PDFObjectStream& stream)
{
    const PDFObjectName* filter = stream.GetFilterName();
    const PDFObjectDictionary* parameters = stream.GetDecodeParmsDictionary();
    if (const PDFObjectArray* filters = stream.GetFilterArray()) {
        if (filters->GetCount() > 1)
            return false;
        filter = filters->GetCount() == 1 ? PDFObjectCast<PDFObjectName>(filters->Get(0)) : nullptr;
        if (filters->GetCount() == 1 && !filter)
            return false;
        if (const PDFObjectArray* array = stream.GetDecodeParmsArray())
            parameters = PDFObjectCast<PDFObjectDictionary>(array->Get(0));
    }
    if (stream.GetFilterReference())
        return false;
    if (!filter) {
        stream.SetLoadState(ESLS_Decoded);
        return true;
    }
    if (filter->GetValue() != "FlateDecode" && filter->GetValue() != "Fl")
        return false;
    CFlate_Filter flate(IntParameter(parameters, "Predictor", 1), IntParameter(parameters, "Columns", 1),
        IntParameter(parameters, "Colors", 1), IntParameter(parameters, "BitsPerComponent", 8));
    uint8_t* decoded = nullptr;
    int32_t decodedLength = 0;
    const bool ok = flate.DecodeBytes(stream.GetData(), stream.GetDataLength(), decoded, decodedLength);
    std::unique_ptr<uint8_t[]> owned(decoded);
    if (!ok)
        return false;
    stream.SetData(std::move(owned), decodedLength);
    stream.SetLoadState(ESLS_Decoded);
    return true;
}

} // namespace Core
