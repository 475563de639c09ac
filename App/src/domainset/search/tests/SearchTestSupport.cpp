/*
 * Writes small PDF files by hand and turns the events of a search engine into lines of text that
 * tests can compare. A Recorder subscribes one static callback for six events; the callback finds
 * its Recorder through the context pointer, formats a line, stores it under the mutex, wakes
 * waiting tests and then runs the hook. Events arrive on the sending thread while tests read from
 * theirs, so the list of lines is touched under that mutex alone. Match positions are not sent
 * with the event but counted by walking the page from its first character.
 */
#include "SearchTestSupport.h"

#include <bl/SearchEngine.h>
#include <bl/SearchMatch.h>
#include <bl/details/Document.h>

#include <docgraph-proxy/CharIterator.h>
#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyTables.h>
#include <notification-service/NSEvent.h>

#include <atom/atom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace searchtest {
namespace {

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Parentheses delimit a PDF literal string and the backslash escapes, so "a(b" has to be written
// as "a\(b". Other bytes pass unchanged, among them the ligature codes 1 and 2.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace

void WritePdf(const std::filesystem::path& file, const std::vector<std::string>& pages)
{
    // An object's number is its index here plus one, and the references are written from computed
    // numbers, so the order of the push_back calls must match them. For five pages: 1 to 3 are
    // fixed, pages are 4, 6, 8, 10 and 12, their contents 5 to 13, and the ToUnicode map is 14.
    std::vector<std::string> objects;
    std::string kids;
    const size_t first = 4; // catalog, pages, font, then page and content pairs
    for (size_t i = 0; i < pages.size(); ++i) {
        kids += std::to_string(first + 2 * i) + " 0 R ";
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    // Codes 1 and 2 are ligature glyphs of the letters "ti" and "fi".
    const std::string toUnicode = std::to_string(first + 2 * pages.size());
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode "
        + toUnicode + " 0 R >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string content =
            pages[i].empty() ? std::string() : "BT /F1 12 Tf 20 100 Td (" + Escaped(pages[i]) + ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 200] /Resources << /Font << /F1 3 0 R >> "
                          ">> /Contents "
            + std::to_string(first + 2 * i + 1) + " 0 R >>");
        // /Length counts the content alone; the line break before "endstream" is not part of it.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    // Each of the two codes maps to two UTF-16 values, so one glyph on the page stands for two
    // letters of text.
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /L def "
                             "/CMapType 2 def 1 begincodespacerange <00> <FF> endcodespacerange "
                             "2 beginbfchar <01> <00740069> <02> <00660069> endbfchar endcmap "
                             "CMapName currentdict /CMap defineresource pop end end";
    objects.push_back("<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream");
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, since the cross-reference table needs the byte
        // position of its "N 0 obj".
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // The extra entry is object 0, the head of the free list, which the table has to begin with.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[32];
        // A table entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space, "n" and a
        // two-byte line end. The blank before the line break supplies the first of those two
        // bytes.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    // Text mode would turn line breaks into two bytes on Windows and shift the recorded offsets.
    std::ofstream(file, std::ios::binary) << out;
}

// A failed call is reported without ending the test, and the caller then gets whatever the pointer
// holds, so callers that need the engine check it.
BasicServiceObjectPtr EngineOf(ServiceObject* document)
{
    BasicServiceObjectPtr engine;
    const auto get = SODetails::EntryAt<BLDocumentApi::ObjectOutFn>(document, BLDocumentApi::kGetSearchEngine);
    EXPECT_EQ(0, get(document, engine.Receive()));
    return engine;
}

PDDoc PDDocOf(ServiceObject* document)
{
    PDDoc doc = nullptr;
    BLDocumentApi::GetPDDoc(document, &doc);
    return doc;
}

// Throws without a responder, since a test would otherwise wait for events that cannot come. The
// callback gets `this` as its context, so the object must stay at its address while subscribed.
Recorder::Recorder(ServiceObject* engine, PDDoc document, uint32_t textLength, Hook hook)
    : document_(document), length_(textLength), hook_(std::move(hook))
{
    if (BLSearchEngineApi::GetRespondersStorage(engine, responder_.Receive()) != 0 || !responder_) {
        throw std::runtime_error("no responder");
    }
    const auto subscribe = SODetails::EntryAt<NSResponderSubscribeFn>(responder_.get(), 0);
    for (const char* name : {BLSearchEngineApi::kSearchStartEvent, BLSearchEngineApi::kMatchFoundEvent,
             BLSearchEngineApi::kPageCompleteEvent, BLSearchEngineApi::kSearchBuildCompleteEvent,
             BLSearchEngineApi::kSearchCancelledEvent, BLSearchEngineApi::kSearchRebuildEvent}) {
        subscribe(responder_.get(), AtomOf(name), this, reinterpret_cast<NSCallback>(&Deliver));
    }
}

