/*
 * Runs two queries on a document, a text search and a check of its signature fields, and prints
 * the results as tab-separated lines. RunSearch subscribes a SearchListener to the engine's
 * events, starts the pass and blocks until the listener reports an end or a requested cancel, or
 * the watchdog fires. Event callbacks and the waiting thread share the listener's state under one
 * mutex. RunVerify needs no events: it walks the form fields in order and prints a line for each
 * one it checks. Both return 0 for success and 1 for failure.
 */
#include "DocumentQueries.h"

#include <bl/SearchEngine.h>
#include <bl/SearchMatch.h>
#include <bl/SignTrustInfo.h>
#include <bl/details/Document.h>

#include <docgraph-proxy/CharIterator.h>
#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyCheck.h>
#include <docgraph-proxy/ProxyTables.h>
#include <notification-service/NSEvent.h>
#include <service-common/ServiceObjectException.h>
#include <support-proxy/Charsetkit.h>

#include <atom/atom.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <locale>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace blprobe {
namespace {

using SODetails::BasicServiceObjectPtr;

// Applies to each wait separately, so a search with --research can wait up to twice this long.
constexpr auto kWatchdog = std::chrono::minutes(10);

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Gives an empty string for a null object, a failed query or an error without a message, so
// callers can append the result unconditionally.
std::string LastError(ServiceObject* object)
{
    ServiceObjectErrorInfo info{};
    if (object == nullptr || object->GetLastError(object, &info, nullptr) != 0 || info.message == nullptr) {
        return {};
    }
    return Charsetkit::Utf16ToUtf8(info.message);
}

// The cast prints negative statuses as their 32-bit pattern: -1 becomes 0xFFFFFFFF, which with its
// terminator takes 11 of the 16 characters.
std::string Hex(int32_t status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(status));
    return text;
}

// The user's locale, so that a search without --case folds letters beyond
// ASCII; C.UTF-8 when the environment names none that exists.
void UseUserLocale()
{
    // std::locale("") throws when the environment names an unknown locale. Changing the global
    // locale leaves the one already held by std::cout alone, so this call adds no digit grouping
    // to the printed numbers.
    try {
        std::locale::global(std::locale(""));
    } catch (const std::runtime_error& error) {
        std::cerr << "blprobe: the environment's locale: " << error.what() << "; C.UTF-8 is used\n";
        std::locale::global(std::locale("C.UTF-8"));
    }
}

struct SearchOptions {
    std::string file;
    std::string text;
    bool caseSensitive = false;
    uint32_t start = 0;
    std::optional<uint32_t> cancelAfter;
    std::optional<uint32_t> research;
    bool count = false;
};

// Expects both positional arguments to be present. An option that is not a number makes std::stoul
// throw, and the exception passes to the caller of RunSearch.
SearchOptions ParseSearch(const zura::Invocation& invocation)
{
    SearchOptions options;
    // Keeps "not given" apart from 0: --research 0 asks for page 0, while leaving it out skips
    // that step.
    const auto number = [&](const char* name) -> std::optional<uint32_t> {
        const std::optional<std::string> text = invocation.Value(name);
        if (!text) {
            return std::nullopt;
        }
        return static_cast<uint32_t>(std::stoul(*text));
    };
    options.caseSensitive = invocation.Has("case");
    options.count = invocation.Has("count");
    options.start = number("start").value_or(0);
    options.cancelAfter = number("cancel-after");
    options.research = number("research");
    options.file = invocation.arguments[0];
    options.text = invocation.arguments[1];
    return options;
}

// Subscribes to the engine's events and prints them as they come; the main
// thread waits on it for the end of a pass.
class SearchListener {
public:
    SearchListener(ServiceObject* engine, PDDoc document, const SearchOptions& options, uint32_t length)
        : engine_(engine), document_(document), options_(options), length_(length)
    {
    }

    // Registers this object's address as the callback context, so the listener must stay in place
    // until deliveries have stopped.
    void Subscribe(ServiceObject* responder)
    {
        const auto subscribe = SODetails::EntryAt<NSResponderSubscribeFn>(responder, ns_slots::responder::kSubscribe);
        if (subscribe == nullptr) {
            throw std::runtime_error("the responder cannot subscribe");
        }
        for (const char* name : {BLSearchEngineApi::kSearchStartEvent, BLSearchEngineApi::kMatchFoundEvent,
                 BLSearchEngineApi::kPageCompleteEvent, BLSearchEngineApi::kSearchBuildCompleteEvent,
                 BLSearchEngineApi::kSearchCancelledEvent, BLSearchEngineApi::kSearchRebuildEvent}) {
            subscribe(responder, AtomOf(name), this, &Deliver);
        }
    }

