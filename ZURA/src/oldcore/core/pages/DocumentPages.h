// Core::DocumentPages: the document's page vector in document order. The
// document changes and reads it only under its page-list lock.
#pragma once

#include "pages/Page.h"

#include <memory>
#include <vector>

namespace Core {

class DocumentPages {
public:
    // The page with its content loaded; empty when out of range.
    std::shared_ptr<Page> GetPage(int32_t index) const
    {
        std::shared_ptr<Page> page = GetPageWithoutLoad(index);
        if (page)
            page->EnsureLoaded();
        return page;
    }
    // The page, queued for background loading unless queued or loaded
    // already; empty when out of range.
    std::shared_ptr<Page> GetPageAndQueueLoad(int32_t index) const
    {
        std::shared_ptr<Page> page = GetPageWithoutLoad(index);
        if (page && page->GetLoadState() != PageLoadState::Queued && page->GetLoadState() != PageLoadState::Loaded)
            page->RequestBackgroundLoad();
        return page;
    }
    // The page in its current state; empty when out of range (the index is
    // compared unsigned, so negative indices are out of range too).
    std::shared_ptr<Page> GetPageWithoutLoad(int32_t index) const
    {
        if (static_cast<uint32_t>(index) >= pages_.size())
            return nullptr;
        return pages_[static_cast<uint32_t>(index)];
    }

    size_t size() const { return pages_.size(); }
    bool empty() const { return pages_.empty(); }
    void push_back(std::shared_ptr<Page> page) { pages_.push_back(std::move(page)); }
    void clear() { pages_.clear(); }
    std::vector<std::shared_ptr<Page>>& Get() { return pages_; }
    const std::vector<std::shared_ptr<Page>>& Get() const { return pages_; }

private:
    std::vector<std::shared_ptr<Page>> pages_;
};

} // namespace Core
