// Core::Page: the loaded, editable form of one page of a document, held by
// shared pointer. It wraps the page's Core::PDFPage leaf, owns the page's
// resources (a Core::PageRepository over the document's repository), its
// content as a tree of page elements, and the text blocks built from it.
//
// Load states (PageLoadState) are shared with the background page loader.
// Content is loaded on demand (EnsureLoaded, or the loader), read under the
// content lock held shared and changed under it held exclusively, and
// written back into the file as one new Flate stream when the document is
// saved (SaveContent).
//
// Locks, in the order they are taken: the load mutex (recursive, held while
// content is loaded or unloaded), the annotations mutex (released before the
// content lock is taken), the content lock (readers/writer).
//
//   page->EnsureLoaded();
//   {
//       Core::SequenceReadLock content(page);
//       for (const auto& element : content->GetChildren()) ...
//   }
#pragma once

#include "annots/AnnotationsManager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace Core {

class CPDF_Root;
class PageElement;
class PageElementSequence;
class PageLoader;
class PageRepository;
class PDFPage;
class PredefinedAppStreamsMan;
class Repository;
class TextBlock;

// Where a page is on its way to loaded content. Only the page loader queues
// a page; only a load (the loader's or a caller's) moves it to loading and
// on to loaded.
enum class PageLoadState : int32_t { NotLoaded, Queued, Loading, Loaded };

// A signal without arguments: the slots run, in the order they were
// connected, on the thread that fires it, outside the signal's own lock.
class PageSignal {
public:
    void Connect(std::function<void()> slot);
    void Fire();

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> slots_;
};

class Page : public std::enable_shared_from_this<Page> {
public:
    // loader and repository may be null for a page that no document owns
    // (tests): without a loader the page cannot ask for a background load,
    // without a repository it has no resources (and no annotations). The
    // document's note icons go to the notes of the page, its catalog to the
    // links (both may be null).
    Page(PDFPage* pageObject, PageLoader* loader, const std::shared_ptr<Repository>& repository = nullptr,
        PredefinedAppStreamsMan* predefinedAppearances = nullptr, std::shared_ptr<CPDF_Root> catalog = nullptr);
    virtual ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Takes the page off the background queue, then loads it here unless it
    // is loaded; waits for a load the background thread is running.
    void EnsureLoaded();
    // Called with the load mutex held: loads the content unless loaded,
    // then fires the loaded signal (after every load, failed or not).
    void Load();
    // Drops the loaded content, text blocks and resources (not loaded); a
    // modified page or a page being loaded stays as it is.
    void Unload();
    // Unload for sweeps that hold other locks (the page list's): gives up,
    // rather than waits, when the load mutex is taken, since its holder may be
    // waiting for those other locks.
    void UnloadIfIdle();
    // Releases the loaded content, its text blocks and the page's resources
    // (the next reader loads them again; a page only streamed has only the
    // resources to release) when the content is unmodified and
    // nothing but the page holds it, one of its elements or one of its text
    // blocks, and neither the load mutex nor the content lock is taken by
    // another thread. The annotations stay: their handles may still change
    // them. True when released.
    bool ReleaseUnheldContent();
    // Forgets the content read so far, changed or not, so that the next
    // load reads the page object's streams and resources again: for
    // callers that rewrote the page object itself.
    void DiscardContent();
    // Asks the page loader to load the page in the background.
    void RequestBackgroundLoad();

    // Hands the elements of the content's top level to the sink in order,
    // until it answers false: a loaded page's own (under the content lock,
    // shared), else each as it is read, none of them kept, so that a reader
    // that uses each element once (a drawing) never holds the whole page's
    // elements. The page stays unloaded then; what cannot be read is
    // recorded as a load records it.
    void StreamContent(const std::function<bool(const std::shared_ptr<PageElement>&)>& sink);

    // The content under the content lock, shared or exclusive; neither
    // loads the page. The caller gives the lock back in the same mode
    // (SequenceReadLock and SequenceWriteLock do it for them). A page whose
    // content could not be read completely hands writers no sequence: an
    // edit would replace the content that was never read.
    std::shared_ptr<PageElementSequence> AcquireReadContent();
    void ReleaseReadContent();
    std::shared_ptr<PageElementSequence> AcquireWriteContent();
    void ReleaseWriteContent();
    // Whether the calling thread holds the content lock, shared or
    // exclusive: taking it again here would deadlock.
    bool IsContentLockHeldByThisThread() const;

    // The page's annotations, read from its /Annots on the first access
    // (under the annotations mutex). The manager is used afterwards without
    // the page's lock: callers share it one thread at a time.
    AnnotationsManager& GetAnnotations();
    // The maker of the page's widget objects, read when the annotations
    // load (the document's form fills it once it is read).
    void SetWidgetFactory(std::shared_ptr<const AnnotationsManager::WidgetFactory> factory)
    {
        widgetFactory_ = std::move(factory);
    }

    // Called by the document's save for each page. SaveAnnotations writes
    // the new and modified annotations and, when the list changed, a new
    // /Annots array for the page object. SaveContent writes a
    // modified page's elements as one new Flate stream that becomes the
    // page's /Contents, with a /Resources dictionary of what they name; an
    // optimised save writes an unmodified loaded page's content that way
    // too. SaveResources rebuilds only /Resources and writes the page object.
    void SaveAnnotations();
    void SaveContent(bool optimizedSave);
    void SaveResources();

    // The loaded content could not be read completely (a stream that does
    // not decode, a missing CMap, resources that do not load). Such a page
    // keeps the streams it has in the file whatever is asked of it.
    bool IsContentIncomplete() const { return contentIncomplete_.load(); }

