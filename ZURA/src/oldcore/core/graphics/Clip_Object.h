// Clipping: the clip objects a path ("W" or "W*" then "n") or a clipping
// text object (render modes 4 to 7) leaves in force, and Core::CClipping,
// the list of them that graphics states share. A list is never changed
// while shared: the adder makes a new list that extends it. The clip objects of a path and of
// a text object (content/Clip_Objects.h) belong to the content, whose
// elements they hold.
#pragma once

#include "base/Rectangle.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Core {

class OutputBuffer;
class PageElement;
class PageRepository;
class PDFFile;

class CClip_Object {
public:
    enum Kind : int32_t { Path = 0, Text = 1 };

    virtual ~CClip_Object();
    CClip_Object(const CClip_Object&) = delete;
    CClip_Object& operator=(const CClip_Object&) = delete;

    // The box of the element the clip is made of; empty without one.
    virtual Math::Rectangle GetBBox() const = 0;
    virtual void Save(OutputBuffer& out, PDFFile* file, const std::shared_ptr<PageRepository>& repository) const = 0;

    Kind GetKind() const { return kind_; }
    const std::shared_ptr<PageElement>& GetElement() const { return element_; }

    // The number of clip lists holding the object (lists that extend one
    // another hold their shared objects once).
    int32_t useCount = 0;

protected:
    CClip_Object(Kind kind, std::shared_ptr<PageElement> element);

private:
    Kind kind_;
    std::shared_ptr<PageElement> element_;
};

class CClipping {
public:
    CClipping() = default;
    ~CClipping();
    CClipping(const CClipping&) = delete;
    CClipping& operator=(const CClipping&) = delete;

    void Add(std::shared_ptr<CClip_Object> object);
    // Before the index (the caller keeps it at most the count); Remove
    // takes an index below the count.
    void Insert(size_t index, std::shared_ptr<CClip_Object> object);
    void Remove(size_t index);
    // A new list holding the same objects.
    std::shared_ptr<CClipping> Clone() const;
    void Save(OutputBuffer& out, PDFFile* file, const std::shared_ptr<PageRepository>& repository) const;

    bool IsEmpty() const { return !last_; }
    size_t GetCount() const;
    // The objects in order, gathered once for each state of the list.
    const std::vector<std::shared_ptr<CClip_Object>>& GetObjects() const;

private:
    friend std::shared_ptr<CClipping> AddClip(const std::shared_ptr<CClipping>& list,
        std::shared_ptr<CClip_Object> object);

    // A list is a chain of links, the last object first; lists made by
    // Extend share the links of the list they extend. A link never changes,
    // so a change to one list (Insert, Remove) rebuilds its own chain.
    struct Link;
    void Rebuild(std::vector<std::shared_ptr<CClip_Object>> objects);

    std::shared_ptr<const Link> last_;
    mutable std::mutex gatherLock_;
    mutable std::shared_ptr<const Link> gatheredFrom_;
    mutable std::vector<std::shared_ptr<CClip_Object>> gathered_;
};

// The clip list with one more object: a new list (list stays as it is, for
// the states sharing it) that shares the objects of list, so that a content
// of many clips costs one link per clip, not a copy of the list per clip.
std::shared_ptr<CClipping> AddClip(const std::shared_ptr<CClipping>& list, std::shared_ptr<CClip_Object> object);

} // namespace Core