    // Waits until the pass has ended (completed or cancelled) since `seen`
    // ends, or a cancel was asked for; false when the watchdog fires.
    bool WaitForEnd(uint32_t seenEnds)
    {
        // The predicate is tested before sleeping, so an end that arrived before this call is not
        // missed.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWatchdog, [&] { return ends_ > seenEnds || cancelAsked_; });
    }
    uint32_t Ends()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ends_;
    }
    bool CancelAsked()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return cancelAsked_;
    }
    void ClearCancelAsked()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelAsked_ = false;
    }

    // Prints a line for each page, with 0 where nothing was found. Pages are counted from 0 inside
    // and printed from 1: a document of 3 pages with two matches on its second gives 1/0, 2/2,
    // 3/0.
    void PrintCounts(uint32_t pages)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (uint32_t page = 0; page < pages; ++page) {
            const auto found = counts_.find(page);
            std::cout << page + 1 << '\t' << (found == counts_.end() ? 0 : found->second) << '\n';
        }
    }

private:
    // An exception must not leave this noexcept callback, as that would terminate the process. One
    // thrown inside On is printed instead, and the search goes on; a match that failed this way
    // does not count towards --cancel-after.
    static int32_t SL_STDCALL Deliver(const NSCallbackArgs* args) noexcept
    {
        try {
            static_cast<SearchListener*>(args->context)->On(*args);
        } catch (const ServiceObjectException& error) {
            std::cerr << "blprobe: " << Charsetkit::Utf16ToUtf8(error.Message()) << '\n';
        } catch (const std::exception& error) {
            std::cerr << "blprobe: " << error.what() << '\n';
        }
        return 0;
    }

    void On(const NSCallbackArgs& args)
    {
        // The atoms are looked up once, at the first event, and then compared as plain integers.
        static const int32_t start = AtomOf(BLSearchEngineApi::kSearchStartEvent);
        static const int32_t match = AtomOf(BLSearchEngineApi::kMatchFoundEvent);
        static const int32_t page = AtomOf(BLSearchEngineApi::kPageCompleteEvent);
        static const int32_t complete = AtomOf(BLSearchEngineApi::kSearchBuildCompleteEvent);
        static const int32_t cancelled = AtomOf(BLSearchEngineApi::kSearchCancelledEvent);
        static const int32_t rebuild = AtomOf(BLSearchEngineApi::kSearchRebuildEvent);
        std::unique_lock<std::mutex> lock(mutex_);
        if (args.atom == start) {
            Line("start");
        } else if (args.atom == match) {
            OnMatch(args.object);
            ++matches_;
            // The counter has already been raised: --cancel-after 3 fires on the third match, and
            // 0 does not fire because the first comparison sees 1. The counter runs on through a
            // --research pass.
            if (options_.cancelAfter && matches_ == *options_.cancelAfter) {
                cancelAsked_ = true;
                changed_.notify_all();
                // SearchCancel must run without the mutex: an event delivered during the call
                // would lock it again in On, and the woken main thread needs it too.
                lock.unlock();
                BLSearchEngineApi::SearchCancel(engine_);
            }
        } else if (args.atom == page) {
            const auto index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(args.data));
            Line("page\t" + std::to_string(index));
            // Drops the position kept for the finished page; a later match on it is counted from
            // the first character again.
            cursor_.reset();
        } else if (args.atom == complete || args.atom == cancelled) {
            Line(args.atom == complete ? "complete" : "cancelled");
            ++ends_;
            changed_.notify_all();
        } else if (args.atom == rebuild) {
            const auto* range = static_cast<const uint32_t*>(args.data);
            Line("rebuild\t" + std::to_string(range[0]) + '\t' + std::to_string(range[1]));
        }
    }

    // With --count the event lines are suppressed, leaving only the table from PrintCounts.
    void Line(const std::string& text)
    {
        if (!options_.count) {
            std::cout << text << '\n';
        }
    }

    void OnMatch(ServiceObject* object)
    {
        uint32_t owner = 0;
        BLSearchMatchApi::GetOwnerPageNumber(object, &owner);
        // Counting needs just the page number, so the walk over the page's characters is skipped.
        if (options_.count) {
            ++counts_[owner];
            return;
        }
        ZURA::CharIterator begin;
        PDECharIterator handle = nullptr;
        BLSearchMatchApi::GetBegin(object, &handle);
        begin = ZURA::CharIterator(handle);
        // The end is worked out from the length of the searched text, not read from the match:
        // offset 12 with a text of 5 gives 12 and 17.
        const uint32_t offset = OffsetOf(owner, begin);
        Line("match\t" + std::to_string(owner) + '\t' + std::to_string(offset) + '\t'
            + std::to_string(offset + length_));
    }

    // Characters from the page's first to `at`; matches of a page come in
    // order, so the count goes on from the page's last match.
    uint32_t OffsetOf(uint32_t owner, const ZURA::CharIterator& at)
    {
        // Starts over for another page, or when the match lies before the cursor, since the walk
        // below only goes forward.
        if (!cursor_ || cursor_->page != owner || at < cursor_->at) {
            ZURA::Page page;
            ZURA::CheckEntry(ZP_DOCGRAPH(PDDocGetPage)(document_, static_cast<int32_t>(owner), page.Receive()),
                u"PDDocGetPage", "blprobe", __FILE__, __LINE__);
            cursor_ = Cursor{owner,
                ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(),
                    ZP_READ(PDPageGetCharIteratorAtBeginPage)),
                0};
        }
        // With matches at 5 and 12, the first call takes 5 steps and the second only 7. The loop
        // stops on equality alone, so `at` has to be a position on this page.
        while (!(cursor_->at == at)) {
            ++cursor_->at;
            ++cursor_->offset;
        }
        return cursor_->offset;
    }

    // The iterator and the offset must advance together: offset is the number of steps from the
    // page's first character to `at`.
    struct Cursor {
        uint32_t page;
        ZURA::CharIterator at;
        uint32_t offset;
    };

    // The listener releases none of these; RunSearch keeps the engine, document and options alive
    // while events can arrive.
    ServiceObject* const engine_;
    const PDDoc document_;
    const SearchOptions& options_;
    const uint32_t length_;
    // Guards the end and match counters, the cancel flag, the cursor and the per-page counts.
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t ends_ = 0;
    uint32_t matches_ = 0;
    bool cancelAsked_ = false;
    std::optional<Cursor> cursor_;
    std::map<uint32_t, uint32_t> counts_;
};

} // namespace

