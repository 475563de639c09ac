/*
 * Converts a span of a text block into output text: paragraphs with lines, runs and gaps for
 * ordinary text, or groups of phrases for rotated text. CollectPositions flattens the span into
 * phrases in reading order, and both build methods walk that list. TextObjectBuilder grows a line
 * box phrase by phrase, measures the free space before the next phrase, and records a new piece
 * where the space is too wide to be ordinary spacing. Its per-line state must be closed by
 * FinishLine before another line or paragraph begins. Measurements start in block space and are
 * turned into output units through the page matrix.
 */
#include "docxout/TextExtractor.h"

#include "docx/Hyperlinks.h"

#include "base/Tetragon.h"
#include "content/Phrase.h"
#include "text/TextBlock.h"

#include <algorithm>
#include <cmath>

namespace Converter {

namespace {

// A box with a side shorter than this has no usable extent and is kept out of unions.
constexpr float kDegenerate = 0.0001f;
constexpr float kAngleTolerance = 0.1f;
// Gaps recorded per line; the rest of a line becomes its last piece.
constexpr int kMaxGaps = 64;
// 0.08 cm at one point per 0.0352777 cm: a smaller gap is ordinary spacing.
constexpr float kGapThresholdFactor = 2.2677215f;
// Rotated text spaced wider than this (text units) is cut into groups.
constexpr float kMinimumExtraSpacing = 5;

// The text model's own spaces carry no Unicode value; a space character
// the content shows is a visible glyph like any other.
bool IsSpace(char16_t unicode)
{
    return unicode == 0;
}

bool IsDegenerate(const Math::Rectangle& box)
{
    return std::fabs(box.x2 - box.x1) < kDegenerate || std::fabs(box.y2 - box.y1) < kDegenerate;
}

// A degenerate running box is replaced, not united, so a box that starts as 0, 0, 0, 0 does not
// drag the origin into the line. A degenerate addition leaves a good running box as it was.
void Extend(Math::Rectangle& running, const Math::Rectangle& box)
{
    if (IsDegenerate(running))
        running = box;
    else if (!IsDegenerate(box))
        running.Unite(box);
}

bool Near(float angle, float value)
{
    return std::fabs(angle - value) < kAngleTolerance;
}

// How lengths along and across the line, the start of a line and the
// position of a paragraph are read from a transformed box, by frame angle.
struct Direction {
    // The angle is in degrees, and 90 and -270 name the same quarter turn. Any angle that is
    // neither upright nor that turn takes the last branch of LineStart and ParagraphPosition:
    // lines start at the larger y and paragraphs are placed by x1.
    explicit Direction(float angle)
        : upright(std::fabs(angle) < kAngleTolerance), quarter(Near(angle, 90) || Near(angle, -270))
    {
    }
    float Along(const Math::Rectangle& r) const { return upright ? std::fabs(r.x2 - r.x1) : std::fabs(r.y1 - r.y2); }
    float Across(const Math::Rectangle& r) const { return upright ? std::fabs(r.y1 - r.y2) : std::fabs(r.x2 - r.x1); }
    float LineStart(const Math::Rectangle& r) const
    {
        if (upright)
            return r.x1;
        return quarter ? std::min(r.y1, r.y2) : std::max(r.y1, r.y2);
    }
    float ParagraphPosition(const Math::Rectangle& r) const
    {
        if (upright)
            return std::min(r.y1, r.y2);
        return quarter ? r.x2 : r.x1;
    }
    bool upright;
    bool quarter;
};

// Whether a link's rectangle shares some area with a box (both in page
// space, either orientation).
bool Meets(const Math::Rectangle& link, const Math::Rectangle& box)
{
    // The overlap is the smaller right edge less the larger left edge: spans 10 to 20 and 15 to 30
    // give 20 - 15 = 5. Boxes that just touch give 0 and do not meet; separate ones give a
    // negative value.
    const float width = std::min(std::max(link.x1, link.x2), std::max(box.x1, box.x2))
        - std::max(std::min(link.x1, link.x2), std::min(box.x1, box.x2));
    const float height = std::min(std::max(link.y1, link.y2), std::max(box.y1, box.y2))
        - std::max(std::min(link.y1, link.y2), std::min(box.y1, box.y2));
    return width > 0 && height > 0;
}

// The page's links that can reach the text inside a box: a glyph takes a
// link only where their rectangles overlap, so the others are left out (a
// page may hold tens of thousands of links and of text items).
std::vector<Preprocessing::AnnotationLinkPtr> AnnotationLinks(const LinkList& links, const Math::Rectangle& box)
{
    std::vector<Preprocessing::AnnotationLinkPtr> out;
    for (const auto& link : links) {
        if (!link || !Meets(link->rect, box))
            continue;
        auto annotation = std::make_shared<Preprocessing::AnnotationLink>();
        annotation->rect = link->rect;
        annotation->target = link->target;
        annotation->kind = link->kind;
        out.push_back(std::move(annotation));
    }
    return out;
}

// The separator of a word as the space it stands for: a separator the text
// model made shows one space, whatever its font maps the code it was given
// to (a font without a space code shows another glyph there); and the space
// reaches the next word of the line, as the model lays the words out, so
// that the gap between two words is not taken for a gap between pieces.
std::shared_ptr<Core::CPhrase> AsSpace(const Core::TextLocation& separator)
{
    const std::shared_ptr<Core::CPhrase>& source =
        separator.syntheticPhrase ? separator.syntheticPhrase : separator.character.phrase;
    // A real separator character without extra advance is handed back as it is, shared with the
    // block. In the other cases a copy is changed, so the block's own phrase keeps its symbols.
    // The negated comparison also sends a NaN advance down this path.
    if (!source || (!separator.syntheticPhrase && !(separator.extraAdvance > 0)))
        return source;
    std::shared_ptr<Core::CPhrase> space = source->CreateEmptyCopy();
    Core::SymbolList symbols;
    for (const auto& symbol : source->GetSymbols()) {
        Core::CSymbol& copy = symbols.emplace_back(symbol);
        // IsSpace matches the value 0, so a separator rewritten to U+0020 counts as a visible
        // glyph: VisibleAdvance includes its width and SplitAtSpaces does not cut at it.
        if (separator.syntheticPhrase)
            copy.unicode = u' ';
    }
    const Core::CText_State& state = source->GetTextState();
    const float scale = std::fabs(source->GetRenderingMatrix().a);
    const float unit = state.font.size * state.horizontalScale / 100;
    if (!symbols.empty() && separator.extraAdvance > 0 && std::isfinite(separator.extraAdvance) && scale > 0
        && unit != 0) {
        Core::CSymbol& last = symbols.back();
        // The extra advance is in block units, so the matrix scale is divided out first, and the
        // width is further divided by the font unit. With an extra of 6, a scale of 2 and a 12
        // point font at 100 percent, xAdvance grows by 3 and width by 0.25; VisibleAdvance then
        // yields 0.25 * 12 = 3 more, which the scale turns back into 6.
        const float extra = separator.extraAdvance / scale;
        last.xAdvance += extra;
        last.width += extra / unit;
    }
    space->SetSymbols(std::move(symbols));
    return space;
}

bool IsLastWordOfLine(const Core::TextParagraph& paragraph, size_t word)
{
    // The last word of a paragraph closes a line without being followed by an entry in lineStarts.
    // With ten words and line starts 0 and 4, words 3 and 9 end lines.
    if (word + 1 >= paragraph.words.size())
        return true;
    return std::find(paragraph.lineStarts.begin(), paragraph.lineStarts.end(), static_cast<int32_t>(word + 1))
        != paragraph.lineStarts.end();
}

// Everything about building one text object.
class TextObjectBuilder {
public:
    // The block is dereferenced here, so the caller must have ruled out a null one. Block, links
    // and metrics are held by reference and have to outlive the builder.
    TextObjectBuilder(FontMetricsCorrector& metrics, float scale, const TextItem& item, const ObjectFrame& frame,
        const Math::Matrix& pageMatrix, const LinkList& links)
        : metrics_(metrics),
          scale_(scale),
          block_(*item.block),
          pageMatrix_(pageMatrix),
          allLinks_(links),
          direction_(frame.angle),
          object_(std::make_shared<TextObject>(frame))
    {
    }

