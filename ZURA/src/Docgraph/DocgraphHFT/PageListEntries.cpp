// Pages as a list (count, get, create, delete, insert, replace, move) and
// the six document signals of DocgraphHFT.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"

#include <notification-service/NSEvent.h>
#include <notification-service/Signaler.h>

#include <atom/atom.h>

#include "base/Rectangle.h"
#include "pages/DocumentPageEdit.h"
#include "pages/Page.h"

#include <numeric>
#include <vector>

namespace Docgraph {

namespace {

// The core keeps a box as left, bottom, right, top.
Math::Rectangle CoreBox(const SLRectF& box)
{
    return Math::Rectangle(box.left, box.bottom, box.right, box.top);
}

// Builds the consecutive page indices that a signal reports: first 3 with count 2 gives {3, 4},
// and a count of 0 gives an empty list.
std::vector<uint32_t> IndexRun(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> indices(count);
    std::iota(indices.begin(), indices.end(), first);
    return indices;
}

void FirePagesChanged(_PDDocRec& doc, PDPageOperation operation, const std::vector<uint32_t>& indices)
{
    // What goes out is a pointer into the vector and its length. The callers build that vector for
    // this one call, so the pointer is good only while the signal fires.
    doc.pagesChanged.Fire(static_cast<int32_t>(operation), indices.data(), static_cast<uint32_t>(indices.size()));
}

// A new page after page `after`; its actual index, which the core decides
// for an `after` past the end.
int32_t CreateOnePage(_PDDocRec& doc, int32_t after, const SLRectF& box, std::shared_ptr<Core::Page>* made)
{
    std::shared_ptr<Core::Page> page = doc.CreatePageObject(after, CoreBox(box));
    // The index is looked up while page still holds the pointer; the move below leaves it null, so
    // the two steps cannot be swapped.
    const int32_t index = doc.FindPageIndex(page);
    if (made != nullptr) {
        *made = std::move(page);
    }
    return index;
}

// first..last name pages of a document of `count` pages.
bool RangeInside(uint32_t first, uint32_t last, int32_t count)
{
    // Both ends are inclusive: with 5 pages 2..4 passes, 2..5 and 4..2 fail, and with 0 pages
    // nothing passes. Once this holds, last is below an int32_t count, so callers can cast both
    // ends to int32_t and compute last + 1 without overflow.
    return first <= last && last < static_cast<uint32_t>(count);
}

// One body serves registering and unregistering for all six signals: the pointer to member picks
// the signal on the record, and connect picks the direction. Callback is deduced from the signal
// and from the callback, so a callback of a different function type does not compile.
template <class Callback>
int32_t Subscribe(PDDoc doc, DocSignal<Callback> _PDDocRec::*signal, Callback callback, void* data, bool connect)
{
    if (doc == nullptr || callback == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // All signals share these two names, so the name given to Guarded tells the direction but not
    // which signal was meant.
    return Guarded(connect ? "PDDocRegisterCallback" : "PDDocUnregisterCallback", [&]() -> int32_t {
        if (connect) {
            (doc->*signal).Connect(callback, data);
        } else {
            (doc->*signal).Disconnect(callback, data);
        }
        return PD_OK;
    });
}

// Fires one of the document's signals; a null document or an argument that
// does not hold answers PD_BAD_ARGUMENT.
template <class Callback, class... Args>
int32_t Notify(PDDoc doc, bool argumentsHold, DocSignal<Callback> _PDDocRec::*signal, const char* entry, Args... args)
{
    // The caller computes argumentsHold before the document is tested here, so that expression may
    // look at the other arguments only and must not dereference doc.
    if (doc == nullptr || !argumentsHold) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded(entry, [&]() -> int32_t {
        (doc->*signal).Fire(args...);
        return PD_OK;
    });
}

} // namespace

int32_t ZURA_STDCALL PDDocGetPage(PDDoc doc, int32_t index, PDPage* out)
{
    return Guarded("PDDocGetPage", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Negative indices are refused before the lookup, so GetPageWithoutLoad is asked only for
        // indices from 0 up.
        if (index < 0) {
            return PD_OUT_OF_RANGE;
        }
        // The handle does not load the page's content: the entries that read
        // content, text or render load it when they first need it, so that
        // callers after the annotations or boxes pay nothing for the content.
        // Asking for the page reads the page tree as far as it only; the
        // count (the whole tree) is read only to tell an index past the end.
        std::shared_ptr<Core::Page> page = doc->GetPageWithoutLoad(index);
        if (page == nullptr && index >= doc->GetPageCount()) {
            return PD_OUT_OF_RANGE;
        }
        // A null page gets this far only when its index lies inside the document; it is refused
        // like a page that has no page object. None of these refusals writes *out.
        if (page == nullptr || page->GetPageObject() == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        *out = (new _PDPageRec(doc, std::move(page)))->AsHandle();
        return PD_OK;
    });
}

// The count needs the whole page tree, whereas PDDocGetPage reads only as far as the page it
// wants, so a caller after a single page does better without asking for the count first.
int32_t ZURA_STDCALL PDDocGetPageCount(PDDoc doc, int32_t* out)
{
    return Guarded("PDDocGetPageCount", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = doc->GetPageCount();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocRegisterPageLoadedCallback(PDDoc doc, PDPageLoadedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::pageLoaded, cb, data, true);
}

int32_t ZURA_STDCALL PDDocUnregisterPageLoadedCallback(PDDoc doc, PDPageLoadedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::pageLoaded, cb, data, false);
}

int32_t ZURA_STDCALL PDDocRegisterAnnotChangedCallback(PDDoc doc, PDAnnotChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::annotChanged, cb, data, true);
}

int32_t ZURA_STDCALL PDDocUnregisterAnnotChangedCallback(PDDoc doc, PDAnnotChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::annotChanged, cb, data, false);
}

