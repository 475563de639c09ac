/*
 * Turns a page's element sequence into numbered objects and text layers, finds tables among them,
 * then places the text. The visitor edits the sequence as it splits vector images and fills the
 * lists in PrepassObjects; straight vector parts count as rulings, and that count helps decide
 * whether table extraction runs. Text placement reads the table list filled by the search, so
 * FindPageTables must run before PlacePageText, with the same objects passed to both.
 */
#include "converter/TablePrepass.h"

#include "converter/GeometryConversion.h"
#include "converter/PageTextPlacement.h"

#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "graphics/Clip_Object.h"
#include "pages/Page.h"

#include <algorithm>

namespace Converter {

// --- text runs -------------------------------------------------------------------

bool PhrasesStoreWrapper::Blank() const
{
    const std::u16string& text = GetText();
    // Only the plain space counts as blank, so a tab or no-break space lets the run take part in
    // the overlap tests. An empty run is blank too, since all_of is true for an empty range.
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

bool PhrasesStoreWrapper::IntersectsArea(ElementWrapper& other)
{
    return !Blank() && BoxesOverlap(other.GetBoundingBox(), GetBoundingBox());
}

bool PhrasesStoreWrapper::IntersectsPageElement(PageElementWrapper& other)
{
    return !Blank() && BoxesOverlap(other.GetBoundingBox(), GetBoundingBox());
}

bool PhrasesStoreWrapper::IntersectsVectorImage(VectorImageWrapper& other)
{
    return !Blank() && other.IntersectsArea(*this);
}

bool PhrasesStoreWrapper::IntersectsWith(ElementWrapper& other)
{
    return !Blank() && other.IntersectsArea(*this);
}

Math::Rectangle PhrasesStoreWrapper::GetBoundingBox()
{
    Math::Rectangle box = GetBox();
    box.flag1 = box.flag2 = true;
    return box;
}

// --- the collector ---------------------------------------------------------------

ObjectsForTableExtractor::ObjectsForTableExtractor(std::vector<TextLayer>* textLayers, WrapperList* wrappers,
    std::vector<std::shared_ptr<Core::PageElement>>* detachedParts, int* rulingCount, bool outlineConversion)
    : textLayers_(textLayers),
      wrappers_(wrappers),
      detachedParts_(detachedParts),
      rulingCount_(rulingCount),
      outlineConversion_(outlineConversion)
{
    // One layer must exist from the start, because StartNewTextLayer and VisitTextObject call
    // back() without checking.
    textLayers_->emplace_back();
}

void ObjectsForTableExtractor::OnRunClosed(const std::shared_ptr<Core::PhrasesStoreWrapper>& run)
{
    if (auto store = std::dynamic_pointer_cast<PhrasesStoreWrapper>(run))
        wrappers_->push_back(store);
}

std::shared_ptr<Core::PhrasesStoreWrapper> ObjectsForTableExtractor::CreateStore()
{
    return std::make_shared<PhrasesStoreWrapper>(storeNumber_);
}

// Excludes a phrase only when its box misses the clip's box. The clip's real shape isn't
// consulted, so a phrase in the corner of a round clip is kept.
bool ObjectsForTableExtractor::IsExcluded(const Core::CPhrase& phrase)
{
    const std::shared_ptr<Core::CClipping>& clip = phrase.GetGraphicsState().clip;
    if (!clip || clip->IsEmpty())
        return false;
    // The clipping's box: the intersection of its objects' boxes.
    bool first = true;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& object : clip->GetObjects()) {
        if (!object || !object->GetElement())
            continue;
        const Math::Rectangle b = object->GetElement()->GetBBox();
        const float bx0 = std::min(b.x1, b.x2), bx1 = std::max(b.x1, b.x2);
        const float by0 = std::min(b.y1, b.y2), by1 = std::max(b.y1, b.y2);
        if (first) {
            x0 = bx0, y0 = by0, x1 = bx1, y1 = by1;
            first = false;
        } else {
            // Each further object narrows the box: x from 0 to 100 met by 40 to 160 leaves 40 to
            // 100.
            x0 = std::max(x0, bx0), y0 = std::max(y0, by0), x1 = std::min(x1, bx1), y1 = std::min(y1, by1);
        }
    }
    if (first)
        return false;
    return !BoxesOverlap(phrase.GetBBox(), Math::Rectangle(x0, y0, x1, y1));
}

void ObjectsForTableExtractor::StartNewTextLayer()
{
    // An unused last layer is kept, so several pictures in a row start one new layer, not several.
    if (!textLayers_->back().empty())
        textLayers_->emplace_back();
}

void ObjectsForTableExtractor::AddPicture(const std::shared_ptr<Core::PageElement>& element)
{
    StartNewTextLayer();
    wrappers_->push_back(std::make_shared<PageElementWrapper>(element, nextNumber_++));
}

void ObjectsForTableExtractor::VisitShadingImage(const std::shared_ptr<Core::ShadingImage>& element)
{
    AddPicture(std::static_pointer_cast<Core::PageElement>(element));
}

void ObjectsForTableExtractor::VisitRasterImage(const std::shared_ptr<Core::PageElement>& element)
{
    AddPicture(element);
}

void ObjectsForTableExtractor::VisitInlineImage(const std::shared_ptr<Core::PageElement>& element)
{
    AddPicture(element);
}

void ObjectsForTableExtractor::VisitVectorImage(const std::shared_ptr<Core::VectorImage>& element)
{
    StartNewTextLayer();
    ProcessVectorImage(element);
}

void ObjectsForTableExtractor::VisitTextObject(const std::shared_ptr<Core::TextObject>& element)
{
    // CreateStore stamps this number on its stores, so it must be set before the text is
    // processed. Text objects and picture or vector wrappers draw on the same counter, which keeps
    // their numbers in visiting order.
    storeNumber_ = nextNumber_++;
    ProcessTextObject(*element, textLayers_->back());
}

void ObjectsForTableExtractor::VisitSequence(const std::shared_ptr<Core::PageElementSequence>& sequence)
{
    const std::shared_ptr<Core::PageElementSequence> outer = sequence_;
    size_t* outerIndex = index_;
    // The size is read afresh on each turn, because ProcessVectorImage may insert or erase
    // children and move i through index_. Restoring the outer sequence and index afterwards lets a
    // nested sequence leave its parent's position intact.
    for (size_t i = 0; i < sequence->GetChildren().size(); ++i) {
        sequence_ = sequence;
        index_ = &i;
        // Held by value, so the element outlives its removal from the children.
        const std::shared_ptr<Core::PageElement> element = sequence->GetChildren()[i];
        Visit(element);
    }
    sequence_ = outer;
    index_ = outerIndex;
}

void ObjectsForTableExtractor::ProcessVectorImage(const std::shared_ptr<Core::VectorImage>& image)
{
    const bool clipped = ApplyClipPaths(*image, outlineConversion_);
    VectorImageChecker checker(image);
    // When ApplyClipPaths returns false, the image isn't classified and ends up as a plain
    // picture.
    const int kind = clipped ? checker.Classify() : kClassPicture;
    std::vector<VectorImagePart> parts;
    Core::PageElementList& children = sequence_->GetChildren();
    switch (kind) {
    case kClassMixedStroke: {
        VectorImageSplitter(parts, image).Run();
        if (parts.empty())
            break;
        // The parts take the image's place: at index 4, three parts fill 4 to 6 and the index
        // becomes 6, so the loop goes on at 7. Empty results must leave before this, or the image
        // would be erased with nothing in its place.
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(*index_));
        for (size_t k = 0; k < parts.size(); ++k)
            sequence_->Insert(*index_ + k, parts[k].image);
        *index_ += parts.size() - 1;
        AddVectorParts(parts);
        return;
    }
    case kClassStraight: AddVectorParts({{image, true, false}}); return;
    case kClassCurvesAndStraight:
    case kClassCurvesStraightAndRects: {
        VectorImagePartFactory(parts, image).Run();
        // These parts stay out of the page sequence, where the whole image remains; detachedParts_
        // holds them for the caller.
        for (const VectorImagePart& part : parts)
            detachedParts_->push_back(part.image);
        AddVectorParts(parts);
        // Cleared because the fall-through case inserts and registers everything in parts, and
        // these have already been registered.
        parts.clear();
        if (kind == kClassCurvesAndStraight) {
            AddVectorParts({{image, false, false}});
            return;
        }
        [[fallthrough]];
    }
    case kClassCurvesAndRects: {
        SeparateIsolatedRects(image, parts, checker.isolatedRects);
        // The rectangles go in front of the image: two at index 4 push it to 6, and the index
        // follows, so the image isn't visited again.
        for (size_t k = 0; k < parts.size(); ++k)
            sequence_->Insert(*index_ + k, parts[k].image);
        *index_ += parts.size();
        parts.push_back({image, false, false});
        AddVectorParts(parts);
        return;
    }
    default: break;
    }
    wrappers_->push_back(std::make_shared<PageElementWrapper>(image, nextNumber_++));
}

