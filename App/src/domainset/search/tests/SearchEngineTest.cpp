// The search engine of an opened document through its entries: the events
// of a pass in order, rebuilds, cancellation, bad parameters, the match
// objects and an engine without a usable signaler.
#include "SearchTestSupport.h"

#include "DocumentTestSupport.h"

#include <bl/SearchEngine.h>
#include <bl/SearchMatch.h>
#include <search/SearchEngine.h>
#include <search/SearchMatch.h>

#include <docgraph-proxy/CharIterator.h>
#include <docgraph-proxy/ProxyTables.h>

#include <gtest/gtest.h>

#include <cctype>
#include <locale>
#include <thread>

namespace {

using namespace searchtest;
using BLSearchEngineApi::kNoPage;
using BLSearchEngineApi::SearchParameters;
using Lines = std::vector<std::string>;

// The expected lines count on these words: "aaaa" holds overlapping candidates for "aa", "e"
// stands in "delta" at 1 and in "echo" at 0, and "bravo", "delta" and "echo" are each found on one
// page. A changed word changes the expectations of several tests.
const std::vector<std::string> kFivePages = {"alpha", "bravo", "aaaa", "delta", "echo"};

// An entry called without the client's raising of failures.
template <class Fn, class... Args>
int32_t Raw(ServiceObject* object, uint32_t entry, Args... args)
{
    // The status comes back as a plain number, so a refused call can be compared with 3 instead of
    // ending the test with an exception.
    return SODetails::EntryAt<Fn>(object, entry)(object, args...);
}

// Widens one UTF-16 unit to one code and joins no surrogate pairs, which is enough for the texts
// used here. SearchParameters holds a bare pointer into the result, so the vector has to live
// through the call.
std::vector<uint32_t> Codes(const std::u16string& text)
{
    return std::vector<uint32_t>(text.begin(), text.end());
}

class SearchEngineTest : public ::testing::Test {
protected:
    // A named global locale also becomes the C library's locale, so it governs std::tolower in
    // EventsOfOnePageAtATime too. The std::locale constructor throws where the platform has no
    // C.UTF-8.
    static void SetUpTestSuite() { std::locale::global(std::locale("C.UTF-8")); }
    // The locale belongs to the process; without this, suites that run later would inherit it.
    static void TearDownTestSuite() { std::locale::global(std::locale::classic()); }

    // Writes the same file name on every call, so a test that opens a second document first
    // releases engine_ and document_ of the one before.
    void Open(const std::vector<std::string>& pages)
    {
        const std::filesystem::path file = doctest::Scratch() / "search.pdf";
        WritePdf(file, pages);
        document_ = doctest::OpenFile(file);
        engine_ = EngineOf(document_.get());
    }

    // Start(u"aa") passes {0, codes, 2, 0}. The codes and the parameters end with this call while
    // the pass goes on, so the tests rely on the engine not reading them after the entry returns.
    int32_t Start(const std::u16string& text, uint32_t startPage = 0, bool caseSensitive = false)
    {
        const std::vector<uint32_t> codes = Codes(text);
        const SearchParameters parameters{
            startPage, codes.data(), static_cast<uint32_t>(codes.size()), static_cast<uint8_t>(caseSensitive ? 1 : 0)};
        return Raw<BLSearchEngineApi::SearchStartFn>(engine_.get(), BLSearchEngineApi::kSearchStart, &parameters);
    }

    // Needs Open first. Any length but 0 has the same effect: the recorder compares it with 0 and
    // measures where a match ends from the match's own end iterator. The result is held by pointer
    // because a Recorder cannot be copied, and so that a test can end it before the engine.
    std::unique_ptr<Recorder> Record(uint32_t length, Recorder::Hook hook = {})
    {
        return std::make_unique<Recorder>(engine_.get(), PDDocOf(document_.get()), length, std::move(hook));
    }

