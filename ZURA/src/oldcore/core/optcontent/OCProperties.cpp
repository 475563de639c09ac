/*
 * Reads a document's optional content groups and configurations into shared objects and writes
 * them back as one dictionary. The groups are loaded first, because each configuration is handed a
 * pointer to this object while it is still being constructed, and FindOCG can then already answer
 * from the filled map. Save stores the groups and configurations, collects their references and
 * adds the dictionary around them to the file.
 */
#include "optcontent/OCProperties.h"

#include "base/Core_Exception.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"

namespace Core {

OCProperties::OCProperties(IPDFFile* file, PDFObject* object) : file_(file)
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
        // The key is a clone owned by the map, so lookups do not depend on the array it was read
        // from. A reference listed twice keeps one entry, holding the group built last.
        groups_[std::shared_ptr<PDFObjectReference>(reference->Clone())] = std::make_shared<OCG>(file, reference);
    }
    PDFObject* d = dictionary->Get("D");
    if (!d)
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "OCProperties: D dictionary can't load");
    default_ = std::make_shared<OCConfig>(file, d, this);
    if (auto* configs = PDFObjectCast<PDFObjectArray>(ResolveObject(dictionary->Get("Configs"), file))) {
        for (size_t i = 0; i < configs->GetCount(); ++i)
            configs_.push_back(std::make_shared<OCConfig>(file, configs->Get(i), this));
    }
}

OCProperties::~OCProperties()
{
    // Configurations hold on to nothing here after this: they go while groups_ still exists, since
    // they were built with a raw pointer to this object.
    configs_.clear();
    default_.reset();
}

std::shared_ptr<OCG> OCProperties::FindOCG(const std::shared_ptr<PDFObjectReference>& reference) const
{
    if (!reference)
        return nullptr;
    auto it = groups_.find(reference);
    return it == groups_.end() ? nullptr : it->second;
}

std::shared_ptr<PDFObjectReference> OCProperties::Save()
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    auto groups = std::make_unique<PDFObjectArray>();
    // Groups are written in the map's key order, not in the order of the array they came from.
    for (const auto& entry : groups_)
        groups->Add(*entry.second->Save());
    dictionary->Put("OCGs", std::move(groups));
    if (default_)
        dictionary->Set("D", *default_->Save());
    if (!configs_.empty()) {
        auto configs = std::make_unique<PDFObjectArray>();
        for (const auto& config : configs_)
            configs->Add(*config->Save());
        dictionary->Put("Configs", std::move(configs));
    }
    return file_->AddObject(dictionary);
}

} // namespace Core
