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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_slots.push_back(std::move(slot));
}

void PageSignal::Fire()
{
    std::vector<std::function<void()>> slots;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        slots = m_slots;
    }
    for (const auto& slot : slots)
        slot();
}

Page::Page(PDFPage* pageObject, PageLoader* loader, const std::shared_ptr<Repository>& repository,
    PredefinedAppStreamsMan* predefinedAppearances, std::shared_ptr<CPDF_Root> catalog)
    : m_pageObject(pageObject), m_loader(loader), m_annotations(predefinedAppearances)
{
    m_annotations.SetCatalog(std::move(catalog));
    if (repository)
        m_resources = std::make_shared<PageRepository>(*repository);
}

Page::~Page() = default;

void Page::EnsureLoaded()
{
    // A loaded page needs no lock: its state turns Loaded only once the
    // content and text blocks are in place. Readers ask for every character.
    if (m_state.load() == PageLoadState::Loaded)
        return;
    if (m_state.load() == PageLoadState::Queued && m_loader)
        m_loader->Cancel(shared_from_this());
    std::lock_guard<std::recursive_mutex> lock(m_loadMutex);
    Load();
}

void Page::Load()
{
    if (m_state.load() == PageLoadState::Loaded)
        return;
    m_state.store(PageLoadState::Loading);
    DoLoadContent();
    m_state.store(PageLoadState::Loaded);
    m_loadedSignal.Fire();
}

void Page::DoLoadContent()
{
    bool cmapMissing = false;
    {
        std::unique_lock<std::shared_mutex> lock(m_contentLock);
        try {
            cmapMissing = ReadContent();
        } catch (const CCore_Exception& e) {
            m_contentIncomplete.store(true);
            cmapMissing = e.GetCode() == ECE_CMapMissing;
            RecordSkippedError({.sink = m_pageObject ? m_pageObject->GetFile() : nullptr,
                                   .what = "a page's content cannot be read",
                                   .outcome = "the page shows what was read before"},
                e);
        } catch (const std::runtime_error& error) {
            m_contentIncomplete.store(true);
            RecordSkippedError({.sink = m_pageObject ? m_pageObject->GetFile() : nullptr,
                                   .what = "a page's content cannot be read",
                                   .outcome = "the page shows what was read before"},
                error);
        }
        // Whatever failed, readers get a sequence: an empty one when nothing
        // could be read.
        if (!m_content)
            m_content = std::make_shared<PageElementSequence>();
        if (m_contentIncomplete.load())
            m_textBlocksBuilt = true;
    }
    if (cmapMissing)
        CMapMissing.Fire();
}

PDFObject* Page::PrepareContent()
{
    if (!m_pageObject || !m_resources)
        return nullptr;
    IPDFFile* file = m_pageObject->GetFile();
    if (const CPDF_Dictionary* holder = m_pageObject->GetResources()) {
        if (PDFObjectDictionary* resources = holder->Get_Dictionary(file))
            m_resources->SetResources(std::shared_ptr<PDFObjectDictionary>(resources->Clone()));
    }
    return m_pageObject->GetContents();
}

void Page::StreamContent(const std::function<bool(const std::shared_ptr<PageElement>&)>& sink)
{
    std::lock_guard<std::recursive_mutex> lock(m_loadMutex);
    if (m_state.load() == PageLoadState::Loaded) {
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
            std::unique_lock<std::shared_mutex> content(m_contentLock);
            contents = PrepareContent();
        }
        if (contents)
            PageElementSequence::StreamFromContents(contents, m_resources, sink, &cmapMissing);
    } catch (const CCore_Exception& e) {
        cmapMissing = e.GetCode() == ECE_CMapMissing;
        RecordSkippedError({.sink = m_pageObject ? m_pageObject->GetFile() : nullptr,
                               .what = "a page's content cannot be read",
                               .outcome = "the page shows what was read before"},
            e);
    } catch (const std::runtime_error& error) {
        RecordSkippedError({.sink = m_pageObject ? m_pageObject->GetFile() : nullptr,
                               .what = "a page's content cannot be read",
                               .outcome = "the page shows what was read before"},
            error);
    }
    if (cmapMissing)
        CMapMissing.Fire();
}

