/*
 * Walks a page's drawing sequence and sorts its elements into phrases, images, drawings, shadings
 * and tables, keyed by a counter that gives their order. Images, drawings and Type 3 text are
 * first gathered into runs, which end when certain other kinds of content come between. The run
 * handlers then decide whether elements are kept singly or merged into image groups. All of this
 * shares the counter and the run stacks, so a page has to start with a reset. The last part works
 * on text blocks: it ties their words and line ends to page elements and cuts a block into ranges
 * where other content was drawn between its words.
 */
#include "converter/PageElementExtractor.h"

#include "converter/BaseConverter.h"
#include "converter/TableModel.h"

#include "content/GraphicsObject.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <algorithm>
#include <cmath>

namespace Converter {

namespace Preprocessing {

namespace {

// A first subpath longer than this makes a drawing a picture: the writers'
// shapes take paths of bounded length.
constexpr size_t kMaxSimplePathElements = 1000;

// Orders the corners, so x from 50 to 10 becomes 10 to 50, and sets both flags whatever the input
// had.
Math::Rectangle Normalised(const Math::Rectangle& box)
{
    Math::Rectangle result(std::min(box.x1, box.x2), std::min(box.y1, box.y2), std::max(box.x1, box.x2),
        std::max(box.y1, box.y2));
    result.flag1 = result.flag2 = true;
    return result;
}

// Gives null for an element that is not a graphics object, so callers test the result or must know
// the type.
const Core::GraphicsParameters* StateOf(const Core::PageElement& element)
{
    const auto* object = dynamic_cast<const Core::GraphicsObject*>(&element);
    return object ? &object->GetGraphicsState() : nullptr;
}

bool HasPatternFill(const Core::GraphicsParameters& state)
{
    return state.fillColor && state.fillColor->GetColorSpace()
        && state.fillColor->GetColorSpace()->GetFamily() == Core::ColorSpace::Pattern;
}

// The cast is unchecked: the caller must already know that the element is a phrase, as VisitPhrase
// does.
bool IsType3Phrase(const Core::PageElement& element)
{
    const auto& phrase = static_cast<const Core::CPhrase&>(element);
    const auto& font = phrase.GetTextState().font.font;
    return font && font->IsType3();
}

// Pushes a new empty run unless the top one is empty already, so that the
// next element of the class starts a run only when another class came
// between.
void CloseRun(RunStack& stack)
{
    // Images numbered 0 and 1, a drawing at 2 and an image at 3 leave the image stack as {0, 1},
    // {3}.
    if (stack.empty() || !stack.back().empty())
        stack.emplace_back();
}

// Only the top run can be empty, since CloseRun does not put a new run on an empty one.
void DropEmptyTop(RunStack& stack)
{
    if (!stack.empty() && stack.back().empty())
        stack.pop_back();
}

// Joins a run into one group filed under its lowest index. Boxes without area do not stretch the
// bounds.
ImageGroup MakeGroup(const ElementRun& run)
{
    ImageGroup group;
    bool first = true;
    for (const auto& [index, element] : run) {
        const Math::Rectangle box = Normalised(element->GetBBox());
        if (first) {
            group.bounds = box;
            group.firstIndex = index;
            first = false;
        } else if (IsDegenerate(group.bounds)) {
            // Bounds without area so far are replaced, not united, so that a stray empty box does
            // not pull the group towards its own place.
            group.bounds = box;
        } else if (!IsDegenerate(box)) {
            group.bounds.Unite(box);
        }
        group.bounds.flag1 = group.bounds.flag2 = true;
        group.firstIndex = std::min(group.firstIndex, index);
        group.members.emplace(index, element);
    }
    return group;
}

} // namespace

PageElementExtractor::PageElementExtractor()
{
    Reset();
}

PageElementExtractor::~PageElementExtractor() = default;

void PageElementExtractor::Reset()
{
    counter_ = 0;
    phrases_.clear();
    imageGroups_.clear();
    rasterImages_.clear();
    vectorElements_.clear();
    tables_.clear();
    shadings_.clear();
    pageObjects_.clear();
    // Each stack starts with one empty run, so there is a top run to add to or close.
    for (RunStack* stack : {&imageRuns_, &vectorRuns_, &type3Runs_}) {
        stack->clear();
        stack->emplace_back();
    }
}

void PageElementExtractor::ProcessPage(PageContext* context)
{
    Reset();
    // Set even when null, so that the context of the previous page is not kept.
    page_ = context;
    if (!context)
        return;
    BeginPage(context->page);
    if (context->sequence) {
        // The lock lasts for the walk only and is released at the end of this block, before
        // FinishPage.
        std::unique_ptr<Core::SequenceReadLock> lock;
        if (context->page)
            lock = std::make_unique<Core::SequenceReadLock>(context->page);
        VisitSequence(context->sequence);
    }
    // A run opened by the last CloseRun, or by the reset, may have stayed empty and would
    // otherwise remain on the stack as a run of its own.
    for (RunStack* stack : {&imageRuns_, &vectorRuns_, &type3Runs_})
        DropEmptyTop(*stack);
    FinishPage();
}

void PageElementExtractor::AddToRun(RunStack& stack, const std::shared_ptr<Core::PageElement>& element)
{
    if (stack.empty())
        stack.emplace_back();
    // The counter is not advanced here; the visitor does that after adding, so the key is the
    // element's own number.
    stack.back().emplace(counter_, element);
}

void PageElementExtractor::VisitPhrase(const std::shared_ptr<Core::PageElement>& element)
{
    // The type test must come before IsType3Phrase, which casts without checking. A phrase that is
    // clipped out takes no number.
    if (!element || element->GetType() != Core::PageElementType::Phrase || IsClippedOut(*element))
        return;
    if (TreatsType3TextAsGraphics() && IsType3Phrase(*element))
        AddToRun(type3Runs_, element);
    else
        phrases_.emplace(counter_, element);
    ++counter_;
}

void PageElementExtractor::VisitTextObject(const std::shared_ptr<Core::TextObject>& element)
{
    // Image and drawing runs end after the text object, even if none of its phrases was kept. The
    // Type 3 run stays open, so such text can continue over several text objects.
    Core::PageElementVisitor::VisitTextObject(element);
    CloseRun(imageRuns_);
    CloseRun(vectorRuns_);
}

void PageElementExtractor::AddRasterImage(const std::shared_ptr<Core::PageElement>& element)
{
    // An image that is clipped out neither takes a number nor ends the runs of other classes.
    if (!element || IsClippedOut(*element))
        return;
    AddToRun(imageRuns_, element);
    ++counter_;
    CloseRun(vectorRuns_);
    CloseRun(type3Runs_);
}

void PageElementExtractor::VisitRasterImage(const std::shared_ptr<Core::PageElement>& element)
{
    AddRasterImage(element);
}

void PageElementExtractor::VisitInlineImage(const std::shared_ptr<Core::PageElement>& element)
{
    AddRasterImage(element);
}

void PageElementExtractor::VisitVectorImage(const std::shared_ptr<Core::VectorImage>& element)
{
    if (!element || IsClippedOut(*element))
        return;
    const std::shared_ptr<Core::PageElement> asElement = element;
    bool tablePart = false;
    if (page_) {
        for (const auto& [table, layer] : page_->tableList) {
            if (!table || !table->GetTableElements().count(asElement))
                continue;
            tablePart = true;
            // Many drawings can belong to one table, but the table is filed only at the one it
            // names as its element. The others are used up without entering a run.
            if (table->GetElement() == asElement)
                tables_.emplace(counter_, table);
            break;
        }
    }
    // Table parts join no run but still end all three, so content before and after a table is not
    // merged across it.
    if (tablePart) {
        CloseRun(imageRuns_);
        CloseRun(vectorRuns_);
        CloseRun(type3Runs_);
    } else if (IsComplexVectorImage(*element)) {
        // A complex drawing is treated as a picture and joins the images drawn next to it.
        AddToRun(imageRuns_, asElement);
        CloseRun(vectorRuns_);
        CloseRun(type3Runs_);
    } else {
        AddToRun(vectorRuns_, asElement);
        CloseRun(imageRuns_);
        CloseRun(type3Runs_);
    }
    ++counter_;
}

void PageElementExtractor::VisitShadingImage(const std::shared_ptr<Core::ShadingImage>& element)
{
    if (!element)
        return;
    // A shading of no width or height is kept whatever its clip: the clip
    // test cannot tell where such a box lies.
    if (!IsDegenerate(element->GetBBox()) && IsClippedOut(*element))
        return;
    shadings_.emplace(counter_, element);
    ++counter_;
    CloseRun(imageRuns_);
    CloseRun(vectorRuns_);
    CloseRun(type3Runs_);
}

// Runs up to the threshold go to the handler whole. Larger ones are split by region, and a region
// still above the threshold becomes an image group. With a threshold of 100, a run of 250 split
// into 180 and 70 gives one image group and one handler call.
void PageElementExtractor::ProcessRuns(const RunStack& stack, uint32_t threshold,
    const std::function<void(const ElementRun&)>& handler)
{
    // Fails before anything is stored; otherwise a missing handler would show only at the first
    // run small enough to need it.
    if (!handler)
        throw std::bad_function_call();
    for (const ElementRun& run : stack) {
        if (run.size() <= threshold) {
            handler(run);
            continue;
        }
        for (auto& [index, group] : GroupRegionElements(run)) {
            if (group.members.size() > threshold)
                imageGroups_[index] = std::move(group);
            else
                handler(group.members);
        }
    }
}

void PageElementExtractor::ProcessImageRun(const ElementRun& run)
{
    // Blending is tested first, because a blended element's look depends on what lies beneath it
    // and the run has to stay together.
    if (MergeBlendedRun(run))
        return;
    for (const auto& [index, element] : run)
        CollectImageElement(index, element);
}

bool PageElementExtractor::MergeBlendedRun(const ElementRun& run)
{
    // One element with a blend mode other than 0 is enough to merge the entire run.
    const bool blended = std::any_of(run.begin(), run.end(), [](const auto& entry) {
        const Core::GraphicsParameters* state = entry.second ? StateOf(*entry.second) : nullptr;
        return state && state->blendMode != 0;
    });
    if (!blended)
        return false;
    ImageGroup group = MakeGroup(run);
    imageGroups_[group.firstIndex] = std::move(group);
    return true;
}

void PageElementExtractor::CollectImageElement(int index, const std::shared_ptr<Core::PageElement>& element)
{
    if (!element)
        return;
    switch (element->GetType()) {
    case Core::PageElementType::VectorImage: {
        // Relies on vector images being graphics objects, for which StateOf gives a state.
        const Core::GraphicsParameters& state = *StateOf(*element);
        // A pattern fill or a clip makes the drawing an image group of one. A drawing that joined
        // an image run only because of its long path goes back to the vector elements here.
        if (HasPatternFill(state) || state.HasClip())
            imageGroups_[index] = ImageGroup(index, Normalised(element->GetBBox()), element);
        else
            vectorElements_.emplace(index, element);
        break;
    }
    case Core::PageElementType::RasterImage:
    case Core::PageElementType::InlineImage: rasterImages_.emplace(index, element); break;
    default: break;
    }
}

void PageElementExtractor::CollectVectorRun(const ElementRun& run)
{
    for (const auto& [index, element] : run)
        vectorElements_.emplace(index, element);
}

// Compares bounding boxes only: an element can be kept although the true clip shape hides it. Clip
// boxes of 0 to 50 and 40 to 90 leave 40 to 50, so an element at 60 to 80 is out. Elements without
// a state or a clip are not clipped out.
bool IsClippedOut(const Core::PageElement& element)
{
    const Core::GraphicsParameters* state = StateOf(element);
    if (!state || !state->HasClip())
        return false;
    bool first = true;
    Math::Rectangle clipBox(0, 0, 0, 0);
    for (const auto& object : state->clip->GetObjects()) {
        if (!object)
            continue;
        const Math::Rectangle box = Normalised(object->GetBBox());
        if (first) {
            clipBox = box;
            first = false;
        } else {
            clipBox.Intersect(box);
        }
    }
    // Intersect changes the box it is called on, so the test works on a copy.
    Math::Rectangle box = Normalised(element.GetBBox());
    return !box.Intersect(clipBox);
}

bool IsComplexVectorImage(const Core::VectorImage& image)
{
    const Core::GraphicsParameters& state = image.GetGraphicsState();
    if (state.blendMode != 0 || HasPatternFill(state) || state.HasClip())
        return true;
    // The path is one subpath holding every element of the drawing.
    const Core::CPE_Subpath* path = image.GetPath();
    // The limit itself is still simple: 1000 elements pass and 1001 do not. A drawing without a
    // path is not complex by length.
    return path && path->GetElements().size() > kMaxSimplePathElements;
}

// --- text block ranges ---------------------------------------------------------

namespace {

// A word without parts is only a separator, whose phrase stands in for it and may be null.
std::shared_ptr<Core::PageElement> WordElement(const Core::TextWord& word)
{
    if (!word.parts.empty())
        return word.parts.front().phrase;
    return word.separator.character.phrase;
}

// The line's end is where its last word ends: that word's separator, or
// its last part when it has none.
std::shared_ptr<Core::PageElement> LineEndElement(const Core::TextWord& last)
{
    if (last.separator.character.phrase)
        return last.separator.character.phrase;
    if (!last.parts.empty())
        return last.parts.back().phrase;
    return nullptr;
}

} // namespace

// Lists the block in reading order, each line as its words followed by one line-end entry. Five
// words on lines covering 0 to 3 and 3 to 5 give words 0, 1, 2, an end at 3, words 3, 4 and an end
// at 5.
std::vector<std::pair<TextBlockPosition, std::shared_ptr<Core::PageElement>>>
WalkTextBlock(const Core::TextBlock& block)
{
    std::vector<std::pair<TextBlockPosition, std::shared_ptr<Core::PageElement>>> positions;
    for (size_t p = 0; p < block.paragraphs.size(); ++p) {
        const Core::TextParagraph& paragraph = block.paragraphs[p];
        const size_t words = paragraph.words.size();
        // A paragraph not broken into lines is one line.
        const size_t lines = std::max<size_t>(paragraph.lineStarts.size(), words ? 1 : 0);
        for (size_t l = 0; l < lines; ++l) {
            // Line starts are forced into 0 to the word count, so a negative or too large start
            // cannot index outside the words.
            const size_t begin =
                paragraph.lineStarts.empty() ? 0 : std::min<size_t>(std::max(paragraph.lineStarts[l], 0), words);
            const size_t end = paragraph.lineStarts.empty() ? words : std::min(paragraph.LineEnd(l), words);
            for (size_t w = begin; w < end; ++w)
                positions.push_back({{p, l, w, false}, WordElement(paragraph.words[w])});
            // An empty line still gets its end position, with a null element.
            positions.push_back({{p, l, end, true}, end > begin ? LineEndElement(paragraph.words[end - 1]) : nullptr});
        }
    }
    return positions;
}

// Cuts a block into stretches that can be placed in the drawing order without spanning a split
// index. The result is empty if the first position has no element with a known index.
std::vector<SequenceRange> SplitSequenceIntoRanges(const std::map<std::shared_ptr<Core::PageElement>, int>& indices,
    const TextBlockEntry& entry)
{
    std::vector<SequenceRange> ranges;
    if (!entry.block)
        return ranges;
    const auto positions = WalkTextBlock(*entry.block);
    if (positions.empty() || !positions.front().second)
        return ranges;
    const auto found = indices.find(positions.front().second);
    if (found == indices.end())
        return ranges;

    SequenceRange current{entry.block, found->second, positions.front().first, {}};
    // Kept beside the range, which records only its lowest index; the split test needs both ends.
    int highest = found->second;
    for (const auto& [position, element] : positions) {
        const auto hit = element ? indices.find(element) : indices.end();
        // Positions with no known index cause no split and stay in the current range.
        if (hit == indices.end())
            continue;
        const int v = hit->second;
        const int lowest = std::min(current.lowestIndex, v);
        const int high = std::max(highest, v);
        // The comparison is strict at both ends: a split index of 5 parts 4 from 8 but not 5 from
        // 8. For elements 3, 4, 8 the first range has lowest index 3, and a new one starts at 8.
        const bool split = std::any_of(entry.splitIndices.begin(), entry.splitIndices.end(),
            [&](int s) { return lowest < s && s < high; });
        if (split) {
            // The same position ends one range and starts the next, so the end is exclusive and no
            // word is lost or counted twice.
            current.end = position;
            ranges.push_back(current);
            current = SequenceRange{entry.block, v, position, {}};
            highest = v;
        } else {
            current.lowestIndex = lowest;
            highest = high;
        }
    }
    // The last range ends one paragraph past the final one, which takes in everything that is
    // left.
    current.end = TextBlockPosition{entry.block->paragraphs.size(), 0, 0, false};
    ranges.push_back(current);
    return ranges;
}

} // namespace Preprocessing

} // namespace Converter
