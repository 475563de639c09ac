#include "search/SearchEngine.h"

#include "search/SearchMatch.h"

#include <bl/SearchEngine.h>

#include <docgraph-proxy/CharIterator.h>
#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyTables.h>

#include <atom/atom.h>
#include <notification-service/Signaler.h>
#include <platform/IgnoreError.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/LoggerClient.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <locale>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace domainset {
namespace {

using BLSearchEngineApi::kNoPage;
using BLSearchEngineApi::SearchParameters;
using SODetails::BasicServiceObjectPtr;

constexpr int32_t kBadParameter = 3;

void LogVerbose(const std::u16string& text, const char* function, int line) noexcept
{
    try {
        LoggerClient::Instance().Log(text, LoggerClient::kVerbose, __FILE__, line, function);
    } catch (...) {
        platform::IgnoreError("a failing logger does not stop the search");
    }
}

#define SEARCH_LOG(text) LogVerbose((text), __func__, __LINE__)

std::u16string PageText(const char16_t* before, uint32_t page, const char16_t* after)
{
    const std::string digits = std::to_string(page);
    return before + std::u16string(digits.begin(), digits.end()) + after;
}

int32_t AtomOf(const char* name) noexcept
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

struct EventAtoms {
    int32_t start = AtomOf(BLSearchEngineApi::kSearchStartEvent);
    int32_t match = AtomOf(BLSearchEngineApi::kMatchFoundEvent);
    int32_t page = AtomOf(BLSearchEngineApi::kPageCompleteEvent);
    int32_t complete = AtomOf(BLSearchEngineApi::kSearchBuildCompleteEvent);
    int32_t cancelled = AtomOf(BLSearchEngineApi::kSearchCancelledEvent);
    int32_t rebuild = AtomOf(BLSearchEngineApi::kSearchRebuildEvent);
    int32_t signaler = AtomOf(kNSSignalerInterface);
};

const EventAtoms& Atoms()
{
    static const EventAtoms atoms;
    return atoms;
}

std::mutex sourceMutex;
SignalerSource testSource;

// Every engine asks for a signaler of its own, so that its events reach only
// the responders made through it.
struct GetSearchEngineSignalerServiceStrategy {
    static BasicServiceObjectPtr QueryService()
    {
        SignalerSource source;
        {
            std::lock_guard<std::mutex> lock(sourceMutex);
            source = testSource;
        }
        if (source) {
            return source();
        }
        return SP::GetServiceObject(Atoms().signaler);
    }
};

// The copied parameters of one search.
struct Parameters {
    uint32_t startPage = 0;
    std::vector<uint16_t> text;
    bool caseSensitive = false;
};

// Thrown by the page search when it sees the cancel flag.
struct CancelMessage {};

// Compares text codes with document characters, one UTF-16 unit each.
class Comparer {
public:
    explicit Comparer(const Parameters& parameters)
        : facet_(std::use_facet<std::ctype<wchar_t>>(locale_)), fold_(!parameters.caseSensitive)
    {
        codes_.reserve(parameters.text.size());
        for (const uint16_t code : parameters.text) {
            codes_.push_back(Fold(code));
        }
    }
    size_t Size() const noexcept { return codes_.size(); }
    bool Same(int32_t character, size_t index) const { return Fold(character & 0xFFFF) == codes_[index]; }

private:
    uint16_t Fold(int32_t unit) const
    {
        const uint16_t code = static_cast<uint16_t>(unit);
        return fold_ ? static_cast<uint16_t>(facet_.tolower(static_cast<wchar_t>(code))) : code;
    }

    std::locale locale_;
    const std::ctype<wchar_t>& facet_;
    bool fold_;
    std::vector<uint16_t> codes_;
};

// The engine's state, shared with its search thread: a subscriber that
// drops the last reference to the engine on that thread leaves the thread
// to finish over the state it still holds.
class SearchCore : public std::enable_shared_from_this<SearchCore> {
public:
    explicit SearchCore(PDDoc document) : document_(document) { SEARCH_LOG(u"SearchEngine: initialized"); }
    SearchCore(const SearchCore&) = delete;
    SearchCore& operator=(const SearchCore&) = delete;

