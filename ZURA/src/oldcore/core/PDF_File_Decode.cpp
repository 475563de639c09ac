// Applying a stream's filters on its way from the decrypted to the decoded
// state: the filter chain does the work.
#include "PDF_File.h"

#include "PDF_Objects.h"
#include "filters/Filter_Chain.h"

namespace Core {

bool PDFFile::ApplyFilters(PDFObjectStream& stream)
{
    return DecodeStreamFilters(stream, this, nullptr);
}

} // namespace Core