    // Runs once per builder, because it fills the single object made in the constructor. The first
    // paragraph entry is appended before any visit, since FinishLine, MarkLineEnd and
    // SetEntryPlace all write to the last entry.
    std::shared_ptr<TextObject> Build(const TextItem& item)
    {
        const std::vector<VisitedPosition> positions = CollectPositions(item);
        // Links are narrowed to this item's text once, before the walk, because LinksOf tests the
        // remaining ones again for the phrases it is given.
        links_ = AnnotationLinks(allLinks_, TextBox(positions));
        const size_t firstParagraph = std::min(item.begin.paragraph, block_.paragraphs.size());
        AppendEntry(firstParagraph);
        if (!positions.empty())
            lineBox_ = metrics_.GetCorrectedBox(*positions.front().phrase);
        const VisitedPosition* previous = nullptr;
        for (size_t i = 0; i < positions.size(); ++i) {
            const VisitedPosition& p = positions[i];
            const VisitedPosition* next = i + 1 < positions.size() ? &positions[i + 1] : nullptr;
            Visit(p, previous, next);
            previous = &p;
        }
        SetEntryPlace();
        // An item may stop in the middle of a line. No position then carries the line end, so the
        // line is closed here and its last run marked.
        if (previous && !previous->lineEnd) {
            FinishLine(Transform(lineBox_));
            MarkLineEnd();
        }
        // Output y grows downwards here: the top comes from the first paragraph's position and the
        // bottom from the last one's position plus height. For upright text this replaces the
        // vertical extent given by the frame.
        if (std::fabs(object_->angle) < kAngleTolerance && !object_->paragraphs.empty()) {
            object_->rect.y2 = object_->paragraphs.front().position;
            object_->rect.y1 = object_->paragraphs.back().position + object_->paragraphs.back().height;
        }
        return object_;
    }

private:
    // Takes the current position with its neighbours: q is the one before and next the one after,
    // either of which may be null at the ends of the item.
    void Visit(const VisitedPosition& p, const VisitedPosition* q, const VisitedPosition* next)
    {
        const Core::CPhrase& element = *p.phrase;
        if (q && q->lineEnd) {
            // Just the horizontal extent restarts on a new line. The vertical extent keeps growing
            // through the paragraph, so that SetEntryPlace can read the height of all its lines
            // from the same box.
            const Math::Rectangle local = element.GetLocalBBox();
            lineBox_.x1 = local.x1;
            lineBox_.x2 = local.x2;
            ClearLine();
        }
        if (q && q->position.paragraph != p.position.paragraph) {
            // The old paragraph has to be finished before AppendEntry, as the line record and the
            // entry's place go to the last entry and are read from the box that still belongs to
            // it.
            if (!q->lineEnd) {
                FinishLine(Transform(lineBox_));
                MarkLineEnd();
            }
            SetEntryPlace();
            lineBox_ = metrics_.GetCorrectedBox(element);
            AppendEntry(p.position.paragraph);
        }
        Extend(lineBox_, metrics_.GetCorrectedBox(element));
        std::vector<TextExtractor::SplitPart> parts = MeasureSpacing(p, next);
        if (parts.empty())
            RecordGap();
        // At a line end FinishLine clears the gap as well, so the phrase is added whole and with
        // no piece after it, even if MeasureSpacing had split it.
        if (p.lineEnd) {
            FinishLine(Transform(lineBox_));
        } else if (!parts.empty()) {
            AddParts(p, parts);
            return;
        }
        // Once the limit is reached the gap is dropped, and the text that follows stays in the
        // line's last piece.
        if (gapCount_ > kMaxGaps - 1)
            gapToNext_ = 0;
        else if (gapToNext_ > 0)
            ++gapCount_;
        object_->AddText(element, p.lineEnd, LinksOf(element), gapToNext_);
    }

