// Core::Resource: what page content names through a Resources dictionary
// (graphics-state parameters, colour spaces, patterns, shadings, XObjects,
// fonts, property lists), loaded once from its PDF object and able to write
// itself back. Resources are owned through shared pointers and shared by
// every dictionary and element that uses them.
//
// Load, Save and Unload are implemented here for all kinds; DoLoad, DoSave
// and DoUnload by each concrete class.
#pragma once

#include "cos/PDFObject.h"

#include <cstdint>
#include <memory>

namespace Core {

class PageRepository;
class Repository;

// The kinds in the order of a Resources dictionary's categories; the number
// indexes the maps of a PageRepository.
enum class ResourceKind : int32_t {
    ExtGState = 0,
    ColorSpace = 1,
    Pattern = 2,
    Shading = 3,
    XObject = 4,
    Font = 5,
    Properties = 6,
};
constexpr int32_t kResourceKindCount = 7;

// The Resources key of a kind ("ExtGState" ...) and the prefix of the names
// made for it ("Gs", "Cs", "P", "Sh", "X", "F", "OC"); null outside 0-6.
const char* ResourceKindKey(ResourceKind kind);
const char* ResourceKindPrefix(ResourceKind kind);

class Resource {
public:
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Once per loaded state. A reference is remembered and resolved through
    // the repository's file before DoLoad; an exception from DoLoad leaves
    // the resource not loaded. A resource with a reference is not loaded
    // while its object is already being loaded on this thread.
    void Load(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context);
    // The object that stands for the resource in a Resources dictionary
    // (the caller owns it), or null; a reference returned is remembered.
    std::unique_ptr<PDFObject> Save(Repository& repository);
    // Lets go of what loading read, so that the next Load reads it again.
    // A resource made from a direct object is never unloaded.
    void Unload();

    bool IsLoaded() const { return loaded_; }
    ResourceKind GetKind() const { return kind_; }
    // The reference the resource came from or was last saved to; null for a
    // direct object not saved yet.
    const PDFObjectReference* GetReference() const { return reference_.get(); }
    void SetReference(const PDFObjectReference& reference);
    // Forgets the object the resource came from: the next save writes a new
    // one.
    void ForgetReference() { reference_.reset(); }

protected:
    explicit Resource(ResourceKind kind) : kind_(kind) {}

    virtual void DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context) = 0;
    virtual std::unique_ptr<PDFObject> DoSave(Repository& repository) = 0;
    virtual void DoUnload() = 0;
    // Called once the repository that loaded the resource from its
    // resolved object has told it which reference that object was.
    virtual void OnReferenceSet() {}

    // A copy of the remembered reference, or null: what a resource that is
    // never written anew puts into a Resources dictionary.
    std::unique_ptr<PDFObject> CopyReference() const;

private:
    bool loaded_ = false;
    std::unique_ptr<PDFObjectReference> reference_;
    ResourceKind kind_;
};

} // namespace Core
