// Writing a stream's decoded content to a file of its own.
#include "file/PDFFile.h"

#include "file/PDF_Xref_Table.h"
#include "base/File.h"
#include "base/FileReaderLock.h"
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "filters/Flate_Filter.h"
#include "streams/FilterChain.h"

namespace Core {
namespace {

// Decodes the stream's raw bytes from the PDF file into `output`.
bool DecodeIntoFile(const PDFObjectStream& stream, PDFFile& file, Common::File& output)
{
    FileInputBuffer source(&file, stream.GetDataOffset(), 4096);
    CFile_Output_Buffer target(&output, 1024);
    CFlate_Filter filter;
    return filter.DecodeTo(&source, &target);
}

} // namespace

bool DecodeFlateStreamToFile(const PDFObjectStream& stream, PDFFile& file, const std::u16string& outputPath)
{
    if (!HasSingleFilter(stream, &file, "FlateDecode"))
        return false;
    return Common::WriteFileReplacing(outputPath,
        [&](Common::File& output) { return DecodeIntoFile(stream, file, output); });
}

bool PDFFile::Save_Stream_To_File(PDFObjectStream& stream, const std::u16string& path)
{
    ReadLockGuard<PDFFile> reader(*this);
    // A plain file's single-Flate stream is decoded straight from the file
    // into the target, so that a large attachment is never held in memory.
    const bool encrypted = xref_ && xref_->Get_Encrypt() != nullptr;
    if (!encrypted && stream.GetLoadState() == ESLS_NotRead && HasSingleFilter(stream, this, "FlateDecode"))
        return DecodeFlateStreamToFile(stream, *this, path);
    // Everything else (encrypted data, other filters and chains, no filter)
    // goes through the normal decoding, predictors included.
    if (!Decode_Stream(stream))
        return false;
    return Common::WriteFileReplacing(path, [&](Common::File& output) {
        const int32_t length = stream.GetDataLength();
        return length <= 0 || output.WriteAll(stream.GetData(), length);
    });
}

} // namespace Core
