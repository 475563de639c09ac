/*
 * Turns one page into a flat list of placed output objects: text, tables, pictures, vector
 * drawings and shadings. Extract has the page's elements sorted into kinds first, then gathers the
 * links, cuts the text blocks where other objects are drawn, and files each result under its
 * drawing index. The ordered map of those indices gives the final list its order. Positions go
 * through one matrix, built by PageMatrix, while links are matched in untransformed page space.
 * ExtractText is shared with the table cells, so both kinds of text get their frames the same way.
 */
#include "docxout/ExtractorChain.h"

#include "docxout/TableExtractor.h"
#include "docxout/TextExtractor.h"
#include "docxout/WordPageElementExtractor.h"

#include "annots/AnnotationsManager.h"
#include "annots/LinkAnnotation.h"
#include "base/Tetragon.h"
#include "navigation/PDFAction.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDFFileSpecification.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "text/TextBlock.h"

#include <charsetkit/Strings.h>

#include <cmath>
#include <map>

namespace Converter {

namespace {

// Slack in degrees around a right angle, so that rounding in a computed angle does not send
// straight text down the rotated path.
constexpr float kAngleTolerance = 0.1f;

// Sine and cosine of an angle in degrees, exact at the quarter turns.
void QuarterExactSinCos(float degrees, float& sine, float& cosine)
{
    // Only the lookup uses the reduced angle: -90 becomes 270, quarter 3, which gives sine -1 and
    // cosine 0. A small residue in place of that 0 would make a mapped y shift slightly with x,
    // and the table grid matches cell edges by exact equality.
    float reduced = std::fmod(degrees, 360.0f);
    if (reduced < 0)
        reduced += 360;
    if (reduced == 0 || reduced == 90 || reduced == 180 || reduced == 270) {
        const int quarter = static_cast<int>(reduced) / 90;
        static const float kSines[] = {0, 1, 0, -1};
        static const float kCosines[] = {1, 0, -1, 0};
        sine = kSines[quarter];
        cosine = kCosines[quarter];
        return;
    }
    const double radians = static_cast<double>(degrees) * 0.017453292;
    sine = static_cast<float>(std::sin(radians));
    cosine = static_cast<float>(std::cos(radians));
}

} // namespace

bool IsFlowTextAngle(float relativeAngle)
{
    // Half turns are not in the list, so 180 and -180 take the rotated path in ExtractText.
    // Negative angles are listed because std::fmod keeps the sign of its first operand.
    for (const float right : {0.0f, 90.0f, 270.0f, -90.0f, -270.0f}) {
        if (std::fabs(relativeAngle - right) < kAngleTolerance)
            return true;
    }
    return false;
}

ExtractedObjectPtr ExtractText(TextExtractor& extractor, const TextItem& item, const Math::Matrix& pageMatrix,
    int pageRotation, const LinkList& links)
{
    if (!item.block)
        return nullptr;
    const Core::TextBlock& block = *item.block;
    std::vector<const Core::CPhrase*> phrases;
    std::vector<VisitedPosition> positions = CollectPositions(item);
    // Without phrases there is no line box to measure, so the item yields no object.
    if (positions.empty())
        return nullptr;
    for (const VisitedPosition& position : positions)
        phrases.push_back(position.phrase.get());
    Math::Tetragon quad = block.RectToQuad(extractor.Metrics().GetLineBox(phrases, true));
    pageMatrix.TransformTetragon(quad);
    Math::Rectangle box = quad.GetBoundingRect();
    // Frames keep the lower edge in y1 and the top edge in y2; the sorting of texts within a table
    // cell relies on this.
    std::swap(box.y1, box.y2);
    box.flag1 = true;
    box.flag2 = true;
    ObjectFrame frame;
    frame.rect = box;
    // The matrix already turns the page, so only the difference counts. A block turned 90 on a
    // page turned 90 gets 0, while the same block on an unturned page gets -90; both are flow
    // text.
    frame.angle = std::fmod(static_cast<float>(pageRotation) - block.rotation, 360.0f);
    frame.mirrored = block.flipped;
    if (IsFlowTextAngle(frame.angle))
        return extractor.BuildTextObject(item, frame, pageMatrix, links);
    return extractor.BuildRotatedTextObject(item, frame, pageMatrix, links);
}

// Links keep the order of the annotations, and their rectangles stay in page space. An annotation
// counts only through the first action of its tree, and actions other than URI and Launch yield no
// link.
LinkList CollectPageLinks(const std::vector<std::shared_ptr<Core::Annotation>>& annotations,
    const std::u16string& documentPath)
{
    LinkList links;
    for (const auto& annotation : annotations) {
        const auto* link = dynamic_cast<const Core::LinkAnnotation*>(annotation.get());
        if (!link || !link->GetActionTree())
            continue;
        const auto* first = link->GetActionTree()->GetTree().GetRoot().firstChild;
        if (!first || !first->value)
            continue;
        const Core::PDFAction& action = *first->value;
        if (action.GetKind() == Core::PDFAction::URI) {
            const auto& uri = static_cast<const Core::PDFActionURI&>(action).GetURI();
            std::u16string target;
            // A failed conversion or an empty address drops the link. The last argument tells the
            // kinds apart: 1 for an address, 2 for a file.
            if (charsetkit::AcpToWide(uri, &target) == 0 && !target.empty())
                links.push_back(std::make_shared<Preprocessing::LinkObject>(link->GetRect(), target, 1));
        } else if (action.GetKind() == Core::PDFAction::Launch) {
            const auto& file = static_cast<const Core::PDFActionLaunch&>(action).GetFileSpecification();
            if (!file || file->GetEmbeddedFile())
                continue;
            const std::u16string path = file->GetAbsolutePath(documentPath);
            if (!path.empty())
                links.push_back(std::make_shared<Preprocessing::LinkObject>(link->GetRect(), path, 2));
        }
    }
    return links;
}

TextItem ToTextItem(const Preprocessing::SequenceRange& range)
{
    // A line's end is the separator of its last word.
    auto convert = [&](const Preprocessing::TextBlockPosition& at) {
        TextPosition position{at.paragraph, at.word, 0};
        // With lineEnd set, word 3 becomes word 2 with a part index one past that word's last
        // part. Word 0 has no word before it, so it is kept as given, and so is a position outside
        // the block.
        if (at.lineEnd && at.word > 0 && range.block && at.paragraph < range.block->paragraphs.size()) {
            const auto& words = range.block->paragraphs[at.paragraph].words;
            if (at.word - 1 < words.size())
                position = TextPosition{at.paragraph, at.word - 1, words[at.word - 1].parts.size()};
        }
        return position;
    };
    TextItem item;
    item.block = range.block;
    item.zOrder = range.lowestIndex;
    item.begin = convert(range.start);
    item.end = convert(range.end);
    return item;
}

namespace Preprocessing {

// tableExtractor_ is built from the member textExtractor_, since the parameter has been moved
// from. The class must therefore declare textExtractor_ before tableExtractor_.
Extractor::Extractor(float unitScale, std::shared_ptr<::Converter::PageElementExtractor> pageElements,
    std::shared_ptr<TextExtractor> textExtractor, std::u16string documentPath,
    std::shared_ptr<::Converter::RasterImageExtractor> rasterImages)
    : unitScale_(unitScale),
      pageElements_(std::move(pageElements)),
      textExtractor_(std::move(textExtractor)),
      tableExtractor_(textExtractor_),
      documentPath_(std::move(documentPath)),
      rasterImages_(std::move(rasterImages)),
      complexImages_(unitScale)
{
}

// Composes a turn, a flip of y, a scale and a shift, applied in that order. The shift comes last
// because it depends on where the crop box ends up. With a scale of 1, no rotation and a crop box
// of 0, 0, 612, 792, the flip puts y between -792 and 0, so 792 is added and the top left corner
// lands on 0, 0.
Math::Matrix Extractor::PageMatrix(int rotation, const Math::Rectangle& cropBox, float pageScale) const
{
    const float k = unitScale_ * 100 * pageScale / 100;
    Math::Matrix m(k, 0, 0, k, 0, 0);
    m = Math::Matrix(1, 0, 0, -1, 0, 0) * m;
    float sine = 0;
    float cosine = 1;
    QuarterExactSinCos(-static_cast<float>(rotation), sine, cosine);
    m = Math::Matrix(cosine, sine, -sine, cosine, 0, 0) * m;
    Math::Tetragon corners(cropBox);
    m.TransformTetragon(corners);
    const Math::Rectangle bounds = corners.GetBoundingRect();
    return m * Math::Matrix(1, 0, 0, 1, -bounds.x1, -std::min(bounds.y1, bounds.y2));
}

ExtractedObjectList Extractor::Extract(PageContext& page, const Math::Matrix& pageMatrix, Common::FileLocker* locker)
{
    if (!page.page)
        return {};
    // The element maps, tables and link annotations read below belong to this page only after this
    // call.
    pageElements_->ProcessPage(&page);
    const PageElementExtractor& elements = *pageElements_;
    const Core::PDFPage* object = page.page->GetPageObject();
    const int rotation = object ? object->GetRotate() : 0;
    const LinkList links = CollectPageLinks(pageElements_->GetLinkAnnotations(), documentPath_);

    // Text is cut wherever another object is drawn between its elements.
    std::map<std::shared_ptr<Core::PageElement>, int> phraseIndices;
    // Inverts the map from index to phrase; emplace keeps the first index should a phrase occur
    // twice.
    for (const auto& [index, phrase] : elements.GetPhrases())
        phraseIndices.emplace(phrase, index);
    std::vector<int> splitIndices;
    for (const ElementMap* map : {&elements.GetRasterImages(), &elements.GetVectorElements(), &elements.GetShadings()})
        for (const auto& entry : *map)
            splitIndices.push_back(entry.first);
    for (const auto& entry : elements.GetImageGroups())
        splitIndices.push_back(entry.first);
    for (const auto& entry : elements.GetTables())
        splitIndices.push_back(entry.first);

    // Keyed by drawing index. Objects under the same key keep the order of the steps below: text,
    // tables, raster images, groups, vector elements, shadings.
    std::map<int, ExtractedObjectList> result;
    // The objects hold their own text: each block goes once its objects
    // are made, rather than all of them stay until the page is written.
    for (auto& block : page.textList) {
        const TextBlockEntry entry{block, splitIndices};
        for (const SequenceRange& range : SplitSequenceIntoRanges(phraseIndices, entry)) {
            const TextItem item = ToTextItem(range);
            if (ExtractedObjectPtr text = ExtractText(*textExtractor_, item, pageMatrix, rotation, links))
                result[item.zOrder].push_back(std::move(text));
        }
        block.reset();
    }
    // The blocks have been consumed, so another call with the same context finds no text unless
    // the list is filled again.
    page.textList.clear();
    for (const auto& [index, candidate] : elements.GetTables()) {
        if (candidate)
            result[index].push_back(tableExtractor_.Extract(*candidate, pageMatrix, rotation, links));
    }
    // Drops a null result, which means that the extractor had nothing to place, and otherwise
    // attaches the link found for the element's untransformed box.
    auto store = [&](int key, ExtractedObjectPtr object, const Core::PageElement* element) {
        if (!object)
            return;
        if (element) {
            if (LinkPtr link = FindLinkForRect(links, element->GetBBox()))
                object->SetLink(std::move(link));
        }
        result[key].push_back(std::move(object));
    };
    // Without a raster extractor these images are omitted, although their indices have already
    // split the text.
    if (rasterImages_) {
        for (const auto& [index, element] : elements.GetRasterImages()) {
            if (element)
                store(index, rasterImages_->Extract(pageMatrix, locker, element, page.page), element.get());
        }
    }
    for (const auto& [index, group] : elements.GetImageGroups()) {
        // One picture per link the members fall under, the unlinked ones
        // first; the others in the order their first member is drawn.
        std::vector<LinkPtr> partitionLinks{nullptr};
        // Slot 0 belongs to the null link and stays empty if every member has a link. Members with
        // links none, A, B, A go to slots 0, 1, 2, 1 and make three pictures.
        std::vector<std::vector<std::shared_ptr<Core::PageElement>>> partitions(1);
        for (const auto& [memberIndex, member] : group.members) {
            if (!member)
                continue;
            const LinkPtr link = FindLinkForRect(links, member->GetBBox());
            size_t slot = 0;
            while (slot < partitionLinks.size() && partitionLinks[slot] != link)
                ++slot;
            if (slot == partitionLinks.size()) {
                partitionLinks.push_back(link);
                partitions.emplace_back();
            }
            partitions[slot].push_back(member);
        }
        for (size_t slot = 0; slot < partitions.size(); ++slot) {
            if (partitions[slot].empty())
                continue;
            ExtractedObjectPtr picture = complexImages_.Extract(partitions[slot], pageMatrix, locker, page.page);
            if (!picture)
                continue;
            if (partitionLinks[slot])
                picture->SetLink(partitionLinks[slot]);
            result[index].push_back(std::move(picture));
        }
    }
    for (const auto& [index, element] : elements.GetVectorElements()) {
        if (element)
            store(index, vectorImages_.Extract(pageMatrix, element, page.page), element.get());
    }
    for (const auto& [index, element] : elements.GetShadings()) {
        if (element)
            store(index, shadingImages_.Extract(pageMatrix, locker, element, page.page), element.get());
    }
    ExtractedObjectList objects;
    for (auto& [key, list] : result)
        objects.insert(objects.end(), list.begin(), list.end());
    return objects;
}

} // namespace Preprocessing

} // namespace Converter