    // Leaves the distance to the next phrase in gapToNext_ and the phrase's own unused width in
    // trailingExcess_, both in block units. A non-empty result means the phrase is to be cut at
    // its spaces, with partEnds_ holding one end for each part.
    std::vector<TextExtractor::SplitPart> MeasureSpacing(const VisitedPosition& p, const VisitedPosition* next)
    {
        gapToNext_ = 0;
        trailingExcess_ = 0;
        std::vector<TextExtractor::SplitPart> parts;
        if (gapCount_ >= kMaxGaps)
            return parts;
        const Core::CPhrase& element = *p.phrase;
        const Math::Rectangle box = element.GetLocalBBox();
        const Math::Matrix m = element.GetRenderingMatrix();
        if (!next || next->lineEnd) {
            // Without a next phrase, or with one that closes its line, the phrase is not split. A
            // box 50 wide with 40 of visible glyphs has an excess of 10; a negative result is left
            // for RecordGap to raise to 0.
            trailingExcess_ = std::fabs(box.x2 - box.x1) - std::fabs(TextExtractor::VisibleAdvance(element) * m.a);
            return parts;
        }
        const float x = next->phrase->GetRenderingMatrix().e;
        float negative = 0;
        // The next phrase may start inside this box. With a box from 100 to 150, 40 of visible
        // width and the next phrase at 145, the gap becomes 0 and the overlap of 5 reduces the
        // excess from 10 to 5.
        gapToNext_ = x - box.x2;
        if (gapToNext_ < 0) {
            negative = gapToNext_;
            gapToNext_ = 0;
        }
        float visible = 0;
        parts = TextExtractor::SplitAtSpaces(element, visible);
        const float visibleWidth = std::fabs(visible * m.a);
        trailingExcess_ = std::max(0.0f, std::fabs(box.x2 - box.x1) - visibleWidth + negative);
        const float freeSpace = std::max(0.0f, x - m.e - visibleWidth);
        const float n = static_cast<float>(parts.size());
        // The empty test comes first, so n is not 0 in the divisions. A share below half a unit is
        // not worth a cut, and the phrase stays whole.
        if (parts.empty() || (freeSpace / n > -0.5f && freeSpace / n < 0.5f)) {
            parts.clear();
            return parts;
        }
        // The free space is shared out evenly after every part but the last,
        // which ends where the next element begins.
        float end = m.e;
        partEnds_.clear();
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            // With an origin of 100, the next phrase at 160 and parts 15 and 25 wide at scale 1,
            // the free space is 60 - 40 = 20 and the share 10: the first part ends at 100 + 10 +
            // 15 = 125 and the last at 160.
            end = end + freeSpace / n + std::fabs(parts[i].advance * m.a);
            partEnds_.push_back(end);
        }
        partEnds_.push_back(x);
        return parts;
    }