int RunSearch(const zura::Invocation& invocation, const OpenFunction& open)
{
    const SearchOptions options = ParseSearch(invocation);
    UseUserLocale();
    BasicServiceObjectPtr document = open(options.file);
    PDDoc doc = nullptr;
    BLDocumentApi::GetPDDoc(document.get(), &doc);
    uint32_t pages = 0;
    BLDocumentApi::GetNumPages(document.get(), &pages);

    BasicServiceObjectPtr engine;
    const auto get = SODetails::EntryAt<BLDocumentApi::ObjectOutFn>(document.get(), BLDocumentApi::kGetSearchEngine);
    int32_t status = get(document.get(), engine.Receive());
    if (status != 0) {
        std::cerr << "blprobe: GetSearchEngine " << status << ": " << LastError(document.get()) << '\n';
        return 1;
    }
    const std::u16string text = Charsetkit::Utf8ToUtf16(options.text);
    // Each UTF-16 unit becomes one 32-bit code, and their number is also the match length the
    // listener prints.
    const std::vector<uint32_t> codes(text.begin(), text.end());
    SearchListener listener(engine.get(), doc, options, static_cast<uint32_t>(codes.size()));
    BasicServiceObjectPtr responder;
    BLSearchEngineApi::GetRespondersStorage(engine.get(), responder.Receive());
    // Subscribing comes before the start, otherwise the first events could be lost.
    listener.Subscribe(responder.get());

    const BLSearchEngineApi::SearchParameters parameters{options.start, codes.data(),
        static_cast<uint32_t>(codes.size()), static_cast<uint8_t>(options.caseSensitive ? 1 : 0)};
    const auto start =
        SODetails::EntryAt<BLSearchEngineApi::SearchStartFn>(engine.get(), BLSearchEngineApi::kSearchStart);
    status = start(engine.get(), &parameters);
    bool timedOut = false;
    if (status == 0) {
        timedOut = !listener.WaitForEnd(0);
        if (listener.CancelAsked()) {
            // The thread may end after the page without an event: waiting
            // for it to end is the end of the pass.
            BLSearchEngineApi::SearchStop(engine.get());
            // Without this the flag would still be set and the wait after NeedResearch would
            // return at once.
            listener.ClearCancelAsked();
        }
        if (options.research && !timedOut) {
            // Read before the request, so that an end arriving during the call already counts.
            // After one finished pass this is 1 and the wait is for a second end.
            const uint32_t seen = listener.Ends();
            BLSearchEngineApi::NeedResearch(engine.get(), *options.research);
            timedOut = !listener.WaitForEnd(seen);
        }
        // Stops the search before the counts are printed and the engine released, also after a
        // timeout.
        BLSearchEngineApi::SearchStop(engine.get());
    } else {
        std::cerr << "blprobe: SearchStart " << status << ": " << LastError(engine.get()) << '\n';
    }
    responder.Reset();
    if (options.count) {
        listener.PrintCounts(pages);
    }
    std::cout.flush();
    engine.Reset();
    document.Reset();
    if (timedOut) {
        std::cerr << "blprobe: the search did not end\n";
        return 1;
    }
    return status == 0 ? 0 : 1;
}

