// Core::OCProperties: the catalog's /OCProperties. It owns every optional
// content group of the document (keyed by the group's reference), the
// default configuration and the other configurations, and writes them back
// as a new /OCProperties dictionary on every save.
#pragma once

#include "cos/PDFObject.h"

#include <map>
#include <memory>
#include <vector>

namespace Core {

class OCConfig;
class OCG;

class OCProperties {
public:
    // Missing OCGs or D raise CObjects_Exception ECE_CannotLoadObject; the document then has
    // no optional content.
    OCProperties(IPDFFile* file, PDFObject* object);
    ~OCProperties();

    std::shared_ptr<OCG> FindOCG(const std::shared_ptr<PDFObjectReference>& reference) const;
    std::shared_ptr<OCConfig> GetDefaultConfig() const { return default_; }
    const std::vector<std::shared_ptr<OCConfig>>& GetConfigs() const { return configs_; }
    const std::map<std::shared_ptr<PDFObjectReference>, std::shared_ptr<OCG>, PDFObjectReferenceLess>& GetGroups() const
    {
        return groups_;
    }
    // Groups and configurations replace their objects; the dictionary itself
    // is a new object each time.
    std::shared_ptr<PDFObjectReference> Save();

private:
    IPDFFile* file_;
    std::map<std::shared_ptr<PDFObjectReference>, std::shared_ptr<OCG>, PDFObjectReferenceLess> groups_;
    std::shared_ptr<OCConfig> default_;
    std::vector<std::shared_ptr<OCConfig>> configs_;
};

} // namespace Core