    // Turns a block length into output units. For a page matrix with a quarter turn a is 0 and c
    // carries the scale, so the sum covers both orientations.
    float Scaled(float value) const { return std::fabs(pageMatrix_.a * value + pageMatrix_.c * value); }

    // Moves the two measurements into output units and starts a new piece if either reaches the
    // threshold. Afterwards gapToNext_ is no longer a width but the next piece's offset from the
    // line start, with 0 meaning that the text runs on.
    void RecordGap()
    {
        if (gapCount_ >= kMaxGaps)
            return;
        const float gap = std::fabs((pageMatrix_.a + pageMatrix_.c) * gapToNext_);
        const float trailing = trailingExcess_ < 0 ? 0 : std::fabs((pageMatrix_.a + pageMatrix_.c) * trailingExcess_);
        gapToNext_ = gap;
        trailingExcess_ = trailing;
        const float threshold = scale_ * kGapThresholdFactor;
        if (gap < threshold && trailing < threshold) {
            gapToNext_ = 0;
            return;
        }
        const float length = direction_.Along(Transform(lineBox_));
        pieceEnd_ = length - trailingExcess_;
        pieceLengths_.push_back(std::max(0.0f, pieceEnd_ - pieceStart_));
        gapToNext_ = length + gapToNext_;
        pieceStart_ = gapToNext_;
    }

