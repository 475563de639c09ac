#include "pages/Page.h"

#include "document/Document.h"
#include "pages/Page_Loader.h"

namespace Core {

Page::Page(PDFPage* pageObject, Document* document) : m_pageObject(pageObject), m_document(document) {}

Page::~Page() = default;

void Page::EnsureLoaded()
{
    if (m_state.load() == Queued && m_document)
        m_document->GetPageLoader().Cancel(shared_from_this());
    std::lock_guard<std::recursive_mutex> lock(m_loadMutex);
    LoadContent();
}

void Page::LoadContent()
{
    if (m_state.load() == Loaded)
        return;
    m_state.store(Loading);
    DoLoadContent();
    m_state.store(Loaded);
    FireLoaded();
}

void Page::Unload()
{
    if (m_modified.load())
        return;
    if (m_state.load() == Queued && m_document)
        m_document->GetPageLoader().Cancel(shared_from_this());
    if (m_state.load() == Loading)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_loadMutex);
    if (m_state.load() != Loaded)
        return;
    DoUnloadContent();
    m_state.store(NotLoaded);
}

void Page::RequestBackgroundLoad()
{
    if (m_document)
        m_document->GetPageLoader().Request(shared_from_this());
}

void Page::ConnectLoaded(std::function<void()> slot)
{
    std::lock_guard<std::mutex> lock(m_slotsMutex);
    m_loadedSlots.push_back(std::move(slot));
}

void Page::FireLoaded()
{
    std::vector<std::function<void()>> slots;
    {
        std::lock_guard<std::mutex> lock(m_slotsMutex);
        slots = m_loadedSlots;
    }
    for (const auto& slot : slots)
        slot();
}

} // namespace Core
