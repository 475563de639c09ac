/*
 * Looks up a destination by name, either in the catalog's /Dests dictionary or in its destination
 * name tree. Both paths resolve the stored value, accept an array or a dictionary with /D, and
 * read the result through ReadDestinationValue. A name that is not found gives null, while a
 * malformed destination array raises.
 */
#include "navigation/PDF_Named_Destinations.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "navigation/PDF_Destination.h"
#include "cos/PDFObject.h"
#include "navigation/PDF_Root.h"

namespace Core {

CPDF_Named_Destinations::CPDF_Named_Destinations(IPDFFile* file, const CPDF_Dictionary& dests)
    : file_(file), dests_(std::make_unique<CPDF_Dictionary>(dests))
{
}

CPDF_Named_Destinations::~CPDF_Named_Destinations() = default;

std::shared_ptr<CPDF_Destination> ReadDestinationValue(IPDFFile* file, const PDFObject* value, CoreErrorCode code,
    const std::string& text)
{
    // The holder carries the caller's error code and text; the destination's constructor then
    // fetches the array through it.
    CPDF_Array array(value, code, text);
    return std::make_shared<CPDF_Destination>(file, array);
}

std::unique_ptr<CPDF_Destination> CPDF_Named_Destinations::Find(const std::string& name) const
{
    PDFObjectDictionary* dests = dests_->Get_Dictionary(file_);
    if (!dests)
        return nullptr;
    PDFObject* entry = dests->Get(name);
    if (!entry)
        return nullptr;
    entry = ResolveObject(entry, file_);
    // The shared result is copied into a new object, since a shared_ptr cannot give up its
    // ownership to a unique_ptr.
    if (entry->Is(EPOT_Array))
        return std::make_unique<CPDF_Destination>(*ReadDestinationValue(file_, entry, ECE_BadDestination,
            "Bad Destination"));
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(entry);
    if (!dictionary)
        return nullptr;
    PDFObject* d = dictionary->Get("D");
    if (!d)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadDestination, "Destination Wrong Structure");
    return std::make_unique<CPDF_Destination>(*ReadDestinationValue(file_, d, ECE_BadDestination, "Bad Destination"));
}

std::shared_ptr<CPDF_Destination> FindNamedDestination(CPDF_Root& catalog, const std::string& name)
{
    CPDF_Dictionary* dests = catalog.GetDictionaryEntry(CPDF_Root::Dests);
    if (!dests)
        return nullptr;
    // The lookup object lives for this call only, and the unique_ptr it returns converts to the
    // shared one.
    CPDF_Named_Destinations named(catalog.GetFile(), *dests);
    return named.Find(name);
}

std::shared_ptr<CPDF_Destination> FindTreeDestination(CPDF_Root& catalog, const std::string& key, CoreErrorCode code,
    const std::string& text)
{
    // Holding the stored object keeps it alive while value, which may point to it, is read below.
    std::shared_ptr<PDFObject> stored = catalog.GetNamesDictionary().GetDestinations().Find(key);
    if (!stored)
        return nullptr;
    IPDFFile* file = catalog.GetFile();
    PDFObject* value = ResolveObject(stored.get(), file);
    if (value->Is(EPOT_Array))
        return ReadDestinationValue(file, value, code, text);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(value);
    // A dictionary without /D counts as not found here, whereas CPDF_Named_Destinations::Find
    // raises for it.
    if (!dictionary || !dictionary->Get("D"))
        return nullptr;
    return ReadDestinationValue(file, dictionary->Get("D"), code, text);
}

} // namespace Core