bool Page::ReadContent()
{
    m_contentIncomplete.store(false);
    if (!m_pageObject || !m_resources) {
        m_textBlocksBuilt = true;
        return false;
    }
    PDFObject* contents = PrepareContent();
    if (!contents) {
        m_content = std::make_shared<PageElementSequence>();
        m_textBlocksBuilt = true;
        return false;
    }
    bool cmapMissing = false;
    bool incomplete = false;
    m_content = PageElementSequence::LoadFromContents(contents, m_resources, &cmapMissing, &incomplete);
    // A stream left out, or content past the nesting limit, would be lost
    // if what was read were written back.
    if (incomplete)
        m_contentIncomplete.store(true);
    if (cmapMissing) {
        // The text that needs the CMap was not read as it is drawn: what was
        // built is shown, but never written back in place of the streams.
        m_contentIncomplete.store(true);
        return true;
    }
    // The operators that use a resource which could not be loaded were left
    // out: writing the rest back would lose them.
    if (m_resources->HasUnloadedNames())
        m_contentIncomplete.store(true);
    BuildTextBlocks();
    return false;
}

void Page::BuildTextBlocks()
{
    if (m_content && m_resources) {
        // The words of a page are those a reader sees: the text inside its
        // crop box (already cut to the media box), as other readers take it.
        const Math::Rectangle visible = m_pageObject ? m_pageObject->GetCropBox() : Math::Rectangle();
        m_resources->GetRepository().BuildTextBlocks(*m_content, m_textBlocks, m_pageObject ? &visible : nullptr);
    }
    m_textBlocksBuilt = true;
}

void Page::Unload()
{
    if (m_modified.load())
        return;
    if (m_state.load() == PageLoadState::Queued && m_loader)
        m_loader->Cancel(shared_from_this());
    if (m_state.load() == PageLoadState::Loading)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_loadMutex);
    UnloadLocked();
}

void Page::UnloadIfIdle()
{
    if (m_modified.load() || m_state.load() != PageLoadState::Loaded)
        return;
    std::unique_lock<std::recursive_mutex> lock(m_loadMutex, std::try_to_lock);
    if (lock.owns_lock())
        UnloadLocked();
}

void Page::UnloadLocked()
{
    if (m_state.load() != PageLoadState::Loaded)
        return;
    DoUnloadContent();
    m_state.store(PageLoadState::NotLoaded);
}

void Page::DiscardContent()
{
    if (m_state.load() == PageLoadState::Queued && m_loader)
        m_loader->Cancel(shared_from_this());
    std::lock_guard<std::recursive_mutex> lock(m_loadMutex);
    DoUnloadContent();
    m_state.store(PageLoadState::NotLoaded);
    m_modified.store(false);
}

void Page::DoUnloadContent()
{
    {
        // Annotations with unsaved changes stay: reading them again from the
        // file would lose the changes.
        std::lock_guard<std::mutex> annotations(m_annotationsMutex);
        if (!m_annotations.HasUnsavedChanges())
            m_annotations.Clear();
    }
    std::unique_lock<std::shared_mutex> lock(m_contentLock);
    DropContent();
}

void Page::DropContent()
{
    m_textBlocksBuilt = false;
    m_textBlocks.clear();
    m_content.reset();
    m_contentIncomplete.store(false);
    if (m_resources)
        m_resources->Clear();
}