    void AddParts(const VisitedPosition& p, const std::vector<TextExtractor::SplitPart>& parts)
    {
        const Math::Matrix m = p.phrase->GetRenderingMatrix();
        // The line box already includes this phrase, so its length is taken off to get back to
        // where the phrase begins.
        pieceEnd_ = direction_.Along(Transform(lineBox_)) - direction_.Along(Transform(p.phrase->GetLocalBBox()));
        for (size_t i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            if (last)
                pieceEnd_ += direction_.Along(Transform(parts[i].phrase->GetLocalBBox()));
            else
                pieceEnd_ += Scaled(std::fabs(parts[i].advance * m.a));
            pieceLengths_.push_back(std::max(0.0f, pieceEnd_ - pieceStart_));
            // A part's end is a block coordinate; less the left edge of the line it becomes the
            // offset at which the following piece starts.
            pieceStart_ = Scaled(partEnds_[i]) - Scaled(lineBox_.x1);
            if (gapCount_ < kMaxGaps) {
                if (pieceStart_ > 0)
                    ++gapCount_;
            } else {
                // Beyond the limit an offset of 0 joins the remaining parts to the current piece.
                pieceStart_ = 0;
            }
            object_->AddText(*parts[i].phrase, last && p.lineEnd, LinksOf(*parts[i].phrase), pieceStart_);
        }
    }

    void FinishLine(const Math::Rectangle& r)
    {
        Preprocessing::LineRecord line;
        line.length = direction_.Along(r);
        line.start = direction_.LineStart(r);
        if (pieceLengths_.empty())
            lineBox_.x2 -= trailingExcess_;
        else
            pieceLengths_.push_back(std::max(0.0f, line.length - pieceStart_));
        line.pieceLengths = pieceLengths_;
        object_->paragraphs.back().lines.push_back(std::move(line));
        ClearLine();
    }

    // For lines closed without a position that carries the line end, where AddText was not told of
    // the break. A paragraph without runs has nothing to mark.
    void MarkLineEnd()
    {
        auto& runs = object_->paragraphs.back().runs;
        if (!runs.empty())
            runs.back().runBreak = true;
    }

    // Must run before the next entry is appended and while lineBox_ still has the paragraph's
    // vertical extent.
    void SetEntryPlace()
    {
        const Math::Rectangle r = Transform(lineBox_);
        Preprocessing::ParagraphEntry& entry = object_->paragraphs.back();
        entry.height = direction_.Across(r);
        entry.position = direction_.ParagraphPosition(r);
    }

    // An index past the last paragraph still gives an entry, with default formatting, so that the
    // later writes to the last entry have a target.
    void AppendEntry(size_t paragraphIndex)
    {
        Preprocessing::ParagraphEntry entry;
        if (paragraphIndex < block_.paragraphs.size()) {
            const Core::TextParagraph& paragraph = block_.paragraphs[paragraphIndex];
            entry.spaceBefore = paragraph.spaceBefore;
            entry.leftIndent = paragraph.leftIndent;
            entry.rightIndent = paragraph.rightIndent;
            entry.firstLineIndent = paragraph.firstLineIndent;
            entry.lineSpacingMode = paragraph.lineSpacingMode;
            entry.lineSpacing = paragraph.lineSpacing;
            entry.alignment = paragraph.alignment;
        }
        object_->paragraphs.push_back(std::move(entry));
    }