    // Declared before engine_ and therefore destroyed after it, since members go in reverse order.
    BasicServiceObjectPtr document_;
    BasicServiceObjectPtr engine_;
};

// One row of the table below. `expected` is the whole recording, so a surplus event fails a case
// just as a missing one does.
struct PassCase {
    const char* name;
    std::vector<std::string> pages;
    std::u16string text;
    uint32_t startPage;
    bool caseSensitive;
    Lines expected;
};

// Opens a document per case, runs one pass to "complete" and compares the full list of lines. A
// page's matches come before its "page" line, and a start page of 2 out of five gives the order 2,
// 3, 4, 0, 1.
TEST_F(SearchEngineTest, APassSendsItsEventsInOrder)
{
    // Offsets count glyphs, not letters. In "annota\x01on \x02nd" the code \x01 is glyph 6, so the
    // ten letters of "annotation" cover glyphs 0 to 8 and end at 9; "ion f" begins inside glyph 6
    // and ends inside glyph 10, which gives 6 and 11. For "aa" in "aaaa" the candidate at 1 is
    // passed over, because the search goes on behind the match from 0 to 2.
    const std::vector<PassCase> cases = {
        {"two matches that do not overlap", kFivePages, u"aa", 0, false,
            {"start", "page 0", "page 1", "match 2 0 2", "match 2 2 4", "page 2", "page 3", "page 4", "complete"}},
        {"a pass from page 2 wraps round", kFivePages, u"e", 2, false,
            {"start", "page 2", "match 3 1 2", "page 3", "match 4 0 1", "page 4", "page 0", "page 1", "complete"}},
        {"a start page behind the last runs from 0", kFivePages, u"zz", 5, false,
            {"start", "page 0", "page 1", "page 2", "page 3", "page 4", "complete"}},
        {"pages without text", {"", "", ""}, u"a", 0, false, {"start", "page 0", "page 1", "page 2", "complete"}},
        {"pages without text complete without a match, each page once", {"x", "", "", "z"}, u"z", 0, false,
            {"start", "page 0", "page 1", "page 2", "match 3 0 1", "page 3", "complete"}},
        {"a pass that wraps round over pages without text", {"z", "", "z", ""}, u"z", 1, false,
            {"start", "page 1", "match 2 0 1", "page 2", "page 3", "match 0 0 1", "page 0", "complete"}},
        {"a capital letter folds to a small one", {"\xE4pfel \xC4PFEL"}, u"\u00C4", 0, false,
            {"start", "match 0 0 1", "match 0 6 7", "page 0", "complete"}},
        {"a case-sensitive search does not fold", {"\xE4pfel \xC4PFEL"}, u"\u00C4", 0, true,
            {"start", "match 0 6 7", "page 0", "complete"}},
        {"a match does not run into the next page", {"xa", "bx"}, u"ab", 0, false,
            {"start", "page 0", "page 1", "complete"}},
        {"a match that ends the page", {"xab"}, u"ab", 0, false, {"start", "match 0 1 3", "page 0", "complete"}},
        // Code 1 is one glyph for "ti", code 2 one for "fi".
        {"a ligature's letters are matched", {"annota\x01on \x02nd"}, u"annotation", 0, false,
            {"start", "match 0 0 9", "page 0", "complete"}},
        {"a match may start and end inside a ligature", {"annota\x01on \x02nd"}, u"ion f", 0, false,
            {"start", "match 0 6 11", "page 0", "complete"}},
        {"a Latin ligature character is matched by its letters", {"\x02nd"}, u"find", 0, false,
            {"start", "match 0 0 3", "page 0", "complete"}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.pages);
        auto recorder = Record(static_cast<uint32_t>(c.text.size()));
        ASSERT_EQ(0, Start(c.text, c.startPage, c.caseSensitive));
        ASSERT_TRUE(recorder->WaitFor("complete"));
        // Waits for the search thread to end, so the recording no longer grows when it is
        // compared.
        EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
        EXPECT_EQ(c.expected, recorder->Lines());
        // The recorder goes first, since it is subscribed through the engine and holds a handle of
        // the document. Engine and document follow, so that the next Open can write the file
        // again.
        recorder.reset();
        engine_.Reset();
        document_.Reset();
    }
}

// The events a search of the pages in turn sends: from the start page to
// the last, then from the first, each page's matches (found left to right,
// not overlapping, the text folded to small letters) before its "page".
Lines EventsOfOnePageAtATime(const std::vector<std::string>& pages, const std::string& text, uint32_t startPage)
{
    // A plain string search that serves as the reference for the engine. It takes one byte as one
    // character, so it suits pages without the ligature codes, and `text` must not be empty: find
    // would return the same position for ever.
    Lines lines = {"start"};
    const auto lower = [](std::string value) {
        // std::tolower is undefined for negative values, which a plain char above 0x7F can have;
        // hence the step through unsigned char.
        for (char& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return value;
    };
    const std::string wanted = lower(text);
    for (size_t n = 0; n < pages.size(); ++n) {
        // With 45 pages and a start at 17, n = 27 gives page 44 and n = 28 wraps to page 0.
        const size_t index = (startPage + n) % pages.size();
        const std::string page = lower(pages[index]);
        // Going on at the end of a match keeps matches from overlapping: "aa" in "aaaa" is found
        // at 0 and 2, and the search from 4 finds nothing.
        for (size_t at = page.find(wanted); at != std::string::npos; at = page.find(wanted, at + wanted.size()))
            lines.push_back("match " + std::to_string(index) + " " + std::to_string(at) + " "
                + std::to_string(at + wanted.size()));
        lines.push_back("page " + std::to_string(index));
    }
    lines.push_back("complete");
    return lines;
}

// Pages are searched several at a time; the events still come as one
// thread searching the pages in turn sends them, over more pages than are
// searched at once, with pages without text and a page of many matches
// among them, from the first page and from one in the middle.
TEST_F(SearchEngineTest, PagesSearchedAtOnceSendTheEventsOfOnePageAtATime)
{
    std::vector<std::string> pages;
    // Pages 3, 10, 17 and so on are empty, and so are the multiples of 5 except page 20, where the
    // inner loop does not run. Both start pages, 0 and 17, are thus without text. Page 20 has 15
    // matches in 30 characters; page 2 is "xabxxAB", with matches from 1 to 3 and from 5 to 7.
    for (int i = 0; i < 45; ++i) {
        std::string page;
        if (i % 7 == 3)
            page = "";
        else if (i == 20)
            for (int k = 0; k < 15; ++k)
                page += "aB";
        else
            for (int k = 0; k < i % 5; ++k)
                page += std::string(static_cast<size_t>(k + 1), 'x') + (k % 2 ? "AB" : "ab");
        pages.push_back(page);
    }
    Open(pages);
    for (const uint32_t startPage : {0u, 17u}) {
        SCOPED_TRACE(startPage);
        // A recorder per round: it unsubscribes at the end of the round, so a recording holds the
        // events of a single pass.
        auto recorder = Record(2);
        ASSERT_EQ(0, Start(u"ab", startPage));
        ASSERT_TRUE(recorder->WaitFor("complete"));
        EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
        EXPECT_EQ(EventsOfOnePageAtATime(pages, "ab", startPage), recorder->Lines());
    }

    // Cancelled at the match that ends page 1, the pass ends after that
    // page without an event, the pages searched meanwhile still queued: a
    // rebuild of the last one (queued, so without a rebuild event) takes
    // them up, and the events are those of the uninterrupted pass.
    ServiceObject* engine = engine_.get();
    // Page 1 is "xab", so its one match runs from 1 to 3 and nothing is left to search there when
    // the hook cancels. The rebuild goes on at page 2, so the hook does not meet this line again.
    auto recorder = Record(2, [&](const std::string& line, ServiceObject*) {
        if (line == "match 1 1 3")
            BLSearchEngineApi::SearchCancel(engine);
    });
    ASSERT_EQ(0, Start(u"ab"));
    ASSERT_TRUE(recorder->WaitFor("page 1"));
    // The cancelled thread has to be gone before the rebuild is asked for, so that a new thread
    // takes up the queued pages.
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine));
    ASSERT_EQ(0, BLSearchEngineApi::NeedResearch(engine, static_cast<uint32_t>(pages.size() - 1)));
    ASSERT_TRUE(recorder->WaitFor("complete"));
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine));
    EXPECT_EQ(EventsOfOnePageAtATime(pages, "ab", 0), recorder->Lines());
}