// responder_ is declared before the mutex and the lines and would be destroyed after them.
// Releasing it here ends the subscriptions while an event can still be recorded.
Recorder::~Recorder()
{
    Release();
}

void Recorder::Release()
{
    responder_.Reset();
}

// An exception that left a noexcept function would end the process, so a std::exception becomes a
// test failure. The sender gets 0 either way.
int32_t SL_STDCALL Recorder::Deliver(const void* raw) noexcept
{
    const auto* args = static_cast<const NSCallbackArgs*>(raw);
    try {
        static_cast<Recorder*>(args->context)->On(args->atom, args->object, args->data);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "the recorder failed: " << error.what();
    }
    return 0;
}

void Recorder::On(int32_t atom, ServiceObject* object, void* data)
{
    // Looked up once, at the first event; the language makes this initialization safe when events
    // arrive on several threads.
    static const int32_t start = AtomOf(BLSearchEngineApi::kSearchStartEvent);
    static const int32_t match = AtomOf(BLSearchEngineApi::kMatchFoundEvent);
    static const int32_t page = AtomOf(BLSearchEngineApi::kPageCompleteEvent);
    static const int32_t complete = AtomOf(BLSearchEngineApi::kSearchBuildCompleteEvent);
    static const int32_t cancelled = AtomOf(BLSearchEngineApi::kSearchCancelledEvent);
    static const int32_t rebuild = AtomOf(BLSearchEngineApi::kSearchRebuildEvent);
    std::string line;
    if (atom == start) {
        line = "start";
    } else if (atom == match) {
        uint32_t owner = 0;
        EXPECT_EQ(0, BLSearchMatchApi::GetOwnerPageNumber(object, &owner));
        if (length_ == 0) {
            line = "match " + std::to_string(owner);
        } else {
            PDECharIterator begin = nullptr;
            PDECharIterator end = nullptr;
            EXPECT_EQ(0, BLSearchMatchApi::GetBegin(object, &begin));
            EXPECT_EQ(0, BLSearchMatchApi::GetEnd(object, &end));
            // These take over the two handles and release them at the end of the block; Offset
            // merely compares against the raw values meanwhile.
            const ZURA::CharIterator heldBegin(begin);
            const ZURA::CharIterator heldEnd(end);
            line = "match " + std::to_string(owner) + " " + std::to_string(Offset(owner, begin)) + " "
                + std::to_string(Offset(owner, end));
        }
    } else if (atom == page) {
        // The page number is the pointer's own value, not something it points to; a rebuild's
        // data, in contrast, points to two numbers.
        line = "page " + std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    } else if (atom == complete) {
        line = "complete";
    } else if (atom == cancelled) {
        line = "cancelled";
    } else if (atom == rebuild) {
        const auto* range = static_cast<const uint32_t*>(data);
        line = "rebuild " + std::to_string(range[0]) + " " + std::to_string(range[1]);
    }
    {
        // The lock ends before the hook runs, because a hook may call Lines or cause further
        // events, and std::mutex cannot be locked twice by one thread. A waiting test can
        // therefore see a line before its hook has run.
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    changed_.notify_all();
    if (hook_) {
        hook_(line, atom == match ? object : nullptr);
    }
}

// Counts the steps from the page's begin to `at`, so the cost grows with the offset: the match
// from 2 to 4 takes two steps and then four.
uint32_t Recorder::Offset(uint32_t index, PDECharIterator at)
{
    ZURA::Page page;
    EXPECT_EQ(0, ZP_DOCGRAPH(PDDocGetPage)(document_, static_cast<int32_t>(index), page.Receive()));
    ZURA::CharIterator cursor = ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(),
        ZP_READ(PDPageGetCharIteratorAtBeginPage));
    const ZURA::CharIterator end =
        ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(), ZP_READ(PDPageGetCharIteratorAtEndPage));
    uint32_t offset = 0;
    PDBool same = 0;
    while (ZP_READ(PDECharIteratorEqual)(cursor.Get(), at, &same) == 0 && same == 0) {
        // Checked after the comparison, so a match that ends with the page, such as "ab" in "xab"
        // with end 3, is still counted. Without it a wrong iterator would send the walk past the
        // page.
        if (cursor == end) {
            ADD_FAILURE() << "a match of page " << index << " lies behind its end";
            break;
        }
        ++cursor;
        ++offset;
    }
    return offset;
}

std::vector<std::string> Recorder::Lines()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

// Counts over everything recorded since construction, so a line already there ends the wait at
// once and a repeated line needs a higher count. Returns false when the time runs out.
bool Recorder::WaitFor(const std::string& line, size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout,
        [&] { return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line)) >= count; });
}

} // namespace searchtest
