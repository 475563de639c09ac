// The "TextCopy" selection: fills the outline of the characters of a
// `CharRange` on each page it touches, hit-tests points against that
// outline and tells the view where the run starts.
#include "SelectionService.h"

#include "common/AutoRegistration.h"
#include "common/Support.h"

#include <bl/details/CharRange.h>
#include <bl/details/Document.h>
#include <bl/details/Selections.h>
#include <docgraph-proxy/Page.h>
#include <docgraph-proxy/ProxyTables.h>
#include <graphics/GraphicsTypes.h>

#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/GraphicsCalls.h>
#include <support-proxy/Options.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace domainflow {

using BLText::CharRange;
using BLText::CharRangePtr;
using BLText::OrderedEnds;

namespace {

using SODetails::BasicServiceObjectPtr;

uint32_t PageIndexOf(const ZURA::CharIterator& at)
{
    return ZURA::CharIteratorSupport::GetPageIndexByCharIterator(at);
}

// The page can still be empty after a successful call, which BuildOutline tests for.
ZURA::Page PageOf(ServiceObject* document, uint32_t index)
{
    ZURA::Page page;
    SODetails::CheckCallResult(document, BLDocumentApi::GetPage(document, index, page.Receive()));
    return page;
}

// Init supplies the document, the range and the brush. HitTest, Draw and GetDestination then
// rebuild the outline from the range as it stands, so nothing has to be invalidated when the range
// changes. Each rebuild also replaces quads_, which GetNumQuads and GetQuadPoints read.
class TextCopySelection {
public:
    // The connection goes first, so a change of the range, which others may still share, cannot
    // start RefreshPages on members already dropped. The document goes last, after the pages and
    // the range taken from it.
    ~TextCopySelection()
    {
        connection_.disconnect();
        quads_.clear();
        brush_.Reset();
        graphics_.Reset();
        pages_.clear();
        range_.reset();
        document_.Reset();
    }

    int32_t GetType(int32_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = AtomOf("TextCopy");
        return SO_OK;
    }

    // `data` is the address of a CharRangePtr, not of the range. The pointer is copied, so the
    // caller's may be a local variable, while the range itself stays shared and later changes to
    // it are seen here.
    int32_t Init(ServiceObject* document, void* data)
    {
        if (document == nullptr || data == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (document != document_.get()) {
            document_ = BasicServiceObjectPtr::Share(document);
        }
        graphics_ = Query("GraphicsService");
        const TypedValue::Colour colour =
            TypedValue::Get(__TypeSettingOptions::Instance().LookAndFeel.TextCopySelectionColor);
        // Dropped before the service is tested, so a second Init without a graphics service does
        // not keep the earlier brush.
        brush_.Reset();
        if (graphics_) {
            graphics_calls::service::CreateSolidBrush(graphics_.get(), colour, brush_.Receive());
        }
        CharRangePtr range = *static_cast<CharRangePtr*>(data);
        if (!range) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "TextCopySelection::Init",
                "App\\src\\domainflow\\text_copy_selection", 36);
        }
        range_ = std::move(range);
        // Assigning to the scoped connection cuts the one from an earlier Init, so a replaced
        // range no longer calls back. Nothing is fetched here: pages_ stays as it was until the
        // range first signals a change.
        connection_ = range_->changed.connect([this] { RefreshPages(); });
        return SO_OK;
    }

    // Entries a text copy has nothing to do for.
    int32_t Done() { return SO_SUCCESS_1; }
    int32_t GetSelectionData(void*) { return SO_SUCCESS_1; }
    int32_t DrawHighlight(void*, void*) { return SO_SUCCESS_1; }
    int32_t GetProperties(void*) { return SO_SUCCESS_1; }

