#include "pages/Page.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "content/PageElementSequence.h"
#include "content/RasterImage.h"
#include "cos/PDFObjectWrapper.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "graphics/WrittenState.h"
#include "pages/PDFPage.h"
#include "pages/PageLoader.h"

#include <algorithm>

namespace Core {

void PageSignal::Connect(std::function<void()> slot)
{
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back(std::move(slot));
}

void PageSignal::Fire()
{
    std::vector<std::function<void()>> slots;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots = slots_;
    }
    for (const auto& slot : slots)
        slot();
}

Page::Page(PDFPage* pageObject, PageLoader* loader, const std::shared_ptr<Repository>& repository,
    PredefinedAppStreamsMan* predefinedAppearances, std::shared_ptr<CPDF_Root> catalog)
    : pageObject_(pageObject), loader_(loader), annotations_(predefinedAppearances)
{
    annotations_.SetCatalog(std::move(catalog));
    if (repository)
        resources_ = std::make_shared<PageRepository>(*repository);
}

Page::~Page() = default;

void Page::EnsureLoaded()
{
    // A loaded page needs no lock: its state turns Loaded only once the
    // content and text blocks are in place. Readers ask for every character.
    if (state_.load() == PageLoadState::Loaded)
        return;
    if (state_.load() == PageLoadState::Queued && loader_)
        loader_->Cancel(shared_from_this());
    std::lock_guard<std::recursive_mutex> lock(loadMutex_);
    Load();
}

void Page::Load()
{
    if (state_.load() == PageLoadState::Loaded)
        return;
    state_.store(PageLoadState::Loading);
    DoLoadContent();
    state_.store(PageLoadState::Loaded);
    loadedSignal_.Fire();
}

void Page::DoLoadContent()
{
    bool cmapMissing = false;
    {
        std::unique_lock<std::shared_mutex> lock(contentLock_);
        try {
            cmapMissing = ReadContent();
        } catch (const CCore_Exception& e) {
            contentIncomplete_.store(true);
            cmapMissing = e.GetCode() == ECE_CMapMissing;
            RecordSkippedError({.sink = pageObject_ ? pageObject_->GetFile() : nullptr,
                                   .what = "a page's content cannot be read",
                                   .outcome = "the page shows what was read before"},
                e);
        } catch (const std::runtime_error& error) {
            contentIncomplete_.store(true);
            RecordSkippedError({.sink = pageObject_ ? pageObject_->GetFile() : nullptr,
                                   .what = "a page's content cannot be read",
                                   .outcome = "the page shows what was read before"},
                error);
        }
        // Whatever failed, readers get a sequence: an empty one when nothing
        // could be read.
        if (!content_)
            content_ = std::make_shared<PageElementSequence>();
        if (contentIncomplete_.load())
            textBlocksBuilt_ = true;
    }
    if (cmapMissing)
        CMapMissing.Fire();
}

PDFObject* Page::PrepareContent()
{
    if (!pageObject_ || !resources_)
        return nullptr;
    IPDFFile* file = pageObject_->GetFile();
    if (const CPDF_Dictionary* holder = pageObject_->GetResources()) {
        if (PDFObjectDictionary* resources = holder->Get_Dictionary(file))
            resources_->SetResources(std::shared_ptr<PDFObjectDictionary>(resources->Clone()));
    }
    return pageObject_->GetContents();
}

void Page::StreamContent(const std::function<bool(const std::shared_ptr<PageElement>&)>& sink)
{
    std::lock_guard<std::recursive_mutex> lock(loadMutex_);
    if (state_.load() == PageLoadState::Loaded) {
        const SequenceReadLock read(shared_from_this());
        if (read.Get()) {
            for (const auto& child : read->GetChildren()) {
                if (child && !sink(child))
                    return;
            }
        }
        return;
    }
    // The load mutex keeps a load of this page (which would set the same
    // resources) from running meanwhile.
    bool cmapMissing = false;
    try {
        PDFObject* contents = nullptr;
        {
            std::unique_lock<std::shared_mutex> content(contentLock_);
            contents = PrepareContent();
        }
        if (contents)
            PageElementSequence::StreamFromContents(contents, resources_, sink, &cmapMissing);
    } catch (const CCore_Exception& e) {
        cmapMissing = e.GetCode() == ECE_CMapMissing;
        RecordSkippedError({.sink = pageObject_ ? pageObject_->GetFile() : nullptr,
                               .what = "a page's content cannot be read",
                               .outcome = "the page shows what was read before"},
            e);
    } catch (const std::runtime_error& error) {
        RecordSkippedError({.sink = pageObject_ ? pageObject_->GetFile() : nullptr,
                               .what = "a page's content cannot be read",
                               .outcome = "the page shows what was read before"},
            error);
    }
    if (cmapMissing)
        CMapMissing.Fire();
}

