/*
 * Makes a FontResource for an object that resolves to a dictionary with a subtype.
 */
#include "fonts/Font_Resource.h"

#include "cos/PDF_Objects.h"
#include "file/PDF_File.h"
#include "graphics/Repository.h"

namespace Core {

std::shared_ptr<FontResource> FontResource::Create(Repository& repository, CFree_Type*, PDFObject* object)
{
    IPDFFile* file = &repository.GetFile();
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        return nullptr;
    // Called only for the exception it raises when /Subtype is missing.
    dictionary->GetSubtype(file);
    return std::make_shared<FontResource>();
}

} // namespace Core