    ~SearchCore()
    {
        // Only a thread that has ended its loop is left here; the search
        // thread itself never holds a joinable handle to itself.
        if (thread_.joinable()) {
            if (thread_.get_id() == std::this_thread::get_id()) {
                thread_.detach();
            } else {
                thread_.join();
            }
        }
    }

    int32_t Start(const SearchParameters* parameters)
    {
        if (parameters == nullptr || parameters->startPage == kNoPage || parameters->text == nullptr
            || parameters->length == 0) {
            return kBadParameter;
        }
        auto copy = std::make_shared<Parameters>();
        copy->startPage = parameters->startPage;
        copy->caseSensitive = parameters->caseSensitive != 0;
        copy->text.reserve(parameters->length);
        for (uint32_t i = 0; i < parameters->length; ++i) {
            copy->text.push_back(static_cast<uint16_t>(parameters->text[i] & 0xFFFF));
        }
        std::thread ended;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (OnSearchThread()) {
                // The thread cannot wait for itself: it ends the present pass
                // and then runs the new one.
                CancelLocked();
                pending_ = Pending::FullPass;
                pendingParameters_ = std::move(copy);
                return SO_OK;
            }
            ended = WaitForEnd(lock);
            cancel_ = false;
            parameters_ = std::move(copy);
            Launch(true);
        }
        if (ended.joinable()) {
            ended.join();
        }
        return SO_OK;
    }

    int32_t Cancel()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            CancelLocked();
        }
        SEARCH_LOG(u"SearchEngine: search canceled");
        return SO_OK;
    }

    int32_t Stop() { return StopAndWait(false); }
    int32_t Reset() { return StopAndWait(true); }

    int32_t NeedResearch(uint32_t page)
    {
        uint32_t range[2] = {0, 0};
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queued = PrepareToResearch(page, range);
        }
        // Sent without the lock, so that a subscriber may call the engine;
        // the range is the subscriber's copy.
        std::exception_ptr failure;
        if (queued) {
            try {
                Send(Atoms().rebuild, nullptr, range);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        std::thread ended;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (running_ && !cancel_ && !leaving_) {
                work_.notify_one();
            } else if (running_) {
                // The thread is ending its pass; it takes the queue up again
                // once the pass has ended.
                if (pending_ == Pending::None && parameters_) {
                    pending_ = Pending::Rebuild;
                }
                ended_.notify_all();
            } else if (parameters_) {
                ended = std::move(thread_);
                cancel_ = false;
                Launch(false);
            }
        }
        if (ended.joinable()) {
            ended.join();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return SO_OK;
    }

    int32_t GetRespondersStorage(ServiceObject** responder)
    {
        if (responder == nullptr) {
            return kBadParameter;
        }
        BasicServiceObjectPtr signaler = signaler_.GetSignaler();
        return SODetails::CallEntryIfPresent<NSSignalerCreateResponderFn>(signaler.get(),
            ns_slots::signaler::kCreateResponder, responder)
            .value_or(SO_SUCCESS_1);
    }

    // The last reference went: the thread is ended and waited for, unless
    // this is the thread itself, which then only cancels and finishes alone.
    void Shutdown() noexcept
    {
        std::thread ended;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            CancelLocked();
            if (OnSearchThread()) {
                if (thread_.joinable()) {
                    thread_.detach();
                }
                return;
            }
            ended = WaitForEnd(lock);
        }
        if (ended.joinable()) {
            ended.join();
        }
    }