    // `point` holds x and then y, in the page space of the outline. Before Init the answer is
    // SO_SUCCESS_1 with *out untouched; afterwards *out is 0 unless the outline contains the
    // point.
    int32_t HitTest(int32_t page, const float* point, uint8_t* out)
    {
        if (point == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (!range_) {
            return SO_SUCCESS_1;
        }
        *out = 0;
        // The sign is tested before the cast, because page -1 would turn into 4294967295.
        if (page >= 0 && WithinRange(static_cast<uint32_t>(page))) {
            BasicServiceObjectPtr outline = BuildOutline(static_cast<uint32_t>(page));
            if (outline) {
                graphics_calls::geometry::FillContainsPoint(outline.get(), graphics::GPoint{point[0], point[1]}, out);
            }
        }
        return SO_OK;
    }

    int32_t Draw(ServiceObject* target, int32_t page)
    {
        if (target == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (!range_) {
            return SO_SUCCESS_1;
        }
        // The ends are tested for being empty before WithinRange looks up their pages, since that
        // lookup raises for a missing end. A range with nothing in it is no error: the call
        // succeeds without drawing.
        if (range_->begin.IsEmpty() || range_->end.IsEmpty() || range_->begin == range_->end || page < 0) {
            return SO_OK;
        }
        if (!WithinRange(static_cast<uint32_t>(page))) {
            return SO_OK;
        }
        BasicServiceObjectPtr outline = BuildOutline(static_cast<uint32_t>(page));
        // The brush is tested by itself because its creation may have yielded none although the
        // graphics service exists.
        if (outline && brush_) {
            graphics_calls::target::FillGeometry(target, outline.get(), brush_.get());
        }
        return SO_OK;
    }

    // Reports the page of the earlier end and the bounds of the part on that page: a range over
    // pages 3 to 5 gives page 3 and the box of its characters there. Without an outline *page is
    // still set, but rect keeps the caller's values.
    int32_t GetDestination(int32_t* page, float* rect)
    {
        if (page == nullptr || rect == nullptr) {
            return SO_BAD_PARAMETER;
        }
        if (!range_) {
            return SO_SUCCESS_1;
        }
        ZURA::CharIterator first, last;
        OrderedEnds(*range_, &first, &last);
        const uint32_t index = PageIndexOf(first);
        BasicServiceObjectPtr outline = BuildOutline(index);
        if (outline) {
            graphics::GRect bounds{};
            graphics_calls::geometry::GetBounds(outline.get(), nullptr, &bounds);
            rect[0] = bounds.x0;
            rect[1] = bounds.y0;
            rect[2] = bounds.x1;
            rect[3] = bounds.y1;
        }
        *page = static_cast<int32_t>(index);
        return SO_OK;
    }

    // The count belongs to the outline built last, whichever page that was for, and is 0 before
    // the first.
    int32_t GetNumQuads(int32_t* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = static_cast<int32_t>(quads_.size());
        return SO_OK;
    }

    // `out` must have room for as many quads as GetNumQuads reports, as no size is passed in. A
    // Draw, HitTest or GetDestination between the two calls may change that number.
    int32_t GetQuadPoints(float* out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!quads_.empty()) {
            std::memcpy(out, quads_.data(), quads_.size() * sizeof(PDEQuad));
        }
        return SO_OK;
    }

    BLSelectionApi::OnChangedList OnChanged;
    BLSelectionApi::OnShownList OnShown;
    BLSelectionApi::OnHiddenList OnHidden;

private:
    // Whether page `index` lies between the pages of the range's two stored
    // ends (a missing end fails the page lookup, which raises).
    bool WithinRange(uint32_t index) const
    {
        // The stored ends may come in either order: ends on pages 7 and 4 cover pages 4 to 7.
        const uint32_t a = PageIndexOf(range_->begin);
        const uint32_t b = PageIndexOf(range_->end);
        return index >= std::min(a, b) && index <= std::max(a, b);
    }

    void RefreshPages()
    {
        // With an unusable range the previous pages are kept, not cleared.
        if (!range_ || range_->begin.IsEmpty() || range_->end.IsEmpty() || range_->begin == range_->end || !document_) {
            return;
        }
        const uint32_t a = PageIndexOf(range_->begin);
        const uint32_t b = PageIndexOf(range_->end);
        // Collected aside and moved in at the end, so pages_ stays whole if fetching one of the
        // pages raises.
        std::vector<ZURA::Page> pages;
        for (uint32_t p = std::min(a, b); p <= std::max(a, b); ++p) {
            pages.push_back(PageOf(document_.get(), p));
        }
        pages_ = std::move(pages);
    }

    // The characters of the range on page `index`: [start, stop).
    bool PagePart(uint32_t index, const ZURA::Page& page, ZURA::CharIterator* start, ZURA::CharIterator* stop) const
    {
        ZURA::CharIterator first, last;
        OrderedEnds(*range_, &first, &last);
        if (first.IsEmpty() || last.IsEmpty() || first == last) {
            return false;
        }
        // The ends are ordered here, so a <= b. For a range from page 2 to page 5, page 2 runs
        // from `first` to the page's end, pages 3 and 4 run from beginning to end, and page 5 runs
        // from its beginning to `last`. If both ends share a page, both are used as they are.
        const uint32_t a = PageIndexOf(first);
        const uint32_t b = PageIndexOf(last);
        if (index < a || index > b) {
            return false;
        }
        *start = index == a ? std::move(first)
                            : ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(),
                                ZP_READ(PDPageGetCharIteratorAtBeginPage));
        *stop = index == b ? std::move(last)
                           : ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor(page.Get(),
                               ZP_READ(PDPageGetCharIteratorAtEndPage));
        return true;
    }

