// Core::CPDF_Named_Destinations: destinations named in the catalog's /Dests
// dictionary, and the lookup of a string through the destination name tree.
#pragma once

#include "base/Core_Exception.h"

#include <memory>
#include <string>

namespace Core {

class CPDF_Destination;
class CPDF_Dictionary;
class CPDF_Root;
class IPDFFile;
class PDFObject;

class CPDF_Named_Destinations {
public:
    CPDF_Named_Destinations(IPDFFile* file, const CPDF_Dictionary& dests);
    ~CPDF_Named_Destinations();

    // The destination stored under the name (the name object's bytes); null
    // when there is none. A dictionary entry without /D raises
    // COutline_Hierarchy_Exception ECE_BadDestination "Destination Wrong Structure".
    [[nodiscard]] std::unique_ptr<CPDF_Destination> Find(const std::string& name) const;

private:
    IPDFFile* file_;
    std::unique_ptr<CPDF_Dictionary> dests_;
};

// A name looked up in the catalog's /Dests dictionary; null without one.
std::shared_ptr<CPDF_Destination> FindNamedDestination(CPDF_Root& catalog, const std::string& name);

// A string's bytes looked up in the catalog's destination name tree: an
// array value, or a dictionary's /D, read with the given error code and
// holder text. Keys match by their bytes, as other readers match them.
std::shared_ptr<CPDF_Destination> FindTreeDestination(CPDF_Root& catalog, const std::string& key, CoreErrorCode code,
    const std::string& text);

// A destination value (an array or a reference to one) read with the error
// code and text the holder raises for another kind.
std::shared_ptr<CPDF_Destination> ReadDestinationValue(IPDFFile* file, const PDFObject* value, CoreErrorCode code,
    const std::string& text);

} // namespace Core
