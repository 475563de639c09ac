/*
 * Keeps clip lists as backward chains of links, newest object first, so extending a list costs one
 * link and leaves the shorter list untouched. AddClip starts a new list at the old list's last
 * link and appends to it, while Insert, Remove and Clone go through Rebuild, which makes fresh
 * links. GetObjects walks the chain and caches the result, reversed into the order of adding, for
 * the other methods to read.
 */
#include "graphics/Clip_Object.h"

#include "cos/OutputBuffer.h"

#include <algorithm>
#include <iterator>

namespace Core {

CClip_Object::CClip_Object(Kind kind, std::shared_ptr<PageElement> element) : kind_(kind), element_(std::move(element))
{
}

CClip_Object::~CClip_Object() = default;

struct CClipping::Link {
    // count reads the member previous, because the parameter has been moved from by then, so
    // previous must stay declared before count. The object must not be null.
    Link(std::shared_ptr<const Link> previousLink, std::shared_ptr<CClip_Object> linkObject)
        : previous(std::move(previousLink)), object(std::move(linkObject)), count(previous ? previous->count + 1 : 1)
    {
        ++object->useCount;
    }
    ~Link()
    {
        --object->useCount;
        // Released one after another: a chain of a million clips would
        // otherwise be released by as many nested destructor calls.
        std::shared_ptr<const Link> rest = std::move(previous);
        // Each link freed here has had its previous moved out, so its own destructor finds nothing
        // to follow. A link that another list still holds ends the walk.
        while (rest && rest.use_count() == 1)
            rest = std::move(rest->previous);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Mutable so that the destructor's loop can move it out of a const Link.
    mutable std::shared_ptr<const Link> previous;
    std::shared_ptr<CClip_Object> object;
    size_t count;
};

CClipping::~CClipping() = default;

size_t CClipping::GetCount() const
{
    return last_ ? last_->count : 0;
}

const std::vector<std::shared_ptr<CClip_Object>>& CClipping::GetObjects() const
{
    std::lock_guard<std::mutex> lock(gatherLock_);
    // gatheredFrom_ owns the link it compares, so a newer link cannot take a freed one's address
    // and make a stale cache look current.
    if (gatheredFrom_ != last_) {
        gathered_.clear();
        gathered_.reserve(GetCount());
        for (const Link* link = last_.get(); link; link = link->previous.get())
            gathered_.push_back(link->object);
        std::reverse(gathered_.begin(), gathered_.end());
        gatheredFrom_ = last_;
    }
    return gathered_;
}

void CClipping::Rebuild(std::vector<std::shared_ptr<CClip_Object>> objects)
{
    last_.reset();
    for (auto& object : objects)
        last_ = std::make_shared<const Link>(std::move(last_), std::move(object));
}

void CClipping::Add(std::shared_ptr<CClip_Object> object)
{
    last_ = std::make_shared<const Link>(std::move(last_), std::move(object));
}

void CClipping::Insert(size_t index, std::shared_ptr<CClip_Object> object)
{
    std::vector<std::shared_ptr<CClip_Object>> objects = GetObjects();
    objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
    Rebuild(std::move(objects));
}

void CClipping::Remove(size_t index)
{
    std::vector<std::shared_ptr<CClip_Object>> objects = GetObjects();
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
    Rebuild(std::move(objects));
}

std::shared_ptr<CClipping> CClipping::Clone() const
{
    auto copy = std::make_shared<CClipping>();
    copy->Rebuild(GetObjects());
    return copy;
}

void CClipping::Save(OutputBuffer& out, PDFFile* file, const std::shared_ptr<PageRepository>& repository) const
{
    for (const auto& object : GetObjects())
        object->Save(out, file, repository);
}

std::shared_ptr<CClipping> AddClip(const std::shared_ptr<CClipping>& list, std::shared_ptr<CClip_Object> object)
{
    auto extended = std::make_shared<CClipping>();
    if (list)
        extended->last_ = list->last_;
    extended->Add(std::move(object));
    return extended;
}

} // namespace Core
