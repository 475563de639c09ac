/*
 * Drives one book from loading to page layouts, over a shared document view, a storage for
 * extracted files and a cache of child bounds. The calls build on each other: Load, then
 * SetStyleSheet, which marks the view as loaded, then Render, then the page calls. Before that
 * mark Render does nothing, the page count is 0 and layouts come back empty.
 */
#include "folioin/EBookManager.h"

#include "EBookLayoutWalker.h"
#include "charsetkit/Paths.h"
#include "ebook/Engine.h"

namespace EBook {

EBookManager::EBookManager(std::u16string path, int width, int height, std::u16string folder)
    : path_(std::move(path)),
      view_(std::make_shared<EBookDocViewWrapper>()),
      storage_(std::make_shared<EBookStorage>(std::move(folder))),
      spans_(std::make_unique<ChildSpanCache>()),
      width_(width),
      height_(height)
{
}

// Defined here because the unique_ptr needs the full ChildSpanCache type to delete it.
EBookManager::~EBookManager() = default;

void EBookManager::SetPageMargins(int left, int top, int right, int bottom)
{
    view_->View().SetPageMargins(left, top, right, bottom);
}

int EBookManager::Load()
{
    std::string path;
    charsetkit::Utf16ToPath(path_, &path);
    return view_->View().Load(path);
}

std::string EBookManager::LoadMessage() const
{
    return view_->View().LoadMessage();
}

void EBookManager::SetStyleSheet(const std::string& css)
{
    view_->View().SetStyleSheet(css);
    view_->loaded = true;
}

void EBookManager::Render(int width, int height)
{
    // The cached bounds belong to the old layout and would make the walk skip the wrong children.
    spans_->nodes.clear();
    if (view_->loaded)
        view_->View().Render(width, height);
}

int EBookManager::PageCount() const
{
    return view_->loaded ? view_->View().PageCount() : 0;
}

std::shared_ptr<EBookPageLayout> EBookManager::GetPageLayout(int page)
{
    auto layout = std::make_shared<EBookPageLayout>();
    if (!view_ || !view_->loaded)
        return layout;
    ebook::Document& view = view_->View();
    const ebook::Node* root = view.Root();
    if (!root || page < 0 || page >= view.PageCount())
        return layout;
    int left = 0, top = 0, right = 0, bottom = 0;
    view.GetPageMargins(left, top, right, bottom);
    const int start = view.PageStart(page);
    const int height = view.PageHeight(page);
    EBookLayoutWalker walker(*storage_, *layout, view, left, top, height, spans_.get());
    // Starting at -start puts the page's top at 0: with a page start of 1400, a paragraph at 1450
    // lands at 50, plus the top margin.
    walker.Walk(*root, 0, -start);
    return layout;
}

void EBookManager::CollectEmbeddedFonts()
{
    ebook::Document& view = view_->View();
    for (const std::string& reference : view.EmbeddedFonts())
        storage_->ExtractFont(view, reference);
}

std::u16string EBookManager::GetFontPath(size_t index) const
{
    return index < storage_->Fonts().size() ? storage_->Fonts()[index] : std::u16string();
}

} // namespace EBook