namespace {

// Asks for the length first, with a capacity of 0, then fetches the text into a string of that
// size. A nameless field and a failed fetch both give an empty name.
std::u16string FieldName(AFPDField field)
{
    uint32_t length = 0;
    char16_t none = 0;
    ZP_FORMS(AFPDFieldGetName)(field, &none, 0, &length);
    std::u16string name(length, u'\0');
    if (length > 0 && ZP_FORMS(AFPDFieldGetName)(field, name.data(), length, &length) != 0) {
        return {};
    }
    return name;
}

// Prints one field's trust; returns the entry's status.
int32_t PrintTrust(ServiceObject* document, AFPDField field, const std::u16string& name)
{
    BasicServiceObjectPtr trust;
    const auto verify = SODetails::EntryAt<BLDocumentApi::VerifySignatureFn>(document, BLDocumentApi::kVerifySignature);
    const int32_t status = verify(document, field, trust.Receive());
    if (status != 0) {
        std::cout << Charsetkit::Utf16ToUtf8(name) << "\terror\t" << Hex(status) << '\t' << LastError(document) << '\n';
        return status;
    }
    // Stays -1 in the output if the getter does not set a value.
    int32_t integrity = -1;
    int32_t identity = -1;
    BLSignTrustInfoApi::GetDocumentIntegrity(trust.get(), &integrity);
    BLSignTrustInfoApi::GetSignerIdentity(trust.get(), &identity);
    uint32_t length = 0;
    BLSignTrustInfoApi::GetSignerName(trust.get(), nullptr, 0, &length);
    std::u16string signer(length, u'\0');
    if (length > 0) {
        BLSignTrustInfoApi::GetSignerName(trust.get(), signer.data(), length, &length);
    }
    std::cout << Charsetkit::Utf16ToUtf8(name) << '\t' << integrity << '\t' << identity << '\t'
              << Charsetkit::Utf16ToUtf8(signer) << '\n';
    return 0;
}

} // namespace

// verify FILE [--field NAME]: every signature field, or the named field
// whatever its kind.
int RunVerify(const zura::Invocation& invocation, const OpenFunction& open)
{
    const std::optional<std::string> wanted = invocation.Value("field");
    BasicServiceObjectPtr document = open(invocation.arguments[0]);
    PDDoc doc = nullptr;
    BLDocumentApi::GetPDDoc(document.get(), &doc);
    static const int32_t signature = AtomOf("Sig");
    int32_t count = 0;
    ZP_FORMS(AFPDDocGetNumFields)(doc, &count);
    int32_t status = 0;
    // Without --field nothing can be missing, so a document with no signature fields still
    // succeeds.
    bool found = !wanted;
    for (int32_t i = 0; i < count; ++i) {
        ZURA::FieldWrapper field;
        if (ZP_FORMS(AFPDDocGetField)(doc, static_cast<uint32_t>(i), field.Receive()) != 0) {
            continue;
        }
        const std::u16string name = FieldName(field.Get());
        if (wanted) {
            if (Charsetkit::Utf16ToUtf8(name) == *wanted) {
                found = true;
                // The scan goes on after a hit; should several fields share the name, each is
                // printed and the last one's status decides the result.
                status = PrintTrust(document.get(), field.Get(), name);
            }
            continue;
        }
        int32_t type = -1;
        ZP_FORMS(AFPDFieldGetType)(field.Get(), &type);
        if (type == signature) {
            const int32_t result = PrintTrust(document.get(), field.Get(), name);
            // Keeps the first failure while still printing the remaining fields: statuses 0, 5, 7
            // end as 5.
            status = status != 0 ? status : result;
        }
    }
    std::cout.flush();
    document.Reset();
    // Can only be false when --field was given, which is why `wanted` may be dereferenced here.
    if (!found) {
        std::cerr << "blprobe: no field " << *wanted << '\n';
        return 1;
    }
    return status == 0 ? 0 : 1;
}

} // namespace blprobe
