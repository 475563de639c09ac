// Streams made from written bytes: content streams, form XObjects and the
// saver's object streams.
#include "cos/OutputBuffer.h"

#include "cos/PDFObject.h"
#include "filters/Flate_Filter.h"

namespace Core {

namespace {

// The compressed bytes adopted by a new FlateDecode stream, data present and
// not decoded; null when compression fails.
std::unique_ptr<PDFObjectStream> CompressIntoStream(const uint8_t* data, int32_t length)
{
    uint8_t* compressed = nullptr;
    int32_t compressedLength = 0;
    if (!FlateEncode(data, length, compressed, compressedLength))
        return nullptr;
    auto stream =
        std::make_unique<PDFObjectStream>(std::unique_ptr<uint8_t[]>(compressed), compressedLength, EFK_Flate);
    stream->SetLoadState(ESLS_Decrypted);
    return stream;
}

} // namespace

PDFObjectStream* OutputBuffer::MakeFlateStream()
{
    int32_t size = 0;
    const std::unique_ptr<uint8_t[]> data(GetData(size));
    // Nothing written: a stream without a filter. Zero bytes under
    // /FlateDecode are not a zlib stream, and readers report the data as cut
    // short.
    if (!data)
        return new PDFObjectStream(nullptr, 0, EFK_None);
    std::unique_ptr<PDFObjectStream> stream = CompressIntoStream(data.get(), size);
    if (!stream)
        return nullptr;
    // Nothing on disk to read it from again.
    stream->SetMemoryResident(true);
    return stream.release();
}

PDFObjectStream* MakeFlateStreamFromData(const uint8_t* data, int32_t length)
{
    if (data == nullptr || length <= 0)
        return nullptr;
    return CompressIntoStream(data, length).release();
}

} // namespace Core
