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
    std::shared_ptr<OCConfig> GetDefaultConfig() const { return m_default; }
    const std::vector<std::shared_ptr<OCConfig>>& GetConfigs() const { return m_configs; }
    const std::map<std::shared_ptr<PDFObjectReference>, std::shared_ptr<OCG>, PDFObjectReferenceLess>& GetGroups() const
    {
        return m_groups;
    }
    // Groups and configurations replace their objects; the dictionary itself
    // is a new object each time.
    std::shared_ptr<PDFObjectReference> Save();

private:
    IPDFFile* m_file;
    std::map<std::shared_ptr<PDFObjectReference>, std::shared_ptr<OCG>, PDFObjectReferenceLess> m_groups;
    std::shared_ptr<OCConfig> m_default;
    std::vector<std::shared_ptr<OCConfig>> m_configs;
};

} // namespace Core
