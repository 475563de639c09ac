#include "optcontent/OCProperties.h"

#include "base/Core_Exception.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"

namespace Core {

OCProperties::OCProperties(IPDFFile* file, PDFObject* object) : m_file(file)
{
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
    if (!dictionary)
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "OCProperties: OCGs array can't load");
    PDFObject* groups = dictionary->Get("OCGs");
    if (!groups)
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "OCProperties: OCGs array can't load");
    PDFObjectArray* array = PDFObjectLoad::GetPDFObjectArray(groups, file);
    for (size_t i = 0; i < array->GetCount(); ++i) {
        auto* reference = PDFObjectCast<PDFObjectReference>(array->Get(i));
        if (!reference)
            continue; // a group without an object has no identity
        m_groups[std::shared_ptr<PDFObjectReference>(reference->Clone())] = std::make_shared<OCG>(file, reference);
    }
    PDFObject* d = dictionary->Get("D");
    if (!d)
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "OCProperties: D dictionary can't load");
    m_default = std::make_shared<OCConfig>(file, d, this);
    if (auto* configs = PDFObjectCast<PDFObjectArray>(ResolveObject(dictionary->Get("Configs"), file))) {
        for (size_t i = 0; i < configs->GetCount(); ++i)
            m_configs.push_back(std::make_shared<OCConfig>(file, configs->Get(i), this));
    }
}

OCProperties::~OCProperties()
{
    m_configs.clear();
    m_default.reset();
}

std::shared_ptr<OCG> OCProperties::FindOCG(const std::shared_ptr<PDFObjectReference>& reference) const
{
    if (!reference)
        return nullptr;
    auto it = m_groups.find(reference);
    return it == m_groups.end() ? nullptr : it->second;
}

std::shared_ptr<PDFObjectReference> OCProperties::Save()
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    auto groups = std::make_unique<PDFObjectArray>();
    for (const auto& entry : m_groups)
        groups->Add(*entry.second->Save());
    dictionary->Put("OCGs", std::move(groups));
    if (m_default)
        dictionary->Set("D", *m_default->Save());
    if (!m_configs.empty()) {
        auto configs = std::make_unique<PDFObjectArray>();
        for (const auto& config : m_configs)
            configs->Add(*config->Save());
        dictionary->Put("Configs", std::move(configs));
    }
    return m_file->AddObject(dictionary);
}

} // namespace Core