bool Page::IsContentHeldElsewhere() const
{
    if (m_content) {
        if (m_content.use_count() > 1)
            return true;
        for (const auto& element : m_content->GetChildren()) {
            if (element.use_count() > 1)
                return true;
        }
    }
    return std::any_of(m_textBlocks.begin(), m_textBlocks.end(),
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
        const PageLoadState state = m_state.load();
        return !m_modified.load() && (state == PageLoadState::Loaded || state == PageLoadState::NotLoaded);
    };
    if (!releasable())
        return false;
    // Neither lock is waited for: a page being loaded or read is in use and
    // stays. (The page list calls this under its own lock, which a load
    // takes while holding the load mutex, to report the page loaded.)
    std::unique_lock<std::recursive_mutex> load(m_loadMutex, std::try_to_lock);
    if (!load.owns_lock() || !releasable())
        return false;
    {
        std::unique_lock<std::shared_mutex> lock(m_contentLock, std::try_to_lock);
        if (!lock.owns_lock() || IsContentHeldElsewhere())
            return false;
        DropContent();
    }
    m_state.store(PageLoadState::NotLoaded);
    return true;
}

void Page::RequestBackgroundLoad()
{
    if (m_loader)
        m_loader->Request(shared_from_this());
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
    m_contentLock.lock_shared();
    std::lock_guard<std::mutex> holders(m_lockHoldersMutex);
    m_lockHolders.push_back(std::this_thread::get_id());
    return m_content;
}

void Page::ReleaseReadContent()
{
    {
        std::lock_guard<std::mutex> holders(m_lockHoldersMutex);
        ForgetLockHolder(m_lockHolders);
    }
    m_contentLock.unlock_shared();
}

std::shared_ptr<PageElementSequence> Page::AcquireWriteContent()
{
    m_contentLock.lock();
    std::lock_guard<std::mutex> holders(m_lockHoldersMutex);
    m_lockHolders.push_back(std::this_thread::get_id());
    return m_contentIncomplete.load() ? nullptr : m_content;
}

void Page::ReleaseWriteContent()
{
    {
        std::lock_guard<std::mutex> holders(m_lockHoldersMutex);
        ForgetLockHolder(m_lockHolders);
    }
    m_contentLock.unlock();
}

bool Page::IsContentLockHeldByThisThread() const
{
    std::lock_guard<std::mutex> holders(m_lockHoldersMutex);
    return std::find(m_lockHolders.begin(), m_lockHolders.end(), std::this_thread::get_id()) != m_lockHolders.end();
}

void Page::InsertTextBlock(size_t index, std::shared_ptr<TextBlock> block)
{
    const size_t at = index < m_textBlocks.size() ? index : m_textBlocks.size();
    m_textBlocks.insert(m_textBlocks.begin() + static_cast<std::ptrdiff_t>(at), std::move(block));
}

void Page::RemoveTextBlock(size_t index)
{
    EraseTextBlock(index);
}

std::shared_ptr<TextBlock> Page::EraseTextBlock(size_t index)
{
    if (index >= m_textBlocks.size())
        return nullptr;
    std::shared_ptr<TextBlock> block = m_textBlocks[index];
    m_textBlocks.erase(m_textBlocks.begin() + static_cast<std::ptrdiff_t>(index));
    return block;
}

void Page::RebuildTextBlocks()
{
    if (IsContentLockHeldByThisThread())
        throw CContent_Stream_Exception(ECE_ContentLockHeld, "the page's content is held on this thread");
    std::unique_lock<std::shared_mutex> lock(m_contentLock);
    m_textBlocks.clear();
    BuildTextBlocks();
}

