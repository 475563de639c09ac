// Core::PageRepository: the in-memory Resources dictionary of a page, a form
// XObject, a tiling pattern, a Type 3 font or the interactive form's default
// resources. It maps the names content uses to shared resources, loads a
// named resource on first use through the document's Core::Repository
// (which shares one resource per indirect object), makes a fresh name for a
// resource that new content uses, and builds a new Resources dictionary on
// save. A repository may fall back on a parent (a form without Resources
// uses the dictionary of the content that draws it).
//
// Always owned by a shared pointer: it hands itself to the resources it
// loads as their loading context. No lock of its own: it is used under the
// locks of the page or document that owns it.
//
//   auto resources = std::make_shared<Core::PageRepository>(repository);
//   resources->SetResources(copyOfResourcesDictionary);
//   auto font = resources->GetResource("F1", Core::ResourceKind::Font);
#pragma once

#include "resources/Resource.h"

#include <array>
#include <map>
#include <memory>
#include <string>

namespace Core {

class PDFObjectDictionary;

class PageRepository : public std::enable_shared_from_this<PageRepository> {
public:
    using ResourceMap = std::map<std::string, std::shared_ptr<Resource>>;

    // Empty maps, no parent, no Resources dictionary; holds the four
    // built-in colour spaces (DeviceGray, DeviceRGB, DeviceCMYK, Pattern).
    explicit PageRepository(Repository& repository);
    ~PageRepository();
    PageRepository(const PageRepository&) = delete;
    PageRepository& operator=(const PageRepository&) = delete;

    // The dictionary named resources are read from: a copy nothing else
    // changes.
    void SetResources(std::shared_ptr<PDFObjectDictionary> resources);
    const std::shared_ptr<PDFObjectDictionary>& GetResources() const { return resources_; }
    void Attach(bool propagate, std::shared_ptr<PageRepository> parent);

    // The resource content names: a built-in colour space, this map, the
    // Resources dictionary, then the parent. Empty when none has it, or when
    // it is a resource whose object is being loaded on this thread (content
    // of a form that draws itself); errors of creating or loading the
    // resource pass.
    std::shared_ptr<Resource> GetResource(const std::string& name, ResourceKind kind);
    // The name content uses for the resource, listing it under a new name
    // ("F3" ...) when neither this repository nor its parent has it.
    std::string GetResourceName(const std::shared_ptr<Resource>& resource);
    // The first name this repository lists the very resource under (the
    // family name of a built-in colour space); empty when none.
    std::string FindResourceName(const std::shared_ptr<Resource>& resource) const;
    // The name is listed here or by an ancestor.
    bool HasResourceName(ResourceKind kind, const std::string& name) const;

    // A new Resources dictionary of every listed resource, or null when
    // there is none.
    std::unique_ptr<PDFObjectDictionary> Save();
    // Forgets every listed resource (the content was unloaded).
    void Clear();
    // A name the Resources dictionary lists was asked for and its resource
    // could not be made or loaded (since the last Clear): content that used
    // it was not read whole.
    bool HasUnloadedNames() const { return unloadedNames_ || failedNames_; }
    // Only the names that failed, not the one being loaded now.
    bool HasFailedNames() const { return failedNames_; }

    const ResourceMap& GetMap(ResourceKind kind) const { return maps_[static_cast<size_t>(kind)]; }
    Repository& GetRepository() const { return repository_; }

private:
    std::shared_ptr<Resource> LoadResource(const std::string& name, ResourceKind kind);
    bool IsBeingLoaded(const Resource& resource) const;
    std::unique_ptr<PDFObjectDictionary> SaveCategory(ResourceKind kind);
    ResourceMap& Map(ResourceKind kind) { return maps_[static_cast<size_t>(kind)]; }
    // The built-in colour space of that family name, or empty.
    std::shared_ptr<Resource> BuiltInColorSpace(const std::string& name) const;

    Repository& repository_;
    std::shared_ptr<PageRepository> parent_;
    bool propagate_ = false;
    std::array<ResourceMap, kResourceKindCount> maps_;
    std::shared_ptr<PDFObjectDictionary> resources_;
    bool unloadedNames_ = false;
    // A name failed to load while another resource was being made (a form
    // that takes this dictionary's names): that resource's success does not
    // clear it.
    bool failedNames_ = false;
    std::shared_ptr<Resource> deviceGray_;
    std::shared_ptr<Resource> deviceRgb_;
    std::shared_ptr<Resource> deviceCmyk_;
    std::shared_ptr<Resource> pattern_;
};

} // namespace Core