    PageLoadState GetLoadState() const { return state_.load(); }
    void SetLoadState(PageLoadState state) { state_.store(state); }
    std::recursive_mutex& GetLoadMutex() { return loadMutex_; }

    PDFPage* GetPageObject() const { return pageObject_; }
    const std::shared_ptr<PageRepository>& GetResources() const { return resources_; }
    // The content-modified flag: the content is written back on save; set
    // by editors, cleared only by SaveContent. A modified page stays loaded.
    bool IsModified() const { return modified_.load(); }
    void SetModified(bool modified) { modified_.store(modified); }

    // Text blocks (the editable text of the page). Indexes are checked by
    // the callers.
    bool AreTextBlocksBuilt() const { return textBlocksBuilt_; }
    size_t GetTextBlockCount() const { return textBlocks_.size(); }
    std::shared_ptr<TextBlock> GetTextBlock(size_t index) const { return textBlocks_[index]; }
    // Before index; the count appends.
    void InsertTextBlock(size_t index, std::shared_ptr<TextBlock> block);
    // Erases the list entry; the block lives on while others share it.
    void RemoveTextBlock(size_t index);
    // Takes the block at the index out of the list (empty past the end).
    std::shared_ptr<TextBlock> EraseTextBlock(size_t index);
    const std::vector<std::shared_ptr<TextBlock>>& GetTextBlocks() const { return textBlocks_; }
    void SetTextBlocks(std::vector<std::shared_ptr<TextBlock>> blocks) { textBlocks_ = std::move(blocks); }
    // Empties the list and builds it again from the content, under the
    // content lock held exclusively (the build splits phrases).
    void RebuildTextBlocks();
    // Set by text edits: the text model no longer matches the content as
    // read. Setting it also marks the content modified, so that the edited
    // phrases are written back on save.
    bool IsTextChanged() const { return textChanged_.load(); }
    void SetTextChanged(bool changed)
    {
        textChanged_.store(changed);
        if (changed)
            modified_.store(true);
    }

    // The loaded signal: after each load, on the loading thread.
    void ConnectLoaded(std::function<void()> slot) { loadedSignal_.Connect(std::move(slot)); }
    // Fired by a load whose content needs a CMap that is not available; the
    // page keeps what could be read and still counts as loaded.
    PageSignal CMapMissing;

protected:
    // Builds the content; runs with the load mutex held and the state at
    // loading.
    // Tests replace it to watch the state machine alone.
    virtual void DoLoadContent();
    // Gives the content back; runs with the load mutex held.
    virtual void DoUnloadContent();

private:
    // Unloads a loaded page; the caller holds the load mutex.
    void UnloadLocked();
    // Reads /Resources and /Contents into the resources and a new sequence;
    // the caller holds the content lock exclusively. True when the content
    // needs a CMap that is not available.
    bool ReadContent();
    // Reads /Resources into the resources; the page object's /Contents, or
    // null when there is nothing to read.
    PDFObject* PrepareContent();
    // Runs the text extraction over the content into the text blocks.
    void BuildTextBlocks();
    // Drops the content, text blocks and resources; the caller holds the
    // content lock exclusively.
    void DropContent();
    // Whether anything but the page holds its content, one of the content's
    // elements or one of its text blocks.
    bool IsContentHeldElsewhere() const;
    // The resources' dictionary of what the content names becomes the page
    // object's /Resources.
    void StoreResources();

    PDFPage* pageObject_;
    PageLoader* loader_;
    std::shared_ptr<PageRepository> resources_;
    std::shared_ptr<PageElementSequence> content_;
    std::vector<std::shared_ptr<TextBlock>> textBlocks_;
    bool textBlocksBuilt_ = false;
    std::atomic<PageLoadState> state_{PageLoadState::NotLoaded};
    std::atomic<bool> modified_{false};
    std::atomic<bool> textChanged_{false};
    std::atomic<bool> contentIncomplete_{false};
    std::recursive_mutex loadMutex_;
    std::mutex annotationsMutex_;
    AnnotationsManager annotations_;
    std::shared_ptr<const AnnotationsManager::WidgetFactory> widgetFactory_;
    std::shared_mutex contentLock_;
    // The threads that hold the content lock (one entry per hold).
    mutable std::mutex lockHoldersMutex_;
    std::vector<std::thread::id> lockHolders_;
    PageSignal loadedSignal_;
};

// Holds a page's content lock shared for as long as it lives.
class SequenceReadLock {
public:
    explicit SequenceReadLock(std::shared_ptr<Page> page)
        : page_(std::move(page)), content_(page_->AcquireReadContent())
    {
    }
    ~SequenceReadLock() { page_->ReleaseReadContent(); }
    SequenceReadLock(const SequenceReadLock&) = delete;
    SequenceReadLock& operator=(const SequenceReadLock&) = delete;

    const std::shared_ptr<PageElementSequence>& Get() const { return content_; }
    PageElementSequence* operator->() const { return content_.get(); }

private:
    std::shared_ptr<Page> page_;
    std::shared_ptr<PageElementSequence> content_;
};

// Holds a page's content lock exclusively for as long as it lives. Get is
// empty for a page whose content must not be rewritten.
class SequenceWriteLock {
public:
    explicit SequenceWriteLock(std::shared_ptr<Page> page)
        : page_(std::move(page)), content_(page_->AcquireWriteContent())
    {
    }
    ~SequenceWriteLock() { page_->ReleaseWriteContent(); }
    SequenceWriteLock(const SequenceWriteLock&) = delete;
    SequenceWriteLock& operator=(const SequenceWriteLock&) = delete;

    const std::shared_ptr<PageElementSequence>& Get() const { return content_; }
    PageElementSequence* operator->() const { return content_.get(); }

private:
    std::shared_ptr<Page> page_;
    std::shared_ptr<PageElementSequence> content_;
};

} // namespace Core