bool Page::ReadContent()
{
    contentIncomplete_.store(false);
    if (!pageObject_ || !resources_) {
        textBlocksBuilt_ = true;
        return false;
    }
    PDFObject* contents = PrepareContent();
    if (!contents) {
        content_ = std::make_shared<PageElementSequence>();
        textBlocksBuilt_ = true;
        return false;
    }
    bool cmapMissing = false;
    bool incomplete = false;
    content_ = PageElementSequence::LoadFromContents(contents, resources_, &cmapMissing, &incomplete);
    // A stream left out, or content past the nesting limit, would be lost
    // if what was read were written back.
    if (incomplete)
        contentIncomplete_.store(true);
    if (cmapMissing) {
        // The text that needs the CMap was not read as it is drawn: what was
        // built is shown, but never written back in place of the streams.
        contentIncomplete_.store(true);
        return true;
    }
    // The operators that use a resource which could not be loaded were left
    // out: writing the rest back would lose them.
    if (resources_->HasUnloadedNames())
        contentIncomplete_.store(true);
    BuildTextBlocks();
    return false;
}

void Page::BuildTextBlocks()
{
    if (content_ && resources_) {
        // The words of a page are those a reader sees: the text inside its
        // crop box (already cut to the media box), as other readers take it.
        const Math::Rectangle visible = pageObject_ ? pageObject_->GetCropBox() : Math::Rectangle();
        resources_->GetRepository().BuildTextBlocks(*content_, textBlocks_, pageObject_ ? &visible : nullptr);
    }
    textBlocksBuilt_ = true;
}

void Page::Unload()
{
    if (modified_.load())
        return;
    if (state_.load() == PageLoadState::Queued && loader_)
        loader_->Cancel(shared_from_this());
    if (state_.load() == PageLoadState::Loading)
        return;
    std::lock_guard<std::recursive_mutex> lock(loadMutex_);
    UnloadLocked();
}

void Page::UnloadIfIdle()
{
    if (modified_.load() || state_.load() != PageLoadState::Loaded)
        return;
    std::unique_lock<std::recursive_mutex> lock(loadMutex_, std::try_to_lock);
    if (lock.owns_lock())
        UnloadLocked();
}

void Page::UnloadLocked()
{
    if (state_.load() != PageLoadState::Loaded)
        return;
    DoUnloadContent();
    state_.store(PageLoadState::NotLoaded);
}

void Page::DiscardContent()
{
    if (state_.load() == PageLoadState::Queued && loader_)
        loader_->Cancel(shared_from_this());
    std::lock_guard<std::recursive_mutex> lock(loadMutex_);
    DoUnloadContent();
    state_.store(PageLoadState::NotLoaded);
    modified_.store(false);
}

void Page::DoUnloadContent()
{
    {
        // Annotations with unsaved changes stay: reading them again from the
        // file would lose the changes.
        std::lock_guard<std::mutex> annotations(annotationsMutex_);
        if (!annotations_.HasUnsavedChanges())
            annotations_.Clear();
    }
    std::unique_lock<std::shared_mutex> lock(contentLock_);
    DropContent();
}

void Page::DropContent()
{
    textBlocksBuilt_ = false;
    textBlocks_.clear();
    content_.reset();
    contentIncomplete_.store(false);
    if (resources_)
        resources_->Clear();
}

bool Page::IsContentHeldElsewhere() const
{
    if (content_) {
        if (content_.use_count() > 1)
            return true;
        for (const auto& element : content_->GetChildren()) {
            if (element.use_count() > 1)
                return true;
        }
    }
    return std::any_of(textBlocks_.begin(), textBlocks_.end(),
        [](const std::shared_ptr<TextBlock>& block) { return block.use_count() > 1; });
}

