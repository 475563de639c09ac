// Core::Page: one page of a document as the document model uses it, held by
// shared pointer. It wraps the page's Core::PDFPage leaf and carries the
// load state that the document and its background page loader share:
// 0 not loaded, 1 queued for the background loader, 2 loading, 3 loaded.
//
// Content parsing belongs to the page-content model; this class holds the
// state machine, the page mutex taken around loading and unloading, the
// modified flag and the loaded signal that the model's content will hang on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Core {

class Document;
class PDFPage;

class Page : public std::enable_shared_from_this<Page> {
public:
    enum LoadState : int32_t { NotLoaded = 0, Queued = 1, Loading = 2, Loaded = 3 };

    // document may be null for a page that no document owns (tests); such a
    // page cannot ask for a background load.
    Page(PDFPage* pageObject, Document* document);
    virtual ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Takes the page off the background queue, then loads it here unless it
    // is loaded; waits for a load the background thread is running.
    void EnsureLoaded();
    // Called with the page mutex held: loads the content unless loaded and
    // fires the loaded signal.
    void LoadContent();
    // Drops the loaded content (state 0); a modified or loading page stays.
    void Unload();
    // Asks the document's page loader to load the page in the background.
    void RequestBackgroundLoad();

    int32_t GetLoadState() const { return m_state.load(); }
    void SetLoadState(int32_t state) { m_state.store(state); }
    std::recursive_mutex& GetLoadMutex() { return m_loadMutex; }

    PDFPage* GetPageObject() const { return m_pageObject; }
    Document* GetDocument() const { return m_document; }
    bool IsModified() const { return m_modified.load(); }
    void SetModified(bool modified) { m_modified.store(modified); }

    // The loaded signal: every slot runs after each load, on the loading
    // thread, without the page mutex of any other page held.
    void ConnectLoaded(std::function<void()> slot);

protected:
    // Builds the page's content; runs with the page mutex held and the
    // state at 2. The page-content model parses /Contents here; until it
    // exists a page has no content to build.
    virtual void DoLoadContent() {}
    // Gives the content back; runs with the page mutex held.
    virtual void DoUnloadContent() {}

private:
    void FireLoaded();

    PDFPage* m_pageObject;
    Document* m_document;
    std::atomic<int32_t> m_state{NotLoaded};
    std::atomic<bool> m_modified{false};
    std::recursive_mutex m_loadMutex;
    std::mutex m_slotsMutex;
    std::vector<std::function<void()>> m_loadedSlots;
};

} // namespace Core
