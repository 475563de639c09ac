#include "graphics/Clip_Object.h"

#include "cos/OutputBuffer.h"

namespace Core {

CClip_Object::CClip_Object(Kind kind, std::shared_ptr<PageElement> element)
    : m_kind(kind), m_element(std::move(element))
{
}

CClip_Object::~CClip_Object() = default;

CClipping::~CClipping()
{
    for (const auto& object : m_objects)
        --object->useCount;
}

void CClipping::Add(std::shared_ptr<CClip_Object> object)
{
    ++object->useCount;
    m_objects.push_back(std::move(object));
}

void CClipping::Insert(size_t index, std::shared_ptr<CClip_Object> object)
{
    ++object->useCount;
    m_objects.insert(m_objects.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

void CClipping::Remove(size_t index)
{
    --m_objects[index]->useCount;
    m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
}

std::shared_ptr<CClipping> CClipping::Clone() const
{
    auto copy = std::make_shared<CClipping>();
    for (const auto& object : m_objects)
        copy->Add(object);
    return copy;
}

void CClipping::Save(OutputBuffer& out, PDFFile* file, const std::shared_ptr<PageRepository>& repository) const
{
    for (const auto& object : m_objects)
        object->Save(out, file, repository);
}

std::shared_ptr<CClipping> AddClip(const std::shared_ptr<CClipping>& list, std::shared_ptr<CClip_Object> object)
{
    auto copy = list ? list->Clone() : std::make_shared<CClipping>();
    copy->Add(std::move(object));
    return copy;
}

} // namespace Core