bool Page::ReleaseUnheldContent()
{
    // A page only streamed (drawn as read, never loaded) holds no elements,
    // but the resources its reading named stay in the page's repository:
    // the images and fonts it drew, with their encoded and decoded bytes.
    // They go as a loaded page's do. A page queued for loading or being
    // loaded stays.
    const auto releasable = [this] {
        const PageLoadState state = state_.load();
        return !modified_.load() && (state == PageLoadState::Loaded || state == PageLoadState::NotLoaded);
    };
    if (!releasable())
        return false;
    // Neither lock is waited for: a page being loaded or read is in use and
    // stays. (The page list calls this under its own lock, which a load
    // takes while holding the load mutex, to report the page loaded.)
    std::unique_lock<std::recursive_mutex> load(loadMutex_, std::try_to_lock);
    if (!load.owns_lock() || !releasable())
        return false;
    {
        std::unique_lock<std::shared_mutex> lock(contentLock_, std::try_to_lock);
        if (!lock.owns_lock() || IsContentHeldElsewhere())
            return false;
        DropContent();
    }
    state_.store(PageLoadState::NotLoaded);
    return true;
}

void Page::RequestBackgroundLoad()
{
    if (loader_)
        loader_->Request(shared_from_this());
}

namespace {

void ForgetLockHolder(std::vector<std::thread::id>& holders)
{
    const auto it = std::find(holders.begin(), holders.end(), std::this_thread::get_id());
    if (it != holders.end())
        holders.erase(it);
}

} // namespace

std::shared_ptr<PageElementSequence> Page::AcquireReadContent()
{
    contentLock_.lock_shared();
    std::lock_guard<std::mutex> holders(lockHoldersMutex_);
    lockHolders_.push_back(std::this_thread::get_id());
    return content_;
}

void Page::ReleaseReadContent()
{
    {
        std::lock_guard<std::mutex> holders(lockHoldersMutex_);
        ForgetLockHolder(lockHolders_);
    }
    contentLock_.unlock_shared();
}

std::shared_ptr<PageElementSequence> Page::AcquireWriteContent()
{
    contentLock_.lock();
    std::lock_guard<std::mutex> holders(lockHoldersMutex_);
    lockHolders_.push_back(std::this_thread::get_id());
    return contentIncomplete_.load() ? nullptr : content_;
}

void Page::ReleaseWriteContent()
{
    {
        std::lock_guard<std::mutex> holders(lockHoldersMutex_);
        ForgetLockHolder(lockHolders_);
    }
    contentLock_.unlock();
}

bool Page::IsContentLockHeldByThisThread() const
{
    std::lock_guard<std::mutex> holders(lockHoldersMutex_);
    return std::find(lockHolders_.begin(), lockHolders_.end(), std::this_thread::get_id()) != lockHolders_.end();
}

void Page::InsertTextBlock(size_t index, std::shared_ptr<TextBlock> block)
{
    const size_t at = index < textBlocks_.size() ? index : textBlocks_.size();
    textBlocks_.insert(textBlocks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(block));
}

void Page::RemoveTextBlock(size_t index)
{
    EraseTextBlock(index);
}

std::shared_ptr<TextBlock> Page::EraseTextBlock(size_t index)
{
    if (index >= textBlocks_.size())
        return nullptr;
    std::shared_ptr<TextBlock> block = textBlocks_[index];
    textBlocks_.erase(textBlocks_.begin() + static_cast<std::ptrdiff_t>(index));
    return block;
}

void Page::RebuildTextBlocks()
{
    if (IsContentLockHeldByThisThread())
        throw CContent_Stream_Exception(ECE_ContentLockHeld, "the page's content is held on this thread");
    std::unique_lock<std::shared_mutex> lock(contentLock_);
    textBlocks_.clear();
    BuildTextBlocks();
}

AnnotationsManager& Page::GetAnnotations()
{
    std::lock_guard<std::mutex> annotations(annotationsMutex_);
    if (annotations_.IsLoaded())
        return annotations_;
    CPDF_Array* holder = pageObject_ ? pageObject_->GetAnnots() : nullptr;
    if (!holder || !resources_) {
        annotations_.SetLoaded(true);
        return annotations_;
    }
    Repository& repository = resources_->GetRepository();
    IPDFFile* file = pageObject_->GetFile();
    PDFObjectArray* array = nullptr;
    // An /Annots that names no array gives a page without annotations; the
    // entry itself stays as it is unless annotations are added.
    ReadLeniently<CCore_Exception>({.sink = file,
                                       .what = "a page's /Annots is not an array",
                                       .outcome = "the page shows no annotations"},
        [&] { array = holder->Get_Array(file); });
    if (!array) {
        annotations_.SetLoaded(true);
        return annotations_;
    }
    std::unique_ptr<PDFObjectReference> reference = CloneOf(holder->GetReference());
    if (widgetFactory_ && *widgetFactory_)
        annotations_.SetWidgetFactory(*widgetFactory_);
    annotations_.Load(array, reference.get(), &repository);
    return annotations_;
}