AnnotationsManager& Page::GetAnnotations()
{
    std::lock_guard<std::mutex> annotations(m_annotationsMutex);
    if (m_annotations.IsLoaded())
        return m_annotations;
    CPDF_Array* holder = m_pageObject ? m_pageObject->GetAnnots() : nullptr;
    if (!holder || !m_resources) {
        m_annotations.SetLoaded(true);
        return m_annotations;
    }
    Repository& repository = m_resources->GetRepository();
    IPDFFile* file = m_pageObject->GetFile();
    PDFObjectArray* array = nullptr;
    // An /Annots that names no array gives a page without annotations; the
    // entry itself stays as it is unless annotations are added.
    ReadLeniently<CCore_Exception>({.sink = file,
                                       .what = "a page's /Annots is not an array",
                                       .outcome = "the page shows no annotations"},
        [&] { array = holder->Get_Array(file); });
    if (!array) {
        m_annotations.SetLoaded(true);
        return m_annotations;
    }
    std::unique_ptr<PDFObjectReference> reference = CloneOf(holder->GetReference());
    if (m_widgetFactory && *m_widgetFactory)
        m_annotations.SetWidgetFactory(*m_widgetFactory);
    m_annotations.Load(array, reference.get(), &repository);
    return m_annotations;
}

void Page::SaveAnnotations()
{
    std::lock_guard<std::mutex> annotations(m_annotationsMutex);
    if (!m_pageObject || !m_resources || !m_annotations.IsLoaded())
        return;
    std::unique_ptr<PDFObjectReference> annots = m_annotations.Save(&m_resources->GetRepository());
    if (!annots)
        return;
    const PDFObjectReference* current = m_pageObject->GetAnnots() ? m_pageObject->GetAnnots()->GetReference() : nullptr;
    if (current && current->GetNumber() == annots->GetNumber() && current->GetGeneration() == annots->GetGeneration())
        return;
    // The page object names the new array; the page tree writes it.
    m_pageObject->SetAnnots(std::make_unique<CPDF_Array>(annots.get(), ECE_BadPage,
        "Page object format error: Annots"));
    m_pageObject->SetModified();
}

void Page::SaveContent(bool optimizedSave)
{
    if (!m_modified.load() && !optimizedSave)
        return;
    if (!m_pageObject || !m_resources)
        return;
    // Exclusive: a text object sets its children's clips while it writes
    // them, so no reader may walk the elements meanwhile.
    std::unique_lock<std::shared_mutex> lock(m_contentLock);
    if (!m_content || m_contentIncomplete.load()) {
        // What was read is not the whole content: the streams in the file
        // stay the page's content.
        m_modified.store(false);
        return;
    }
    PDFFile& file = m_resources->GetRepository().GetFile();
    // Writing names each resource the elements use again, so the new
    // /Resources lists exactly those.
    m_resources->Clear();
    CMemory_Output_Buffer out(1024);
    WrittenStateStack stack;
    m_content->Save(out, m_resources, stack, &file);
    CloseOpenStates(out, stack);
    std::shared_ptr<PDFObjectStream> stream(out.MakeFlateStream());
    if (!stream)
        CORE_THROW(CContent_Stream_Exception, ECE_WriteFailed, "Cannot compress the page content");
    std::shared_ptr<PDFObjectReference> reference = file.AddObject(stream);
    m_pageObject->SetContents(std::unique_ptr<PDFObject>(reference->Clone()));
    m_pageObject->SetModified();
    StoreResources();
    m_modified.store(false);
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
    if (!m_pageObject || !m_resources || m_state.load() != PageLoadState::Loaded)
        return;
    std::unique_lock<std::shared_mutex> lock(m_contentLock);
    // Resources that did not load are missing from the tables, while the
    // content written before still names them.
    if (m_contentIncomplete.load())
        return;
    // The optimised save downsamples images by the resolution they are
    // drawn at; content that is not written has not worked it out.
    if (m_content)
        UpdateImageResolutions(*m_content);
    StoreResources();
    m_pageObject->Update();
}

void Page::StoreResources()
{
    std::unique_ptr<PDFObjectDictionary> resources = m_resources->Save();
    if (resources) {
        m_pageObject->SetResources(std::make_unique<CPDF_Dictionary>(resources.get(), ECE_BadPageResources, ""));
        m_resources->SetResources(std::shared_ptr<PDFObjectDictionary>(resources.release()));
    } else {
        m_pageObject->SetResources(nullptr);
    }
    m_pageObject->SetModified();
}

} // namespace Core