    void ClearLine()
    {
        pieceStart_ = 0;
        pieceEnd_ = 0;
        gapToNext_ = 0;
        trailingExcess_ = 0;
        gapCount_ = 0;
        pieceLengths_.clear();
    }

    // A block-space box in output space, the lower edge in y1.
    Math::Rectangle Transform(const Math::Rectangle& box) const
    {
        Math::Tetragon quad = block_.RectToQuad(box);
        pageMatrix_.TransformTetragon(quad);
        Math::Rectangle r = quad.GetBoundingRect();
        std::swap(r.y1, r.y2);
        r.flag1 = true;
        r.flag2 = true;
        return r;
    }

    // The page-space box of the item's text, a little wider than its
    // phrases so that pieces cut from them stay inside.
    Math::Rectangle TextBox(const std::vector<VisitedPosition>& positions) const
    {
        Math::Rectangle box(0, 0, 0, 0);
        bool first = true;
        for (const VisitedPosition& p : positions) {
            if (!p.phrase)
                continue;
            const Math::Rectangle r = block_.RectToQuad(p.phrase->GetLocalBBox()).GetBoundingRect();
            const float x0 = std::min(r.x1, r.x2);
            const float x1 = std::max(r.x1, r.x2);
            const float y0 = std::min(r.y1, r.y2);
            const float y1 = std::max(r.y1, r.y2);
            // The first phrase sets the box outright; uniting it with the initial zeros would
            // stretch it to the origin. Without phrases the result is just the margin around the
            // origin.
            if (first) {
                box = Math::Rectangle(x0, y0, x1, y1);
                first = false;
                continue;
            }
            box.x1 = std::min(box.x1, x0);
            box.y1 = std::min(box.y1, y0);
            box.x2 = std::max(box.x2, x1);
            box.y2 = std::max(box.y2, y1);
        }
        constexpr float kMargin = 1;
        box.x1 -= kMargin;
        box.y1 -= kMargin;
        box.x2 += kMargin;
        box.y2 += kMargin;
        return box;
    }

    Preprocessing::TextAttachments LinksOf(const Core::CPhrase& phrase) const
    {
        Preprocessing::TextAttachments attachments;
        // Most of the cost lies in the glyph boxes, so they are not computed when no link reaches
        // the item.
        if (links_.empty())
            return attachments;
        const Math::Rectangle box = block_.RectToQuad(phrase.GetLocalBBox()).GetBoundingRect();
        std::vector<Math::Rectangle> glyphs;
        for (size_t i = 0; i < phrase.GetSymbols().size(); ++i)
            glyphs.push_back(block_.RectToQuad(phrase.GetSymbolBBox(static_cast<int>(i))).GetBoundingRect());
        for (auto& part : Preprocessing::CollectLinkParts(links_, box, glyphs))
            attachments.push_back(std::move(part));
        return attachments;
    }

    FontMetricsCorrector& metrics_;
    float scale_;
    const Core::TextBlock& block_;
    Math::Matrix pageMatrix_;
    const LinkList& allLinks_;
    std::vector<Preprocessing::AnnotationLinkPtr> links_;
    Direction direction_;
    std::shared_ptr<TextObject> object_;
    // In block space: across, the current line; down, the paragraph's lines so far.
    Math::Rectangle lineBox_{0, 0, 0, 0};
    // Offset of the current piece from the line start in output units, 0 for the first piece.
    float pieceStart_ = 0;
    float pieceEnd_ = 0;
    float gapToNext_ = 0;
    float trailingExcess_ = 0;
    std::vector<float> pieceLengths_;
    // Block-space x positions, index for index with the parts MeasureSpacing returned last.
    std::vector<float> partEnds_;
    int gapCount_ = 0;
};

} // namespace