private:
    enum class Pending { None, Rebuild, FullPass };

    int32_t StopAndWait(bool emptyQueue)
    {
        Cancel();
        std::thread ended;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (emptyQueue) {
                queue_.clear();
            }
            if (OnSearchThread()) {
                // Called from a subscriber: the thread ends once the event
                // returns and is waited for later, by another thread.
                return SO_OK;
            }
            ended = WaitForEnd(lock);
        }
        if (ended.joinable()) {
            ended.join();
        }
        return SO_OK;
    }

    // Under the lock.
    bool OnSearchThread() const noexcept { return running_ && threadId_ == std::this_thread::get_id(); }

    void CancelLocked() noexcept
    {
        pending_ = Pending::None;
        pendingParameters_.reset();
        if (!cancel_.exchange(true)) {
            work_.notify_one();
        }
    }

    // Cancels until no search thread is in its loop (a restart by another
    // caller is cancelled again) and hands back the ended thread to be
    // joined without the lock. Never on the search thread.
    std::thread WaitForEnd(std::unique_lock<std::mutex>& lock)
    {
        ended_.wait(lock, [this] {
            if (!running_) {
                return true;
            }
            CancelLocked();
            return false;
        });
        return std::move(thread_);
    }

    // Under the lock, with no search thread in its loop and the last one's
    // handle taken.
    void Launch(bool fullPass)
    {
        thread_ = std::thread([core = shared_from_this(), fullPass] { core->ThreadBody(fullPass); });
        threadId_ = thread_.get_id();
        running_ = true;
        // Callers waiting for the end of the earlier thread see this one.
        ended_.notify_all();
    }

    // Under the lock. True when a rebuild event is due.
    bool PrepareToResearch(uint32_t page, uint32_t range[2])
    {
        if (page == kNoPage) {
            queue_.clear();
            const uint32_t count = GetNumPages();
            for (uint32_t i = 0; i < count; ++i) {
                queue_.push_back(i);
            }
            SEARCH_LOG(u"Query to rebuild search results for all pages is posted.");
            range[0] = 0;
            range[1] = count == 0 ? 0 : count - 1;
            return true;
        }
        for (const uint32_t queued : queue_) {
            if (queued == page) {
                return false;
            }
        }
        queue_.push_back(page);
        SEARCH_LOG(PageText(u"Query to rebuild search results for page: '", page, u"' - is posted."));
        range[0] = page;
        range[1] = page;
        return true;
    }

    void ThreadBody(bool fullPass)
    {
        SEARCH_LOG(u"SearchEngine: start search thread");
        for (;;) {
            try {
                if (fullPass) {
                    FullPass();
                } else {
                    PageLoop();
                }
            } catch (...) {
                {
                    // From here the thread takes no more pages: a rebuild
                    // asked for meanwhile runs once the pass has ended.
                    std::lock_guard<std::mutex> lock(mutex_);
                    leaving_ = true;
                }
                SEARCH_LOG(u"SearchEngine: exception catched, search cancelled. Please debuge.");
                try {
                    SendCancelled();
                } catch (...) {
                    // Without a signaler every event fails alike: the one
                    // line above is the report.
                    platform::IgnoreError("the pass has ended and its failure is logged");
                }
            }
            std::lock_guard<std::mutex> lock(mutex_);
            leaving_ = false;
            if (pending_ != Pending::None) {
                fullPass = pending_ == Pending::FullPass;
                if (fullPass) {
                    parameters_ = std::move(pendingParameters_);
                }
                pending_ = Pending::None;
                cancel_ = false;
                continue;
            }
            running_ = false;
            ended_.notify_all();
            return;
        }
    }

    void FullPass()
    {
        if (cancel_) {
            SendCancelled();
            return;
        }
        Send(Atoms().start, nullptr, nullptr);
        if (cancel_) {
            SendCancelled();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.clear();
            const uint32_t count = GetNumPages();
            const uint32_t start = parameters_->startPage < count ? parameters_->startPage : 0;
            for (uint32_t i = start; i < count; ++i) {
                queue_.push_back(i);
            }
            for (uint32_t i = 0; i < start; ++i) {
                queue_.push_back(i);
            }
        }
        if (cancel_) {
            SendCancelled();
            return;
        }
        PageLoop();
    }

    void PageLoop()
    {
        for (;;) {
            std::vector<uint32_t> batch;
            std::shared_ptr<const Parameters> parameters;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                for (;;) {
                    if (cancel_) {
                        return;
                    }
                    if (!queue_.empty()) {
                        break;
                    }
                    // Sent without the lock: a subscriber may queue pages.
                    lock.unlock();
                    Complete();
                    lock.lock();
                    if (cancel_) {
                        return;
                    }
                    if (queue_.empty()) {
                        work_.wait(lock);
                    }
                }
                // The pages stay queued until their events are sent, so that
                // a cancel leaves them queued and a rebuild of one of them
                // finds it there, as when one page at a time is taken.
                const size_t take = std::min(queue_.size(), BatchSize());
                batch.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
                parameters = parameters_;
            }
            // Each page's text is independent of the others': the pages of
            // the batch are searched at once, and their events sent here
            // afterwards, page by page in the queue's order, as one thread
            // searching them in turn would send them.
            std::vector<PageMatches> found = SearchPages(batch, *parameters);
            for (PageMatches& page : found) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (cancel_) {
                        return;
                    }
                    // A subscriber that queued all pages again (or emptied
                    // the queue) leaves the rest of the batch unsent: the
                    // loop takes the queue as it is now.
                    if (queue_.empty() || queue_.front() != page.index) {
                        break;
                    }
                    queue_.pop_front();
                }
                if (page.failure) {
                    std::rethrow_exception(page.failure);
                }
                if (!page.matches.empty()) {
                    // Sent under the page's read lock, as while the page is
                    // searched, so that a subscriber reads the matched text
                    // of content no writer is changing.
                    const ZURA::ContentWrapper content = page.page.GetReadContent();
                    for (Match& match : page.matches) {
                        MatchFound(std::move(match.begin), std::move(match.end), page.index);
                        // A cancel seen with text of the page left to look
                        // through ends the pass with its event.
                        if (cancel_ && !match.endsPage) {
                            SendCancelled();
                            return;
                        }
                    }
                }
                PageComplete(page.index);
                // The page's content goes with its last handle.
                page = PageMatches{};
                ReleaseLoadedPages();
            }
        }
    }

    struct Match {
        ZURA::CharIterator begin;
        ZURA::CharIterator end;
        // Whether the match ends where the page's text does.
        bool endsPage = false;
    };

    // The matches of one page, or what failed there; a page without text
    // has none: it is not searched as the next page that has text, which
    // the queue holds on its own. The page's handle keeps its content and
    // text, read once, until its events are sent.
    struct PageMatches {
        uint32_t index = 0;
        ZURA::Page page;
        std::vector<Match> matches;
        std::exception_ptr failure;
    };

    // Up to this many pages are searched at once; one page (a rebuild of it)
    // is searched on the search thread itself.
    static size_t SearchThreads()
    {
        const unsigned hardware = std::thread::hardware_concurrency();
        return std::clamp<size_t>(hardware, 1, kMaxSearchThreads);
    }
    static size_t BatchSize() { return SearchThreads() * kPagesPerThread; }

    std::vector<PageMatches> SearchPages(const std::vector<uint32_t>& batch, const Parameters& parameters)
    {
        std::vector<PageMatches> found(batch.size());
        std::atomic<size_t> next{0};
        const auto work = [&] {
            for (size_t i = next++; i < batch.size(); i = next++) {
                PageMatches& page = found[i];
                page.index = batch[i];
                if (cancel_) {
                    continue;
                }
                try {
                    page.page = GetPage(page.index);
                    if (HasText(page.page)) {
                        SearchAtPage(page.page, page.index, parameters, page.matches);
                    }
                    if (page.matches.empty()) {
                        // Nothing to send from the page: its content goes now.
                        page.page = ZURA::Page();
                    }
                } catch (const CancelMessage&) {
                    platform::IgnoreError("the cancel flag ends the page's search; the pass ends with its event");
                } catch (...) {
                    page.failure = std::current_exception();
                }
            }
        };
        const size_t helpers = std::min(SearchThreads(), batch.size()) - 1;
        std::vector<std::thread> threads;
        threads.reserve(helpers);
        for (size_t i = 0; i < helpers; ++i) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                // The threads made so far and this one share the pages.
                platform::IgnoreError("without another thread the pages are searched by fewer");
                break;
            }
        }
        work();
        for (std::thread& thread : threads) {
            thread.join();
        }
        return found;
    }

    // A pass loads every page's content and text; the model keeps what it
    // loaded until its caches are purged. Purging after a batch of pages
    // keeps a pass over a long document within the memory of a few pages.
    void ReleaseLoadedPages()
    {
        if (++pagesSincePurge_ < kPagesPerPurge) {
            return;
        }
        pagesSincePurge_ = 0;
        (void)ZP_DOCGRAPH(PDDocPurgeCaches)(document_);
    }

    static bool HasText(const ZURA::Page& page)
    {
        const ZURA::ContentWrapper content = page.GetReadContent();
        int32_t blocks = 0;
        const int32_t result = ZP_READ(PDPageGetNumTextBlocks)(page.Get(), &blocks);
        if (result != 0) {
            throw ServiceObjectException(result, u"", "BLSearchEngineImpl::HasText", __FILE__, __LINE__);
        }
        return blocks > 0;
    }

    // Collects the page's matches in order; runs on any of the search's
    // threads, under the page's read lock.
    void SearchAtPage(const ZURA::Page& page, uint32_t index, const Parameters& parameters, std::vector<Match>& matches)
    {
        const ZURA::ContentWrapper content = page.GetReadContent();
        ZURA::CharIterator current = ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(),
            ZP_READ(PDPageGetCharIteratorAtBeginPage));
        const ZURA::CharIterator end = ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(),
            ZP_READ(PDPageGetCharIteratorAtEndPage));
        const Comparer comparer(parameters);
        ZURA::CharIterator matchEnd;
        while (FindNextMatch(current, end, comparer, matchEnd)) {
            const bool endsPage = matchEnd == end;
            matches.push_back(Match{ZURA::CharIterator(current), ZURA::CharIterator(matchEnd), endsPage});
            // Matches do not overlap: the next one starts after this one.
            current = std::move(matchEnd);
            if (endsPage) {
                break;
            }
        }
        SEARCH_LOG(PageText(u"Collect search results for page: '", index, u"' - is complete."));
    }

    // Moves `at` to the glyph where the next match before `limit` starts
    // and sets `matchEnd` one past the glyph where it ends (true), or moves
    // `at` to `limit` (false). Glyphs are compared by their whole text, so a
    // ligature's letters match the letters searched for, and a match may
    // start or end inside a ligature. A match lies wholly before the limit.
    bool FindNextMatch(ZURA::CharIterator& at, const ZURA::CharIterator& limit, const Comparer& comparer,
        ZURA::CharIterator& matchEnd)
    {
        for (; !(at == limit); ++at) {
            if (cancel_) {
                throw CancelMessage{};
            }
            const std::u16string text = at.GetText();
            for (size_t offset = 0; offset < text.size(); ++offset) {
                if (comparer.Same(text[offset], 0) && MatchesFrom(at, text, offset, limit, comparer, matchEnd)) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether the searched text matches from unit `offset` of the glyph at
    // `at`, whose text is `text`; on a match `matchEnd` is one past the
    // glyph holding the last unit matched.
    static bool MatchesFrom(const ZURA::CharIterator& at, const std::u16string& text, size_t offset,
        const ZURA::CharIterator& limit, const Comparer& comparer, ZURA::CharIterator& matchEnd)
    {
        ZURA::CharIterator probe(at);
        std::u16string units = text;
        size_t unit = offset;
        size_t matched = 0;
        for (;;) {
            for (; unit < units.size() && matched < comparer.Size(); ++unit, ++matched) {
                if (!comparer.Same(units[unit], matched)) {
                    return false;
                }
            }
            ++probe;
            if (matched == comparer.Size()) {
                matchEnd = std::move(probe);
                return true;
            }
            if (probe == limit) {
                return false;
            }
            units = probe.GetText();
            unit = 0;
        }
    }

    void MatchFound(ZURA::CharIterator begin, ZURA::CharIterator end, uint32_t page)
    {
        SEARCH_LOG(u"SearchEngine: search match found");
        const BasicServiceObjectPtr match = CreateSearchMatch(std::move(begin), std::move(end), page);
        Send(Atoms().match, match.get(), nullptr);
    }

    void PageComplete(uint32_t page)
    {
        SEARCH_LOG(PageText(u"SearchEngine: page: '", page, u"' - looked through."));
        Send(Atoms().page, nullptr, reinterpret_cast<void*>(static_cast<uintptr_t>(page)));
    }

    void Complete()
    {
        SEARCH_LOG(u"SearchEngine: search build complete");
        Send(Atoms().complete, nullptr, nullptr);
    }

    void SendCancelled()
    {
        SEARCH_LOG(u"SearchEngine: search cancel");
        Send(Atoms().cancelled, nullptr, nullptr);
    }

    void Send(int32_t atom, ServiceObject* object, void* data)
    {
        const NSEvent event{atom, object, data};
        signaler_.Notify(&event);
    }

    uint32_t GetNumPages()
    {
        int32_t count = 0;
        const int32_t result = ZP_DOCGRAPH(PDDocGetPageCount)(document_, &count);
        if (result != 0) {
            throw ServiceObjectException(result, u"", "BLSearchEngineImpl::GetNumPages", __FILE__, __LINE__);
        }
        if (count < 0) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "BLSearchEngineImpl::GetNumPages",
                __FILE__, __LINE__);
        }
        return static_cast<uint32_t>(count);
    }

    ZURA::Page GetPage(uint32_t index)
    {
        ZURA::Page page;
        const int32_t result = ZP_DOCGRAPH(PDDocGetPage)(document_, static_cast<int32_t>(index), page.Receive());
        if (result != 0) {
            throw ServiceObjectException(result, u"", "BLSearchEngineImpl::GetPage", __FILE__, __LINE__);
        }
        if (!page) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "BLSearchEngineImpl::GetPage",
                __FILE__, __LINE__);
        }
        return page;
    }

    static constexpr uint32_t kPagesPerPurge = 16;
    static constexpr size_t kMaxSearchThreads = 8;
    static constexpr size_t kPagesPerThread = 4;

    const PDDoc document_;
    // Pages searched since the last purge; the search thread's own.
    uint32_t pagesSincePurge_ = 0;
    ns::NSSignalerHolder<GetSearchEngineSignalerServiceStrategy> signaler_;

    // Guards everything below but the cancel flag's reads on the search
    // thread. Waiting for the thread to end always releases it.
    std::mutex mutex_;
    std::condition_variable work_;  // the search thread waits here for pages
    std::condition_variable ended_; // callers wait here for the thread's end
    std::atomic<bool> cancel_{false};
    std::deque<uint32_t> queue_;
    std::shared_ptr<const Parameters> parameters_;
    // What a thread whose pass is being cancelled runs next instead of ending.
    Pending pending_ = Pending::None;
    std::shared_ptr<const Parameters> pendingParameters_;
    // True from a thread's start until it has committed to ending.
    bool running_ = false;
    // True while a thread that left its pass by an error sends its last event.
    bool leaving_ = false;
    std::thread thread_;
    std::thread::id threadId_;
};