// Only a null annotation is refused. The operation and the page index reach the callbacks
// unchecked.
int32_t ZURA_STDCALL PDDocNotifyAnnotChanged(PDDoc doc, int32_t operation, uint32_t pageIndex, PDAnnot annot)
{
    return Notify(doc, annot != nullptr, &_PDDocRec::annotChanged, "PDDocNotifyAnnotChanged", operation, pageIndex,
        annot);
}

int32_t ZURA_STDCALL PDDocRegisterPageContentChangedCallback(PDDoc doc, PDPageContentChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::pageContentChanged, cb, data, true);
}

int32_t ZURA_STDCALL PDDocUnregisterPageContentChangedCallback(PDDoc doc, PDPageContentChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::pageContentChanged, cb, data, false);
}

// An empty list may come with null rects. A null pointer with a count above 0 is refused, since a
// callback would read through it.
int32_t ZURA_STDCALL PDDocNotifyPageContentChanged(PDDoc doc, uint32_t pageIndex, const SLRectF* rects, uint32_t count)
{
    return Notify(doc, rects != nullptr || count == 0, &_PDDocRec::pageContentChanged, "PDDocNotifyPageContentChanged",
        pageIndex, rects, count);
}

int32_t ZURA_STDCALL PDDocRegisterPagesChangedCallback(PDDoc doc, PDPagesChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::pagesChanged, cb, data, true);
}

int32_t ZURA_STDCALL PDDocUnregisterPagesChangedCallback(PDDoc doc, PDPagesChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::pagesChanged, cb, data, false);
}

// Announces a change without making one. The create, delete, insert and move entries below fire
// the same signal themselves, so their callers need not add this call.
int32_t ZURA_STDCALL PDDocNotifyPagesChanged(PDDoc doc, int32_t operation, const uint32_t* indices, uint32_t count)
{
    return Notify(doc, indices != nullptr || count == 0, &_PDDocRec::pagesChanged, "PDDocNotifyPagesChanged", operation,
        indices, count);
}

int32_t ZURA_STDCALL PDDocRegisterAttachmentChangedCallback(PDDoc doc, PDAttachmentChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::attachmentChanged, cb, data, true);
}

int32_t ZURA_STDCALL PDDocUnregisterAttachmentChangedCallback(PDDoc doc, PDAttachmentChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::attachmentChanged, cb, data, false);
}

// A null name is not refused and is passed on as null. The name precedes the operation here, while
// the annotation and pages signals put the operation first.
int32_t ZURA_STDCALL PDDocNotifyAttachmentChanged(PDDoc doc, const char16_t* name, int32_t operation)
{
    return Notify(doc, true, &_PDDocRec::attachmentChanged, "PDDocNotifyAttachmentChanged", name, operation);
}