void ObjectsForTableExtractor::AddVectorParts(const std::vector<VectorImagePart>& parts)
{
    for (const VectorImagePart& part : parts) {
        if (part.isStraight) {
            wrappers_->push_back(std::make_shared<VectorImageWrapper>(part.image, ExtractPrimitives(part.image),
                part.isSegmentPart, nextNumber_++));
            ++*rulingCount_;
        } else {
            wrappers_->push_back(std::make_shared<PageElementWrapper>(part.image, nextNumber_++));
        }
    }
}

// --- the pass -------------------------------------------------------------------------

namespace {

// Dissolves nested sequences and marked content into one flat list, in order, and drops phrases
// found directly in a sequence. Vector images are cloned; the rest are shared with the source. The
// unchecked static cast relies on BMC and BDC elements being sequences.
void Flatten(const Core::PageElementSequence& source, Core::PageElementSequence& destination)
{
    for (const auto& element : source.GetChildren()) {
        switch (element->GetType()) {
        case Core::PageElementType::Sequence:
        case Core::PageElementType::BMC:
        case Core::PageElementType::BDC:
            Flatten(static_cast<const Core::PageElementSequence&>(*element), destination);
            break;
        case Core::PageElementType::Phrase: break;
        case Core::PageElementType::VectorImage:
            destination.Add(static_cast<const Core::VectorImage&>(*element).Clone());
            break;
        default: destination.Add(element); break;
        }
    }
}

} // namespace

