/*
 * Resolves the names content uses to shared resources, and names the resources new content uses. A
 * lookup tries the built-in colour spaces, the map of the kind, the Resources dictionary and then
 * the parent. What loads from the dictionary is listed in the map, and naming and saving work from
 * the maps, so Save writes what was loaded or named since the last Clear and leaves out dictionary
 * entries nothing asked for. SetResources and Attach belong before the first lookup, because a
 * listed name is not read again.
 */
#include "resources/PageRepository.h"

#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/Repository.h"

namespace Core {

namespace {

// The context is null because this runs in the constructor, before a shared pointer owns the page
// repository, so shared_from_this could not supply one yet.
std::shared_ptr<Resource> DeviceSpace(Repository& repository, const char* name)
{
    PDFObjectName object(name);
    return repository.GetResource(&object, ResourceKind::ColorSpace, nullptr);
}

} // namespace

PageRepository::PageRepository(Repository& repository)
    : repository_(repository),
      deviceGray_(DeviceSpace(repository, "DeviceGray")),
      deviceRgb_(DeviceSpace(repository, "DeviceRGB")),
      deviceCmyk_(DeviceSpace(repository, "DeviceCMYK")),
      pattern_(DeviceSpace(repository, "Pattern"))
{
}

PageRepository::~PageRepository()
{
    Clear();
}

void PageRepository::SetResources(std::shared_ptr<PDFObjectDictionary> resources)
{
    resources_ = std::move(resources);
}

void PageRepository::Attach(bool propagate, std::shared_ptr<PageRepository> parent)
{
    propagate_ = propagate;
    parent_ = std::move(parent);
}

std::shared_ptr<Resource> PageRepository::BuiltInColorSpace(const std::string& name) const
{
    if (name == "DeviceGray")
        return deviceGray_;
    if (name == "DeviceRGB")
        return deviceRgb_;
    if (name == "DeviceCMYK")
        return deviceCmyk_;
    if (name == "Pattern")
        return pattern_;
    return nullptr;
}

std::shared_ptr<Resource> PageRepository::GetResource(const std::string& name, ResourceKind kind)
{
    // A built-in family name wins over an entry of the same name in the Resources dictionary.
    if (kind == ResourceKind::ColorSpace) {
        if (std::shared_ptr<Resource> builtIn = BuiltInColorSpace(name))
            return builtIn;
    }
    ResourceMap& map = Map(kind);
    // A listed resource that is still loading ends the search with an empty result; the parent is
    // not asked, since its entry of that name may be another resource.
    if (auto it = map.find(name); it != map.end())
        return IsBeingLoaded(*it->second) ? nullptr : it->second;
    if (std::shared_ptr<Resource> loaded = LoadResource(name, kind))
        return loaded;
    // Also reached when the dictionary has the name but its resource could not be made.
    return parent_ ? parent_->GetResource(name, kind) : nullptr;
}

bool PageRepository::IsBeingLoaded(const Resource& resource) const
{
    const PDFObjectReference* reference = resource.GetReference();
    return reference && repository_.IsLoading(reference->GetNumber());
}

std::shared_ptr<Resource> PageRepository::LoadResource(const std::string& name, ResourceKind kind)
{
    if (!resources_)
        return nullptr;
    PDFObjectDictionary* category = GetDictionaryObject(resources_->Get(ResourceKindKey(kind)), &repository_.GetFile());
    PDFObject* entry = category ? category->Get(name) : nullptr;
    if (!entry)
        return nullptr;
    // Loads nest, so the flag is put back rather than cleared: an outer load sets it to true, an
    // inner success restores that true, and only the outer success restores the original false. An
    // exception skips the restore and leaves the name counted as unloaded.
    const bool unloadedBefore = unloadedNames_;
    const std::shared_ptr<PageRepository> context = shared_from_this();
    std::shared_ptr<Resource> resource;
    // Until the resource is made, the name counts as one that did not load.
    unloadedNames_ = true;
    resource = repository_.GetResource(entry, kind, context);
    if (resource) {
        Map(kind)[name] = resource;
        unloadedNames_ = unloadedBefore;
    } else {
        // Kept apart from the flag above, which an enclosing load resets when it succeeds; this
        // one lasts until Clear.
        failedNames_ = true;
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
    for (const PageRepository* repository = this; repository; repository = repository->parent_.get()) {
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
    if (parent_) {
        name = parent_->FindResourceName(resource);
        if (!name.empty()) {
            map[name] = resource;
            return name;
        }
    }
    const std::string prefix = ResourceKindPrefix(resource->GetKind());
    // Counting from the map's size usually skips the names in use: with F1, F2 and F3 listed, F3
    // is tried first, found taken, and F4 is chosen.
    for (size_t number = map.size();; ++number) {
        name = prefix + std::to_string(number);
        if (!HasResourceName(resource->GetKind(), name))
            break;
    }
    map[name] = resource;
    // The parent lists the resource under a name it finds itself, which may differ from this one,
    // and passes it on if it propagates too.
    if (parent_ && propagate_)
        parent_->GetResourceName(resource);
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
        category->Adopt(name, resource->Save(repository_));
    return category;
}

// The dictionary, the parent and the built-in spaces stay, so a name asked for later is loaded
// afresh.
void PageRepository::Clear()
{
    for (ResourceMap& map : maps_)
        map.clear();
    unloadedNames_ = false;
    failedNames_ = false;
}

} // namespace Core