// A finished search comes first, so that the engine has a text to lose. After four refused starts,
// a rebuild still has to find "aa" on page 2 and not the "e" of the refused parameters.
TEST_F(SearchEngineTest, BadParametersStartNothingAndKeepTheSearch)
{
    Open(kFivePages);
    auto recorder = Record(2);
    ASSERT_EQ(0, Start(u"aa"));
    ASSERT_TRUE(recorder->WaitFor("complete"));
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
    const std::vector<uint32_t> codes = Codes(u"e");
    // One bad value per row: no start page, no codes despite a length of 1, and a length of 0.
    const SearchParameters refused[] = {
        {kNoPage, codes.data(), 1, 0},
        {0, nullptr, 1, 0},
        {0, codes.data(), 0, 0},
    };
    using BLSearchEngineApi::SearchStartFn;
    EXPECT_EQ(3,
        Raw<SearchStartFn>(engine_.get(), BLSearchEngineApi::kSearchStart,
            static_cast<const SearchParameters*>(nullptr)));
    for (const SearchParameters& parameters : refused) {
        EXPECT_EQ(3, Raw<SearchStartFn>(engine_.get(), BLSearchEngineApi::kSearchStart, &parameters));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Marks where the rebuild's lines begin; the first search alone recorded nine, from "start" to
    // "complete".
    const size_t before = recorder->Lines().size();
    // A rebuild after the cancel runs on a new thread with the first
    // search's text, without a start event.
    ASSERT_EQ(0, BLSearchEngineApi::NeedResearch(engine_.get(), 2));
    // The count runs over the whole recording: the first "complete" belongs to the first search,
    // the second to the rebuild.
    ASSERT_TRUE(recorder->WaitFor("complete", 2));
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
    const Lines lines = recorder->Lines();
    EXPECT_EQ((Lines{"rebuild 2 2", "match 2 0 2", "match 2 2 4", "page 2", "complete"}),
        Lines(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()));
}

// No SearchStop comes between the requests, so they reach a thread that waits for more pages.
// kNoPage is announced as the range 0 to 4, a single page n as n to n. Waiting for "complete"
// before the next request keeps the passes apart, as pages queued during a pass can join it
// without a "rebuild" line.
TEST_F(SearchEngineTest, RebuildsOfOnePageAndOfAllPages)
{
    Open(kFivePages);
    auto recorder = Record(4);
    ASSERT_EQ(0, Start(u"echo"));
    ASSERT_TRUE(recorder->WaitFor("complete"));
    // The waiting thread takes up every queued page.
    ASSERT_EQ(0, BLSearchEngineApi::NeedResearch(engine_.get(), kNoPage));
    ASSERT_TRUE(recorder->WaitFor("complete", 2));
    ASSERT_EQ(0, BLSearchEngineApi::NeedResearch(engine_.get(), 4));
    ASSERT_TRUE(recorder->WaitFor("complete", 3));
    // A page the document does not have ends the pass as cancelled; the
    // next rebuild starts again.
    ASSERT_EQ(0, BLSearchEngineApi::NeedResearch(engine_.get(), 7));
    ASSERT_TRUE(recorder->WaitFor("cancelled"));
    ASSERT_EQ(0, BLSearchEngineApi::NeedResearch(engine_.get(), 1));
    ASSERT_TRUE(recorder->WaitFor("complete", 4));
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
    const Lines expected = {"start", "page 0", "page 1", "page 2", "page 3", "match 4 0 4", "page 4", "complete",
        "rebuild 0 4", "page 0", "page 1", "page 2", "page 3", "match 4 0 4", "page 4", "complete", "rebuild 4 4",
        "match 4 0 4", "page 4", "complete", "rebuild 7 7", "cancelled", "rebuild 1 1", "page 1", "complete"};
    EXPECT_EQ(expected, recorder->Lines());
}

// "alpha" has an "a" at 0 and at 4. Cancelled at the first, the pass sends neither the second
// match nor "page 0", but "cancelled".
TEST_F(SearchEngineTest, CancellingInsideAPageAndWhileWaiting)
{
    Open(kFivePages);
    ServiceObject* engine = nullptr;
    auto recorder = Record(1, [&](const std::string& line, ServiceObject*) {
        if (line == "match 0 0 1") {
            BLSearchEngineApi::SearchCancel(engine);
        }
    });
    // The hook captures the variable itself and reads it on the search thread, so it has to be set
    // before the search starts.
    engine = engine_.get();
    ASSERT_EQ(0, Start(u"a"));
    ASSERT_TRUE(recorder->WaitFor("cancelled"));
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
    EXPECT_EQ((Lines{"start", "match 0 0 1", "cancelled"}), recorder->Lines());

    // Cancelled while it waits for pages, the thread ends without an event.
    ASSERT_EQ(0, Start(u"echo"));
    ASSERT_TRUE(recorder->WaitFor("complete"));
    EXPECT_EQ(0, BLSearchEngineApi::SearchCancel(engine_.get()));
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
    const Lines lines = recorder->Lines();
    EXPECT_EQ("complete", lines.back());
    // The recorder spans both searches, so the one "cancelled" is that of the first; the second
    // added none.
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "cancelled"));
}

