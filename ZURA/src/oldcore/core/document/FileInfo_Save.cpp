/*
 * Puts the built information dictionary into the file's objects, keeping the object number when
 * /Info already refers to one.
 */
#include "file/PDFFile.h"
#include "document/FileInfo.h"
#include "cos/PDFObject.h"

namespace Core {

void FileInfo::Save(const FileInfoSaveOptions& options, PDFFile& file, const DateClock* clock)
{
    std::shared_ptr<PDFObjectDictionary> dictionary = BuildDictionary(options, clock);
    file.SetVersion(1, 7);
    CPDF_Xref_Table* table = file.Get_Xref_Table();
    // An /Info held directly rather than as a reference gives null here and takes the new-object
    // path.
    const auto* info = table ? PDFObjectCast<PDFObjectReference>(table->Get_Info()) : nullptr;
    if (info) {
        file.UpdateObject(static_cast<int32_t>(info->GetNumber()), dictionary);
        return;
    }
    std::shared_ptr<PDFObjectReference> reference = file.AddObject(dictionary);
    if (table && reference)
        table->Set_Info(reference.get());
}

} // namespace Core
