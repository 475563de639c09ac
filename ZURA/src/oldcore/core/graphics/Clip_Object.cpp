#include "graphics/Clip_Object.h"

#include "cos/OutputBuffer.h"

#include <algorithm>
#include <iterator>

namespace Core {

CClip_Object::CClip_Object(Kind kind, std::shared_ptr<PageElement> element)
    : m_kind(kind), m_element(std::move(element))
{
}

CClip_Object::~CClip_Object() = default;

struct CClipping::Link {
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
        while (rest && rest.use_count() == 1)
            rest = std::move(rest->previous);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    mutable std::shared_ptr<const Link> previous;
    std::shared_ptr<CClip_Object> object;
    size_t count;
};

CClipping::~CClipping() = default;

size_t CClipping::GetCount() const
{
    return m_last ? m_last->count : 0;
}

const std::vector<std::shared_ptr<CClip_Object>>& CClipping::GetObjects() const
{
    std::lock_guard<std::mutex> lock(m_gatherLock);
    if (m_gatheredFrom != m_last) {
        m_gathered.clear();
        m_gathered.reserve(GetCount());
        for (const Link* link = m_last.get(); link; link = link->previous.get())
            m_gathered.push_back(link->object);
        std::reverse(m_gathered.begin(), m_gathered.end());
        m_gatheredFrom = m_last;
    }
    return m_gathered;
}

void CClipping::Rebuild(std::vector<std::shared_ptr<CClip_Object>> objects)
{
    m_last.reset();
    for (auto& object : objects)
        m_last = std::make_shared<const Link>(std::move(m_last), std::move(object));
}

void CClipping::Add(std::shared_ptr<CClip_Object> object)
{
    m_last = std::make_shared<const Link>(std::move(m_last), std::move(object));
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
        extended->m_last = list->m_last;
    extended->Add(std::move(object));
    return extended;
}

} // namespace Core