void CopyPageContent(const std::shared_ptr<Core::Page>& page,
    const std::shared_ptr<Core::PageElementSequence>& destination)
{
    Core::SequenceReadLock content(page);
    if (content.Get())
        Flatten(*content.Get(), *destination);
}

void FindPageTables(PageContext& context, std::vector<std::shared_ptr<Core::PageElement>>& detachedParts, bool grouping,
    bool outlineConversion, PrepassObjects& objects, PrepassReport* report)
{
    std::vector<TextLayer>& textLayers = objects.textLayers;
    WrapperList& wrappers = objects.wrappers;
    int rulingCount = 0;
    if (context.sequence) {
        ObjectsForTableExtractor extractor(&textLayers, &wrappers, &detachedParts, &rulingCount, outlineConversion);
        extractor.VisitSequence(context.sequence);
    }
    // Filled before the limits are tested, so the counts are reported even when no tables are
    // sought.
    if (report) {
        report->rulingCount = rulingCount;
        report->objectCount = wrappers.size();
    }
    // Exactly kMaxRulings rulings still pass, while exactly kMaxCollectedObjects objects don't.
    // Leaving here adds no tables, but the collected objects remain for text placement.
    if (!grouping || rulingCount < 1 || rulingCount > kMaxRulings || wrappers.size() >= kMaxCollectedObjects)
        return;
    std::vector<Math::Rectangle> phrases;
    for (const TextLayer& layer : textLayers)
        for (const auto& [key, stores] : layer)
            for (const auto& store : stores)
                if (auto wrapper = std::dynamic_pointer_cast<PhrasesStoreWrapper>(store))
                    phrases.push_back(wrapper->GetBoundingBox());
    TableList tables;
    ExtractTables(wrappers, tables, phrases, context.sequence);
    // A table's layer is the id of the ruling whose element is the table's anchor, or 0 when it
    // has no anchor or none matches.
    auto layerOf = [&](const std::shared_ptr<Table>& table) {
        const std::shared_ptr<Core::PageElement> anchor = table->GetElement();
        for (const auto& wrapper : wrappers)
            if (auto ruling = std::dynamic_pointer_cast<VectorImageWrapper>(wrapper))
                if (anchor && ruling->GetElement() == anchor)
                    return static_cast<int32_t>(ruling->id);
        return int32_t{0};
    };
    for (const auto& table : tables) {
        context.tableList.emplace_back(table, layerOf(table));
        TableList nested;
        NestedTables(table, nested);
        for (const auto& inner : nested)
            context.tableList.emplace_back(inner, layerOf(inner));
    }
}

void PlacePageText(PageContext& context, PrepassObjects& objects,
    const std::shared_ptr<BaseCellTextParamAnalyser>& analyser, const ProgressFunction& progress)
{
    // The records come from the finished table list, and both placement and FinishCellTexts take
    // them, so the three calls must keep this order.
    CellTextRecordList records;
    CollectCellRecords(context.tableList, records);
    PlaceTextLayers(objects.textLayers, context.textList, records, progress);
    FinishCellTexts(objects.wrappers, context.tableList, records, context.textList, analyser);
}

void TablePrepass(PageContext& context, std::vector<std::shared_ptr<Core::PageElement>>& detachedParts,
    const std::shared_ptr<BaseCellTextParamAnalyser>& analyser, bool grouping, bool outlineConversion,
    const ProgressFunction& progress, PrepassReport* report)
{
    // Declared before objects so that, when there is a page, the read lock covers both steps and
    // is released only after objects is destroyed.
    std::unique_ptr<Core::SequenceReadLock> lock;
    if (context.page)
        lock = std::make_unique<Core::SequenceReadLock>(context.page);
    PrepassObjects objects;
    FindPageTables(context, detachedParts, grouping, outlineConversion, objects, report);
    PlacePageText(context, objects, analyser, progress);
    if (progress) {
        float done = 100;
        progress(done);
    }
}

} // namespace Converter