// The hook calls SearchStart from inside "complete", on the very thread that sends the event. A
// SearchStart that waited there for the old thread would wait for its own caller and never return.
TEST_F(SearchEngineTest, ASubscriberMayStartANewSearch)
{
    Open(kFivePages);
    ServiceObject* engine = nullptr;
    const std::vector<uint32_t> codes = Codes(u"delta");
    // Without this flag the second search's "complete" would start a third, and so on.
    bool restarted = false;
    auto recorder = Record(5, [&](const std::string& line, ServiceObject*) {
        if (line == "complete" && !restarted) {
            restarted = true;
            const SearchParameters parameters{0, codes.data(), 5, 0};
            EXPECT_EQ(0, BLSearchEngineApi::SearchStart(engine, &parameters));
        }
    });
    engine = engine_.get();
    ASSERT_EQ(0, Start(u"bravo"));
    ASSERT_TRUE(recorder->WaitFor("complete", 2));
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
    const Lines expected = {"start", "page 0", "match 1 0 5", "page 1", "page 2", "page 3", "page 4", "complete",
        "start", "page 0", "page 1", "page 2", "match 3 0 5", "page 3", "page 4", "complete"};
    EXPECT_EQ(expected, recorder->Lines());
}

// Keeps the first match of "aa", from 0 to 2 on page 2, beyond the end of the search, then its
// iterators beyond the match object itself.
TEST_F(SearchEngineTest, AMatchKeptByASubscriberOutlivesTheSearch)
{
    Open(kFivePages);
    BasicServiceObjectPtr kept;
    auto recorder = Record(2, [&](const std::string&, ServiceObject* match) {
        // The hook gets null for events other than a match; the second test keeps the first match
        // from being replaced by the one from 2 to 4.
        if (match != nullptr && !kept) {
            kept = BasicServiceObjectPtr::Share(match);
        }
    });
    ASSERT_EQ(0, Start(u"aa"));
    ASSERT_TRUE(recorder->WaitFor("complete"));
    EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
    ASSERT_TRUE(kept);
    // Starts at the opposite of the expected answer, so that a call which writes nothing is
    // noticed.
    uint8_t empty = 1;
    EXPECT_EQ(0, BLSearchMatchApi::IsEmpty(kept.get(), &empty));
    EXPECT_EQ(0, empty);
    uint32_t owner = 0;
    EXPECT_EQ(0, BLSearchMatchApi::GetOwnerPageNumber(kept.get(), &owner));
    EXPECT_EQ(2u, owner);
    PDECharIterator begin = nullptr;
    PDECharIterator end = nullptr;
    EXPECT_EQ(0, BLSearchMatchApi::GetBegin(kept.get(), &begin));
    EXPECT_EQ(0, BLSearchMatchApi::GetEnd(kept.get(), &end));
    // Dropped before the iterators are used, to show that they do not depend on the match object.
    kept.Reset();
    // The handles are the caller's own now.
    const ZURA::CharIterator first(begin);
    ZURA::CharIterator behind(end);
    EXPECT_EQ('a', first.Dereference() & 0xFFFF);
    ZURA::CharIterator second(first);
    // Two steps from offset 0 reach offset 2, just behind the match's last character.
    ++second;
    ++second;
    EXPECT_TRUE(second == behind);

    // Two default iterators make an empty match; it also serves to check that the getters answer a
    // null result pointer with 3.
    const BasicServiceObjectPtr blank = domainset::CreateSearchMatch({}, {}, 0);
    EXPECT_EQ(0, BLSearchMatchApi::IsEmpty(blank.get(), &empty));
    EXPECT_EQ(1, empty);
    using namespace BLSearchMatchApi;
    EXPECT_EQ(3, Raw<IsEmptyFn>(blank.get(), kIsEmpty, static_cast<uint8_t*>(nullptr)));
    EXPECT_EQ(3, Raw<GetIteratorFn>(blank.get(), kGetBegin, static_cast<PDECharIterator*>(nullptr)));
    EXPECT_EQ(3, Raw<GetIteratorFn>(blank.get(), kGetEnd, static_cast<PDECharIterator*>(nullptr)));
    EXPECT_EQ(3, Raw<GetOwnerPageNumberFn>(blank.get(), kGetOwnerPageNumber, static_cast<uint32_t*>(nullptr)));
}