int32_t ZURA_STDCALL PDDocRegisterOCConfigChangedCallback(PDDoc doc, PDOCConfigChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::ocConfigChanged, cb, data, true);
}

int32_t ZURA_STDCALL PDDocUnregisterOCConfigChangedCallback(PDDoc doc, PDOCConfigChangedCallback cb, void* data)
{
    return Subscribe(doc, &_PDDocRec::ocConfigChanged, cb, data, false);
}

int32_t ZURA_STDCALL PDDocNotifyOCConfigChanged(PDDoc doc)
{
    return Notify(doc, true, &_PDDocRec::ocConfigChanged, "PDDocNotifyOCConfigChanged");
}

// Unlike the signals above, this change is published through the global signaler under a named
// atom and not through a DocSignal on the record.
int32_t ZURA_STDCALL PDDocNotifyBookmarksChanged(PDDoc doc)
{
    if (doc == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    return Guarded("PDDocNotifyBookmarksChanged", [&]() -> int32_t {
        // The atom is looked up on the first call and then kept for the life of the process; C++
        // runs this initialiser once even when several threads arrive together. Starting from -1
        // keeps the value defined if the lookup writes nothing.
        static const int32_t atom = [] {
            int32_t value = -1;
            SLGetAtomFromString("PDDoc_BookmarksChanged_Notification", &value);
            return value;
        }();
        const NSEvent event{atom, nullptr, doc};
        // Without a notification service nothing is sent.
        ns::GlobalSignaler().Notify(&event);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocCreatePage(PDDoc doc, int32_t after, const SLRectF* mediaBox, PDPage* out)
{
    return Guarded("PDDocCreatePage", [&]() -> int32_t {
        if (doc == nullptr || mediaBox == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::Page> page;
        const int32_t index = CreateOnePage(*doc, after, *mediaBox, &page);
        *out = (new _PDPageRec(doc, std::move(page)))->AsHandle();
        // The signal fires last, so when a callback runs the page is in the document and the
        // caller's handle is already set. It reports the index that was found, not after + 1.
        FirePagesChanged(*doc, PD_PAGES_INSERTED, {static_cast<uint32_t>(index)});
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocCreatePages(PDDoc doc, int32_t after, int32_t count, const SLRectF* mediaBox)
{
    return Guarded("PDDocCreatePages", [&]() -> int32_t {
        if (doc == nullptr || mediaBox == nullptr || count <= 0) {
            return PD_BAD_ARGUMENT;
        }
        // The first page settles the real position and the others chain on from it: first = 3 with
        // count = 3 puts the others after 3 and 4, which gives pages 3, 4 and 5. Listeners get one
        // signal for the whole run.
        const int32_t first = CreateOnePage(*doc, after, *mediaBox, nullptr);
        for (int32_t i = 1; i < count; ++i) {
            CreateOnePage(*doc, first + i - 1, *mediaBox, nullptr);
        }
        FirePagesChanged(*doc, PD_PAGES_INSERTED, IndexRun(static_cast<uint32_t>(first), static_cast<uint32_t>(count)));
        return PD_OK;
    });
}

// The range is {first, last}, both inclusive. The two trailing pointers are accepted and ignored.
int32_t ZURA_STDCALL PDDocDeletePages(PDDoc doc, const uint32_t range[2], void*, void*)
{
    return Guarded("PDDocDeletePages", [&]() -> int32_t {
        if (doc == nullptr || range == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const uint32_t first = range[0], last = range[1];
        if (!RangeInside(first, last, doc->GetPageCount())) {
            return PD_OUT_OF_RANGE;
        }
        // Pages go from the highest down, so no removal shifts a page still to be removed. For
        // 2..4 index starts at 5 and the removals are 4, 3 and 2. Comparing before the decrement
        // also ends the loop for first = 0, where index >= 0 would hold for ever on an unsigned
        // value.
        for (uint32_t index = last + 1; index-- > first;) {
            doc->RemovePage(static_cast<int32_t>(index));
        }
        // These are the positions the pages had before the removal; by the time callbacks run, the
        // indices no longer name those pages.
        FirePagesChanged(*doc, PD_PAGES_DELETED, IndexRun(first, last - first + 1));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocInsertPages(PDDoc doc, int32_t after, PDDoc source, const uint32_t range[2], void*, void*)
{
    return Guarded("PDDocInsertPages", [&]() -> int32_t {
        if (doc == nullptr || source == nullptr || range == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const uint32_t first = range[0], last = range[1];
        // The range is checked against the source, the position against the receiving document. An
        // after of -1 means the front, and it is the only value that passes when the receiving
        // document has no pages.
        if (!RangeInside(first, last, source->GetPageCount()) || after < -1 || after >= doc->GetPageCount()) {
            return PD_OUT_OF_RANGE;
        }
        std::vector<int32_t> pages(last - first + 1);
        std::iota(pages.begin(), pages.end(), static_cast<int32_t>(first));
        Core::InsertPageContext context;
        if (!doc->InsertPages(*source, after, pages, context)) {
            return PD_FAILED;
        }
        // Source pages 2..4 inserted with after = 0 are reported as 1, 2 and 3, their places in
        // the receiving document. A failed insertion has returned above and fires nothing.
        FirePagesChanged(*doc, PD_PAGES_INSERTED, IndexRun(static_cast<uint32_t>(after + 1), last - first + 1));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocReplacePage(PDDoc doc, PDPage page, int32_t index)
{
    return Guarded("PDDocReplacePage", [&]() -> int32_t {
        if (doc == nullptr || page == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Only a page of this document can take another's place: the core
        // page belongs to its own document's file.
        if (page->doc.get() != doc) {
            return PD_BAD_ARGUMENT;
        }
        // Any negative index means the first page.
        const int32_t target = index < 0 ? 0 : index;
        if (target >= doc->GetPageCount()) {
            return PD_OUT_OF_RANGE;
        }
        const int32_t current = doc->FindPageIndex(page->page);
        // A page already in its target place must stop here, because the next step would remove
        // that very page.
        if (current == target) {
            return PD_OK;
        }
        doc->RemovePage(target);
        if (current < 0) {
            doc->InsertPageObject(target - 1, page->page);
        } else {
            // The index is looked up again because the removal may have shifted the page. A page
            // at 5 replacing page 2 is at 4 after the removal and moves behind page 1, to index 2.
            // A page at 1 replacing page 4 ends at 3, since its own departure moves the others
            // down by one.
            doc->MovePage(doc->FindPageIndex(page->page), target - 1);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDocMovePages(PDDoc doc, int32_t target, uint32_t first, uint32_t last, void*, void*)
{
    return Guarded("PDDocMovePages", [&]() -> int32_t {
        if (doc == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // One count serves the whole call, since moving pages does not change how many there are.
        const int32_t count = doc->GetPageCount();
        if (!RangeInside(first, last, count) || target < -1 || target >= count) {
            return PD_OUT_OF_RANGE;
        }
        const auto from = static_cast<int32_t>(first), to = static_cast<int32_t>(last);
        // A block cannot go after one of its own pages.
        if (target >= from && target <= to) {
            return PD_BAD_ARGUMENT;
        }
        // The block lies behind the target, so it is moved front page first and each page goes
        // after the one just placed: with target 0 and pages 3..4, page 3 goes after 0 and page 4
        // after 1. In the other branch the block lies before the target and goes last page first:
        // with target 4 and pages 1..2, page 2 goes after 4, then page 1 after 3. Both keep the
        // block's own order.
        if (to >= target + 1) {
            for (int32_t i = 0; i <= to - from; ++i) {
                doc->MovePage(from + i, target + i);
            }
        } else {
            for (int32_t i = 0; i <= to - from; ++i) {
                doc->MovePage(to - i, target - i);
            }
        }
        // The list for a move has its own layout: the target comes first, then the old indices of
        // the moved pages. Target 4 with pages 1..2 gives {4, 1, 2}; a target of -1 appears as
        // 4294967295.
        std::vector<uint32_t> indices{static_cast<uint32_t>(target)};
        for (uint32_t i = first; i <= last; ++i) {
            indices.push_back(i);
        }
        FirePagesChanged(*doc, PD_PAGES_MOVED, indices);
        return PD_OK;
    });
}

} // namespace Docgraph