TextItem WholeBlockItem(const std::shared_ptr<Core::TextBlock>& block, int zOrder)
{
    TextItem item;
    item.block = block;
    item.zOrder = zOrder;
    // The end lies one past the last paragraph, so the walk stops by running out of paragraphs. A
    // null block gives an item without positions.
    item.end.paragraph = block ? block->paragraphs.size() : 0;
    return item;
}

// Walks from begin up to, but not including, end: a word's parts in order, then its separator,
// then the next word. A word with two parts is visited as parts 0 and 1, with its separator at
// part 2. Phrases in the result are not null, which the builders rely on.
std::vector<VisitedPosition> CollectPositions(const TextItem& item)
{
    std::vector<VisitedPosition> out;
    if (!item.block)
        return out;
    const Core::TextBlock& block = *item.block;
    TextPosition at = item.begin;
    // The end is tested for equality, not order, so it has to be a position the walk lands on;
    // otherwise the walk goes on to the end of the block.
    while (at.paragraph < block.paragraphs.size() && !(at == item.end)) {
        const Core::TextParagraph& paragraph = block.paragraphs[at.paragraph];
        if (at.word >= paragraph.words.size()) {
            at = TextPosition{at.paragraph + 1, 0, 0};
            continue;
        }
        const Core::TextWord& word = paragraph.words[at.word];
        VisitedPosition visited;
        visited.position = at;
        if (at.part < word.parts.size()) {
            visited.phrase = word.parts[at.part].phrase;
            ++at.part;
        } else {
            visited.phrase = AsSpace(word.separator);
            visited.lineEnd = IsLastWordOfLine(paragraph, at.word);
            at = TextPosition{at.paragraph, at.word + 1, 0};
        }
        // A word without a separator phrase ends at its last part.
        if (visited.phrase)
            out.push_back(std::move(visited));
        else if (visited.lineEnd && !out.empty())
            out.back().lineEnd = true;
    }
    return out;
}

TextExtractor::TextExtractor(std::shared_ptr<FontRepository> fontRepository, float scale)
    : metrics_(std::move(fontRepository)), scale_(scale)
{
}

// The result does not include the rendering matrix, so callers multiply by its a. A glyph of width
// 0.5 at size 12 and 100 percent adds 6. Character spacing is not counted here.
float TextExtractor::VisibleAdvance(const Core::CPhrase& phrase)
{
    const Core::CText_State& state = phrase.GetTextState();
    float advance = 0;
    for (const auto& symbol : phrase.GetSymbols()) {
        if (!IsSpace(symbol.unicode))
            advance += symbol.width * state.font.size * state.horizontalScale / 100;
    }
    return advance;
}

// Cuts after the model's spaces, those with the value 0. Glyphs A, B, space, C give the parts "A,
// B, space" and "C"; a part's advance leaves out its space. The result is empty when there is no
// such space, and visibleAdvance is set in either case.
std::vector<TextExtractor::SplitPart> TextExtractor::SplitAtSpaces(const Core::CPhrase& phrase, float& visibleAdvance)
{
    const Core::CText_State& state = phrase.GetTextState();
    const Core::SymbolList& symbols = phrase.GetSymbols();
    std::vector<SplitPart> parts;
    visibleAdvance = 0;
    size_t partStart = 0;
    float partAdvance = 0;
    auto makePart = [&](size_t first, size_t last) {
        SplitPart part;
        part.phrase = phrase.CreateEmptyCopy();
        Core::SymbolList copies;
        for (size_t i = first; i <= last; ++i)
            copies.emplace_back(symbols[i]);
        part.phrase->SetSymbols(std::move(copies));
        part.advance = partAdvance;
        parts.push_back(std::move(part));
    };
    for (size_t i = 0; i < symbols.size(); ++i) {
        const Core::CSymbol& symbol = symbols[i];
        if (!IsSpace(symbol.unicode)) {
            const float advance = symbol.width * state.font.size * state.horizontalScale / 100;
            visibleAdvance += advance;
            partAdvance += advance;
            continue;
        }
        // A phrase that is nothing but one space has no text to separate and is not split.
        if (symbols.size() < 2)
            continue;
        makePart(partStart, i);
        partStart = i + 1;
        partAdvance = 0;
    }
    if (partStart < symbols.size() && !parts.empty())
        makePart(partStart, symbols.size() - 1);
    // In a phrase without cuts, letter spacing counts as visible, so that spaced-out text is not
    // taken for excess width.
    if (parts.empty() && state.charSpacing != 0 && symbols.size() > 2)
        visibleAdvance += static_cast<float>(symbols.size() - 2) * state.charSpacing;
    return parts;
}