// Checks the null result pointer first, then runs a search for each kind of bad signaler source.
// The search still has to start and stop with 0 although nobody can receive its events.
TEST_F(SearchEngineTest, WithoutAUsableSignalerEventsAreDroppedAndThePassEnds)
{
    EXPECT_EQ(3, [&] {
        Open(kFivePages);
        return Raw<BLSearchEngineApi::GetRespondersStorageFn>(engine_.get(), BLSearchEngineApi::kGetRespondersStorage,
            static_cast<ServiceObject**>(nullptr));
    }());
    document_.Reset();
    engine_.Reset();
    struct SourceCase {
        const char* name;
        // Stands in for the provider of the signaler; `status` is what asking for the responder
        // then returns. A missing or foreign object gives 2, while the code of a thrown exception,
        // here 5, is passed on.
        domainset::SignalerSource source;
        int32_t status;
    };
    const std::vector<SourceCase> cases = {
        {"an object of another interface", [] { return domainset::CreateSearchMatch({}, {}, 0); }, 2},
        {"no object", [] { return BasicServiceObjectPtr(); }, 2},
        {"a provider that fails",
            []() -> BasicServiceObjectPtr { throw ServiceObjectException(5, u"refused", "test", __FILE__, __LINE__); },
            5},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Open, so that it is in place when the document is first asked for its engine.
        domainset::SetSearchSignalerSourceForTesting(c.source);
        Open(kFivePages);
        BasicServiceObjectPtr responder;
        EXPECT_EQ(c.status,
            Raw<BLSearchEngineApi::GetRespondersStorageFn>(engine_.get(), BLSearchEngineApi::kGetRespondersStorage,
                responder.Receive()));
        EXPECT_FALSE(responder);
        ASSERT_EQ(0, Start(u"a"));
        // Without a responder there can be no Recorder and nothing to wait for, so the pass is
        // simply given some time over the five short pages.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(0, BLSearchEngineApi::SearchStop(engine_.get()));
        engine_.Reset();
        document_.Reset();
    }
    // The source is set outside the fixture and would outlast this test; the empty one takes the
    // failing provider out again.
    domainset::SetSearchSignalerSourceForTesting({});
}

} // namespace
