#include "resources/PageRepository.h"

#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/Repository.h"

namespace Core {

namespace {

std::shared_ptr<Resource> DeviceSpace(Repository& repository, const char* name)
{
    PDFObjectName object(name);
    return repository.GetResource(&object, ResourceKind::ColorSpace, nullptr);
}

} // namespace

PageRepository::PageRepository(Repository& repository)
    : m_repository(repository),
      m_deviceGray(DeviceSpace(repository, "DeviceGray")),
      m_deviceRgb(DeviceSpace(repository, "DeviceRGB")),
      m_deviceCmyk(DeviceSpace(repository, "DeviceCMYK")),
      m_pattern(DeviceSpace(repository, "Pattern"))
{
}

PageRepository::~PageRepository()
{
    Clear();
}

void PageRepository::SetResources(std::shared_ptr<PDFObjectDictionary> resources)
{
    m_resources = std::move(resources);
}

void PageRepository::Attach(bool propagate, std::shared_ptr<PageRepository> parent)
{
    m_propagate = propagate;
    m_parent = std::move(parent);
}

std::shared_ptr<Resource> PageRepository::BuiltInColorSpace(const std::string& name) const
{
    if (name == "DeviceGray")
        return m_deviceGray;
    if (name == "DeviceRGB")
        return m_deviceRgb;
    if (name == "DeviceCMYK")
        return m_deviceCmyk;
    if (name == "Pattern")
        return m_pattern;
    return nullptr;
}

std::shared_ptr<Resource> PageRepository::GetResource(const std::string& name, ResourceKind kind)
{
    if (kind == ResourceKind::ColorSpace) {
        if (std::shared_ptr<Resource> builtIn = BuiltInColorSpace(name))
            return builtIn;
    }
    ResourceMap& map = Map(kind);
    if (auto it = map.find(name); it != map.end())
        return IsBeingLoaded(*it->second) ? nullptr : it->second;
    if (std::shared_ptr<Resource> loaded = LoadResource(name, kind))
        return loaded;
    return m_parent ? m_parent->GetResource(name, kind) : nullptr;
}

bool PageRepository::IsBeingLoaded(const Resource& resource) const
{
    const PDFObjectReference* reference = resource.GetReference();
    return reference && m_repository.IsLoading(reference->GetNumber());
}

std::shared_ptr<Resource> PageRepository::LoadResource(const std::string& name, ResourceKind kind)
{
    if (!m_resources)
        return nullptr;
    PDFObjectDictionary* category =
        GetDictionaryObject(m_resources->Get(ResourceKindKey(kind)), &m_repository.GetFile());
    PDFObject* entry = category ? category->Get(name) : nullptr;
    if (!entry)
        return nullptr;
    const bool unloadedBefore = m_unloadedNames;
    const std::shared_ptr<PageRepository> context = shared_from_this();
    std::shared_ptr<Resource> resource;
    // Until the resource is made, the name counts as one that did not load.
    m_unloadedNames = true;
    resource = m_repository.GetResource(entry, kind, context);
    if (resource) {
        Map(kind)[name] = resource;
        m_unloadedNames = unloadedBefore;
    } else {
        m_failedNames = true;
    }
    return resource;
}

std::string PageRepository::FindResourceName(const std::shared_ptr<Resource>& resource) const
{
    if (!resource)
        return {};
    if (resource->GetKind() == ResourceKind::ColorSpace) {
        for (const char* family : {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern"}) {
            if (BuiltInColorSpace(family) == resource)
                return family;
        }
    }
    for (const auto& [name, listed] : GetMap(resource->GetKind())) {
        if (listed == resource)
            return name;
    }
    return {};
}

bool PageRepository::HasResourceName(ResourceKind kind, const std::string& name) const
{
    for (const PageRepository* repository = this; repository; repository = repository->m_parent.get()) {
        if (repository->GetMap(kind).count(name))
            return true;
    }
    return false;
}

std::string PageRepository::GetResourceName(const std::shared_ptr<Resource>& resource)
{
    if (!resource)
        return {};
    std::string name = FindResourceName(resource);
    if (!name.empty())
        return name;
    ResourceMap& map = Map(resource->GetKind());
    if (m_parent) {
        name = m_parent->FindResourceName(resource);
        if (!name.empty()) {
            map[name] = resource;
            return name;
        }
    }
    const std::string prefix = ResourceKindPrefix(resource->GetKind());
    for (size_t number = map.size();; ++number) {
        name = prefix + std::to_string(number);
        if (!HasResourceName(resource->GetKind(), name))
            break;
    }
    map[name] = resource;
    if (m_parent && m_propagate)
        m_parent->GetResourceName(resource);
    return name;
}

std::unique_ptr<PDFObjectDictionary> PageRepository::Save()
{
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    for (int32_t kind = 0; kind < kResourceKindCount; ++kind) {
        const auto resourceKind = static_cast<ResourceKind>(kind);
        if (std::unique_ptr<PDFObjectDictionary> category = SaveCategory(resourceKind))
            dictionary->Adopt(ResourceKindKey(resourceKind), std::move(category));
    }
    return dictionary->GetCount() ? std::move(dictionary) : nullptr;
}

std::unique_ptr<PDFObjectDictionary> PageRepository::SaveCategory(ResourceKind kind)
{
    const ResourceMap& map = GetMap(kind);
    if (map.empty())
        return nullptr;
    auto category = std::make_unique<PDFObjectDictionary>();
    for (const auto& [name, resource] : map)
        category->Adopt(name, resource->Save(m_repository));
    return category;
}

void PageRepository::Clear()
{
    for (ResourceMap& map : m_maps)
        map.clear();
    m_unloadedNames = false;
    m_failedNames = false;
}

} // namespace Core