std::shared_ptr<TextObject> TextExtractor::BuildTextObject(const TextItem& item, const ObjectFrame& frame,
    const Math::Matrix& pageMatrix, const LinkList& links)
{
    if (!item.block)
        return std::make_shared<TextObject>(frame);
    // A fresh builder for each call keeps line and gap state from leaking between objects.
    TextObjectBuilder builder(metrics_, scale_, item, frame, pageMatrix, links);
    return builder.Build(item);
}

// Collects phrases of one format into groups. A line that stays in one group without extra spacing
// waits in pending, to be handed over together with its neighbours of the same format; other
// groups are added singly with their spacing.
std::shared_ptr<RotatedTextObject> TextExtractor::BuildRotatedTextObject(const TextItem& item, const ObjectFrame& frame,
    const Math::Matrix& pageMatrix, LinkList links)
{
    auto object = std::make_shared<RotatedTextObject>(frame, std::move(links));
    if (!item.block)
        return object;
    using Group = std::vector<std::shared_ptr<Core::CPhrase>>;
    Group current;
    std::vector<Group> pending;
    bool plain = true;
    bool lineStart = true;
    float previousExtra = 0;
    std::shared_ptr<Core::CPhrase> previous;
    auto flushPending = [&] {
        if (!pending.empty())
            object->AddLines(pending, *item.block, pageMatrix);
        pending.clear();
    };
    for (const VisitedPosition& p : CollectPositions(item)) {
        if (!lineStart && previous
            && (!Preprocessing::IsSamePhraseFormat(*p.phrase, *previous) || previousExtra != 0)) {
            // Waiting lines come earlier in the text, so they are flushed before this group to
            // keep the order. The same holds at the line end below.
            flushPending();
            object->AddLine(current, *item.block, pageMatrix, previousExtra);
            current.clear();
            // The line has been cut, so its remainder may not join the waiting whole lines even if
            // it has no extra spacing.
            plain = false;
        }
        current.push_back(p.phrase);
        const Math::Rectangle box = p.phrase->GetLocalBBox();
        float extra =
            std::fabs(box.x2 - box.x1) - std::fabs(VisibleAdvance(*p.phrase) * p.phrase->GetRenderingMatrix().a);
        if (extra < kMinimumExtraSpacing)
            extra = 0;
        lineStart = p.lineEnd;
        if (p.lineEnd) {
            if (plain && extra == 0) {
                // The first phrase of the first waiting line stands for the format of them all. It
                // exists because a group receives a phrase before it is stored.
                if (!pending.empty() && !Preprocessing::IsSamePhraseFormat(*pending.front().front(), *p.phrase))
                    flushPending();
                pending.push_back(current);
            } else {
                flushPending();
                object->AddLine(current, *item.block, pageMatrix, extra);
            }
            current.clear();
            plain = true;
        }
        previousExtra = extra;
        previous = p.phrase;
    }
    flushPending();
    // An item that stops inside a line keeps the text of its last group.
    if (!current.empty())
        object->AddLine(current, *item.block, pageMatrix, previousExtra);
    return object;
}

} // namespace Converter