    // The outline of the range's characters on page `index` in page space:
    // one rectangle per rightward run of upright characters sharing bottom
    // and top within 1.0, one closed quad per other character.
    BasicServiceObjectPtr BuildOutline(uint32_t index)
    {
        // An empty result means there is nothing to show, and the callers treat it so.
        if (!document_ || !graphics_) {
            return {};
        }
        ZURA::Page page = PageOf(document_.get(), index);
        if (!page) {
            return {};
        }
        ZURA::ContentWrapper content = page.GetReadContent();
        int32_t blocks = 0;
        CheckTable(ZP_READ(PDPageGetNumTextBlocks)(page.Get(), &blocks), "TextCopySelection::BuildOutline");
        if (blocks == 0) {
            return {};
        }
        ZURA::CharIterator at, stop;
        if (!PagePart(index, page, &at, &stop) || at.IsEmpty() || stop.IsEmpty() || at == stop) {
            return {};
        }
        BasicServiceObjectPtr geometry;
        graphics_calls::service::CreateGeometry(graphics_.get(), geometry.Receive());
        if (!geometry) {
            return {};
        }
        // Cleared only once a geometry exists, so the early returns above leave the quads of the
        // previous outline in place.
        quads_.clear();
        // The rectangle still being widened; it is not part of the geometry until flush adds it.
        std::optional<graphics::GRect> run;
        auto flush = [&] {
            if (run) {
                graphics_calls::geometry::Rectangle(geometry.get(), &*run);
                run.reset();
            }
        };
        for (; at < stop; ++at) {
            PDEQuad q{};
            CheckTable(ZP_READ(PDECharIteratorGetCharQuad)(at.Get(), &q), "TextCopySelection::BuildOutline");
            quads_.push_back(q);
            const PDEPoint* p = q.points;
            // Corners 0 and 3 are opposite each other, as are 1 and 2, and both pairs must span
            // the same box. Corners (10,20), (16,20), (10,30), (16,30) pass; with corner 1 at
            // (16,22) the lowest y values are 20 and 22, so the character is drawn as a quad. The
            // comparison is exact, so even a slight slant counts.
            const bool upright = std::min(p[0].x, p[3].x) == std::min(p[1].x, p[2].x)
                && std::max(p[0].x, p[3].x) == std::max(p[1].x, p[2].x)
                && std::min(p[0].y, p[3].y) == std::min(p[1].y, p[2].y)
                && std::max(p[0].y, p[3].y) == std::max(p[1].y, p[2].y);
            if (upright) {
                graphics::GRect box{p[0].x, p[0].y, p[0].x, p[0].y};
                for (int i = 1; i < 4; ++i) {
                    box.x0 = std::min(box.x0, p[i].x);
                    box.y0 = std::min(box.y0, p[i].y);
                    box.x1 = std::max(box.x1, p[i].x);
                    box.y1 = std::max(box.y1, p[i].y);
                }
                if (!run) {
                    run = box;
                } else if (std::fabs(run->y0 - box.y0) < 1.0f && std::fabs(run->y1 - box.y1) < 1.0f && box.x0 > run->x0
                    && box.x1 > run->x1) {
                    // Only the right edge moves, so a run from x 10 to 16 followed by a box from
                    // 18 to 24 becomes 10 to 24, gap included. Bottom and top stay those of the
                    // first character, so small differences cannot add up along the line.
                    run->x1 = box.x1;
                } else {
                    // A box on another line, of another height or not further right ends the run
                    // and starts the next.
                    flush();
                    run = box;
                }
            } else {
                // Ends the run, so upright characters on either side of a slanted one are not
                // joined across it.
                flush();
                graphics_calls::geometry::BeginFigure(geometry.get(), graphics::GPoint{p[0].x, p[0].y});
                graphics_calls::geometry::LineTo(geometry.get(), graphics::GPoint{p[1].x, p[1].y});
                // Corner 3 comes before corner 2 because the path must follow the edge: 0, 1, 3, 2
                // goes round the quad, while 0, 1, 2, 3 would cross itself.
                graphics_calls::geometry::LineTo(geometry.get(), graphics::GPoint{p[3].x, p[3].y});
                graphics_calls::geometry::LineTo(geometry.get(), graphics::GPoint{p[2].x, p[2].y});
                graphics_calls::geometry::EndFigure(geometry.get());
            }
        }
        // The last run has no character after it to end it.
        flush();
        return geometry;
    }

    BasicServiceObjectPtr document_;
    CharRangePtr range_;
    // The pages covered when the range last changed; BuildOutline fetches its page anew and does
    // not read these.
    std::vector<ZURA::Page> pages_;
    BasicServiceObjectPtr graphics_;
    BasicServiceObjectPtr brush_;
    // One entry per character in text order, including the upright ones that the geometry merges
    // into runs.
    std::vector<PDEQuad> quads_;
    boost::signals2::scoped_connection connection_;
};

using TextCopySelectionObject =
    SODetails::ServiceObjectCppTheConcrete<BLSelectionApi::Interface<TextCopySelection>, TextCopySelection>;
static_assert(TextCopySelectionObject::Interface::tableSize == BLSelectionApi::kTableSize);

// Keeps no state; each selection it makes still needs Init to get its document and range.
class TextCopySelectionFactory {
public:
    int32_t CreateSelection(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = TextCopySelectionObject::Create().Detach();
        return SO_OK;
    }
};

using TextCopySelectionFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<BLSelectionFactoryApi::Interface<TextCopySelectionFactory>,
        TextCopySelectionFactory>;

} // namespace

BasicServiceObjectPtr CreateTextCopySelection()
{
    return TextCopySelectionObject::Create();
}

// Puts the factory on the list that BLSelectionServiceImpl drains in its constructor, so this
// object must be constructed before the service is.
AutoRegistration g_textCopySelection{&SelectionList, "TextCopy", TextCopySelectionFactoryObject::Create()};

} // namespace domainflow