void Page::SaveAnnotations()
{
    std::lock_guard<std::mutex> annotations(annotationsMutex_);
    if (!pageObject_ || !resources_ || !annotations_.IsLoaded())
        return;
    std::unique_ptr<PDFObjectReference> annots = annotations_.Save(&resources_->GetRepository());
    if (!annots)
        return;
    const PDFObjectReference* current = pageObject_->GetAnnots() ? pageObject_->GetAnnots()->GetReference() : nullptr;
    if (current && current->GetNumber() == annots->GetNumber() && current->GetGeneration() == annots->GetGeneration())
        return;
    // The page object names the new array; the page tree writes it.
    pageObject_->SetAnnots(std::make_unique<CPDF_Array>(annots.get(), ECE_BadPage, "Page object format error: Annots"));
    pageObject_->SetModified();
}

void Page::SaveContent(bool optimizedSave)
{
    if (!modified_.load() && !optimizedSave)
        return;
    if (!pageObject_ || !resources_)
        return;
    // Exclusive: a text object sets its children's clips while it writes
    // them, so no reader may walk the elements meanwhile.
    std::unique_lock<std::shared_mutex> lock(contentLock_);
    if (!content_ || contentIncomplete_.load()) {
        // What was read is not the whole content: the streams in the file
        // stay the page's content.
        modified_.store(false);
        return;
    }
    PDFFile& file = resources_->GetRepository().GetFile();
    // Writing names each resource the elements use again, so the new
    // /Resources lists exactly those.
    resources_->Clear();
    CMemory_Output_Buffer out(1024);
    WrittenStateStack stack;
    content_->Save(out, resources_, stack, &file);
    CloseOpenStates(out, stack);
    std::shared_ptr<PDFObjectStream> stream(out.MakeFlateStream());
    if (!stream)
        CORE_THROW(CContent_Stream_Exception, ECE_WriteFailed, "Cannot compress the page content");
    std::shared_ptr<PDFObjectReference> reference = file.AddObject(stream);
    pageObject_->SetContents(std::unique_ptr<PDFObject>(reference->Clone()));
    pageObject_->SetModified();
    StoreResources();
    modified_.store(false);
}

namespace {

// Gives every image the content draws the resolution it is drawn at (the
// last use wins), as writing the content would.
void UpdateImageResolutions(PageElementSequence& content)
{
    std::vector<PageElementSequence*> pending{&content};
    while (!pending.empty()) {
        PageElementSequence* sequence = pending.back();
        pending.pop_back();
        for (const auto& child : sequence->GetChildren()) {
            if (auto* image = dynamic_cast<RasterImage*>(child.get()))
                image->UpdateImageResolution();
            else if (auto* nested = dynamic_cast<PageElementSequence*>(child.get()))
                pending.push_back(nested);
        }
    }
}

} // namespace

void Page::SaveResources()
{
    if (!pageObject_ || !resources_ || state_.load() != PageLoadState::Loaded)
        return;
    std::unique_lock<std::shared_mutex> lock(contentLock_);
    // Resources that did not load are missing from the tables, while the
    // content written before still names them.
    if (contentIncomplete_.load())
        return;
    // The optimised save downsamples images by the resolution they are
    // drawn at; content that is not written has not worked it out.
    if (content_)
        UpdateImageResolutions(*content_);
    StoreResources();
    pageObject_->Update();
}

void Page::StoreResources()
{
    std::unique_ptr<PDFObjectDictionary> resources = resources_->Save();
    if (resources) {
        pageObject_->SetResources(std::make_unique<CPDF_Dictionary>(resources.get(), ECE_BadPageResources, ""));
        resources_->SetResources(std::shared_ptr<PDFObjectDictionary>(resources.release()));
    } else {
        pageObject_->SetResources(nullptr);
    }
    pageObject_->SetModified();
}

} // namespace Core