class BLSearchEngineImpl {
public:
    explicit BLSearchEngineImpl(PDDoc document) : core_(std::make_shared<SearchCore>(document)) {}
    ~BLSearchEngineImpl() { core_->Shutdown(); }
    BLSearchEngineImpl(const BLSearchEngineImpl&) = delete;
    BLSearchEngineImpl& operator=(const BLSearchEngineImpl&) = delete;

    int32_t SearchStart(const SearchParameters* parameters) { return core_->Start(parameters); }
    int32_t SearchCancel() { return core_->Cancel(); }
    int32_t SearchStop() { return core_->Stop(); }
    int32_t NeedResearch(uint32_t page) { return core_->NeedResearch(page); }
    int32_t SearchReset() { return core_->Reset(); }
    int32_t GetRespondersStorage(ServiceObject** responder) { return core_->GetRespondersStorage(responder); }

private:
    std::shared_ptr<SearchCore> core_;
};

using SearchEngineObject =
    SODetails::ServiceObjectCppTheConcrete<BLSearchEngineApi::Interface<BLSearchEngineImpl>, BLSearchEngineImpl>;
static_assert(SearchEngineObject::Interface::tableSize == BLSearchEngineApi::kTableSize);

} // namespace

BasicServiceObjectPtr CreateSearchEngine(PDDoc document)
{
    return SearchEngineObject::Create(document);
}

void SetSearchSignalerSourceForTesting(SignalerSource source)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    testSource = std::move(source);
}

} // namespace domainset
