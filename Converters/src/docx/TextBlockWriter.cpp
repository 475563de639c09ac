/*
 * Writes extracted text blocks as Word paragraphs that keep the lines, widths and vertical places
 * the text had on the PDF page. For each paragraph entry the spacing comes first, then the tab
 * stops, then the runs: these are split into visual lines, and each line into pieces that end at a
 * tab or a line end. A piece is held to its measured width by w:fitText together with a character
 * spacing. Positions and heights arrive in centimetres and become twips, points or half-points
 * only when stored. The ParagraphProperty passed along is shared state that gathers the settings,
 * so the left indent has to be set before tab stops or runs use it.
 */
#include "docx/TextBlockWriter.h"

#include "converter/FontRepository.h"
#include "docx/Hyperlinks.h"
#include "docx/MainStream.h"
#include "word/FontMetricsCorrector.h"

#include <algorithm>
#include <cmath>

namespace Converter::WordConverter {

namespace {

using Preprocessing::LineRecord;
using Preprocessing::LinkParts;
using Preprocessing::LinkRun;
using Preprocessing::ParagraphEntry;
using Preprocessing::TextParams;

constexpr float kTwipsPerCm = 566.92914f;
constexpr float kPointsPerCm = 28.35f;
// Tab stops tried per paragraph; later stops are ignored.
constexpr int kMaxTabStops = 64;
// The gap left between a block's right edge and its column's.
constexpr float kRightSlack = 0.2f;
// A box side shorter than this, in cm, counts as zero when cell blocks are united.
constexpr float kDegenerate = 0.0001f;

// The corners of a box may come in either order; y grows downwards, so the smaller one is the top.
float Top(const Math::Rectangle& box)
{
    return std::min(box.y1, box.y2);
}

void AddTabStop(ParagraphProperty& paragraph, float stop)
{
    if (paragraph.tabStopsTried >= kMaxTabStops)
        return;
    // Counted before the value is checked, so a stop dropped for lying under 0.01 cm uses up one
    // of the tries as well.
    ++paragraph.tabStopsTried;
    const float value = Round3(stop);
    if (value >= 0.01f)
        paragraph.tabStops.insert(value);
}

// The link parts of a run, annotation links first; addresses written in
// the text are detected for runs that have none.
std::vector<LinkParts> CollectRunLinks(const std::vector<TextParams>& runs)
{
    // linkRuns keeps one entry per run, empty runs included, so that the result can be indexed
    // with the run's own number.
    std::vector<LinkRun> linkRuns(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        linkRuns[i].text = runs[i].text;
        linkRuns[i].lineEnd = runs[i].runBreak;
        LinkParts parts;
        for (const auto& attachment : runs[i].attachments) {
            if (auto part = std::dynamic_pointer_cast<Preprocessing::LinkPart>(attachment))
                parts.push_back(std::move(part));
        }
        linkRuns[i].SetLinks(parts);
    }
    // Needs the texts, line ends and annotation links of the whole paragraph in place, since it
    // looks at all its runs together.
    Preprocessing::DetectParagraphLinks(linkRuns.begin(), linkRuns.end());
    std::vector<LinkParts> links(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        links[i] = std::move(linkRuns[i].links);
    return links;
}

// The family a run is written in and its size in points as written.
std::u16string RunFontName(const GlobalContext& context, const TextParams& run)
{
    return context.fontRepository
        ? context.fontRepository->GetFontName(run.family, run.serif, run.fontFlag, run.fixedPitch)
        : run.family;
}

// The exact comparison is made after scaling: 10 pt at scale 1 becomes 9.5, as does 20 pt at scale
// 0.5, while 10.5 stays as it is. PieceSpacing measures with this same size, so the spacing fits
// what is really written.
float RunFontSize(const GlobalContext& context, const TextParams& run)
{
    const float size = context.scale * run.size;
    // Word shows 10 pt text wider than the PDF did; half a point less keeps
    // its lines.
    return size == 10 ? 9.5f : size;
}

// The last run of the piece that starts at run first: the run after which a
// tab or the line's end comes.
size_t PieceEnd(const ParagraphEntry& entry, size_t first, size_t last)
{
    // The offset is rounded just as in WriteLineRuns, so both agree on where a tab comes: an
    // offset of 0.0004 cm is none. The last run needs no test because it ends the piece in any
    // case.
    for (size_t run = first; run < last; ++run) {
        if (Round3(entry.runs[run].runOffset) > 0 || entry.runs[run].runBreak)
            return run;
    }
    return last;
}

// The character spacing (twips, added after every character) that gives
// the runs [first, last] the width they have on the PDF page (pieceLength,
// cm) in the faces a reader shows them in. Readers do not all honour
// w:fitText, and the installed stand-in of a font is seldom as wide as
// the PDF's own: a line wider than its place wraps and pushes everything
// after it down. Rounded down so that a fitted line never grows past its
// place; 0 when the runs cannot be measured.
float PieceSpacing(const GlobalContext& context, const ParagraphEntry& entry, size_t first, size_t last,
    float pieceLength)
{
    // A negative length is a spacing rather than a width, and there is nothing to fit it to.
    if (!context.textMeter || pieceLength < 0.01f)
        return 0;
    float natural = 0;
    size_t characters = 0;
    for (size_t run = first; run <= last; ++run) {
        const TextParams& params = entry.runs[run];
        if (params.text.empty())
            continue;
        // The width comes in ems, so it is multiplied by the size in points below. A negative
        // answer for one run gives up the whole piece, since a partial sum would spread the other
        // runs too far.
        const float ems =
            context.textMeter->MeasureEms(RunFontName(context, params), params.bold, params.italic, params.text);
        if (ems < 0)
            return 0;
        natural += ems * RunFontSize(context, params);
        characters += params.text.size();
    }
    if (characters == 0 || natural <= 0)
        return 0;
    // For example, 2 cm are 56.7 pt; ten characters that measure 50 pt get 0.67 pt each, which is
    // 13.4 twips and is floored to 13. If they measure 60 pt, each gets -0.33 pt, or -6.6 twips,
    // and floor gives -7, still on the narrow side.
    const float perCharacter = (pieceLength * kPointsPerCm - natural) / static_cast<float>(characters);
    // Squeezed by at most half, spread by at most four times the average
    // character: beyond that the runs are not what the piece measured.
    const float average = natural / static_cast<float>(characters);
    const float twips = std::floor(std::clamp(perCharacter, -average / 2, average * 4) * 20);
    return twips;
}

// The state of the visual line being written.
struct LineState {
    // Null when the entry has fewer line records than visual lines; start and lengths then stay 0.
    const LineRecord* record = nullptr;
    size_t pieceIndex = 0;
    // Where the line begins, in cm, with the paragraph's left indent included.
    float start = 0;
    // A value of 0 or more is the width of the current piece in cm; a negative one is a character
    // spacing in points with its sign turned.
    float pieceLength = 0;
    // Where the current piece ends, in cm; the next tab is written from here.
    float position = 0;
};

// Ends a visual line with one very wide space in place of a line break. The width is kept as a
// negative length in points, which makes SetRunProperties leave w:fitText out, and is then stored
// as spacing in twips: a fill of -100 gives 2000.
void WriteFillSpace(const GlobalContext& context, ParagraphProperty& paragraph, const WritingOrigin& origin,
    LineState& line, const TextParams& run, const LinkParts& links)
{
    // By now pieceLength covers the last piece alone; the space has to start from the end of the
    // whole line.
    if (line.record)
        line.pieceLength = line.record->length;
    const float width = origin.reversed ? origin.end - origin.start : origin.start - origin.end;
    const float fill = -std::fabs(width - (line.start + line.pieceLength) + 0.2f) * kPointsPerCm;
    SetRunProperties(context, paragraph, fill, run, links);
    paragraph.spacing = -fill * 20;
    paragraph.runMask |= kRunSpacing;
    paragraph.WriteRun(u" ");
}

// Writes the runs first to last, both included, as the visual line number index. Tabs lead to the
// start of the line and to each later piece; every run of a piece gets the same fit width, fit id
// and spacing.
void WriteLineRuns(const GlobalContext& context, ParagraphProperty& paragraph, const ParagraphEntry& entry,
    const std::vector<LinkParts>& links, const WritingOrigin& origin, size_t first, size_t last, size_t index,
    bool lastLine, bool cellMode)
{
    paragraph.atStart = true;
    const float indent = paragraph.GetLeftIndentCm();
    LineState line;
    if (index < entry.lines.size()) {
        line.record = &entry.lines[index];
        line.pieceLength = line.record->length;
        line.start = Round3(indent + origin.OffsetOf(line.record->start));
        // A line cut up by tabs has a length for each piece; otherwise the whole line is the one
        // piece.
        if (!line.record->pieceLengths.empty())
            line.pieceLength = line.record->pieceLengths.front();
    }
    const float reached = paragraph.WriteTabs(line.start, 0);
    line.position = reached + line.pieceLength;
    // Without a leading tab the text begins at the left indent, so the end of the first piece has
    // to include it.
    if (reached <= 0)
        line.position += indent;
    size_t run = first;
    size_t pieceEnd = first;
    float pieceSpacing = 0;
    for (; run <= last; ++run) {
        if (run == first || run > pieceEnd) {
            pieceEnd = PieceEnd(entry, run, last);
            pieceSpacing = PieceSpacing(context, entry, run, pieceEnd, line.pieceLength);
            // Word fits neighbouring runs with the same id as one region. Each run carries the
            // full width of its piece, so a new piece needs a new id or it would be joined to the
            // one before.
            ++paragraph.fitTextId;
        }
        const TextParams& params = entry.runs[run];
        if (!params.text.empty()) {
            SetRunProperties(context, paragraph, line.pieceLength, params, links[run]);
            // A negative length is a spacing in points: -3 gives 60 twips.
            paragraph.spacing = line.pieceLength < 0 ? -line.pieceLength * 20 : pieceSpacing;
            paragraph.runMask |= kRunSpacing;
            paragraph.WriteRun(params.text);
        }
        // The offset is counted from the start of the line, hence line.start is added. What
        // follows the tab is a new piece with its own length, or length 0 when the record has no
        // more.
        if (Round3(params.runOffset) > 0) {
            const float tabbed = paragraph.WriteTabs(params.runOffset + line.start, line.position);
            line.pieceLength = 0;
            if (line.record) {
                ++line.pieceIndex;
                if (line.pieceIndex < line.record->pieceLengths.size())
                    line.pieceLength = line.record->pieceLengths[line.pieceIndex];
            }
            line.position = tabbed + line.pieceLength;
            // A zero width would make w:fitText 0; 0.01 cm comes out as 6 twips. The position
            // above was worked out before this change, so later tabs are not shifted by it.
            if (line.pieceLength > -0.01f && line.pieceLength < 0.01f)
                line.pieceLength = 0.01f;
        }
        if (params.runBreak)
            break;
    }
    // Each visual line but the final one ends in a run with runBreak, so the loop was left by the
    // break and run still points at that run below. Only the final line can run through to last +
    // 1, and it returns here.
    if (run + 1 >= entry.runs.size() || lastLine)
        return;
    // Table cells get a real line break whether or not useWord is set.
    if (context.useWord && !cellMode)
        WriteFillSpace(context, paragraph, origin, line, entry.runs[run], links[run]);
    else
        paragraph.WriteLineBreak();
}

} // namespace

// Rounds to three decimals, halves away from zero, so 0.0004 becomes 0 and 0.0006 becomes 0.001.
// Offsets go through it before they are compared with 0, which keeps measuring noise from
// producing tabs.
float Round3(float x)
{
    const double scaled = static_cast<double>(x) * 1000;
    return static_cast<float>((x >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5)) / 1000);
}

void SetParagraphLayout(ParagraphProperty& paragraph, const ParagraphEntry& entry, float lineHeight)
{
    // The entry and the paragraph number their alignments differently: 1 and 2 change places, and
    // other values become 0.
    switch (entry.alignment) {
    case 1: paragraph.justification = 2; break;
    case 2: paragraph.justification = 1; break;
    default: paragraph.justification = 0; break;
    }
    paragraph.paragraphMask |= kParagraphJustification;
    paragraph.textAlignment = 4;
    paragraph.paragraphMask |= kParagraphTextAlignment;
    // lineHeight is the height in cm of the whole paragraph, shared out evenly among its lines:
    // 1.5 cm over three lines is 0.5 cm each, or 283.5 twips. With 0 or less no line height is
    // set, which WriteStackedParagraph relies on.
    if (lineHeight > 0) {
        const float perLine = entry.lines.empty() ? lineHeight : lineHeight / static_cast<float>(entry.lines.size());
        paragraph.lineRule = u"exact";
        paragraph.line = perLine * kPointsPerCm * 20;
        paragraph.spacingMask |= kSpacingLine | kSpacingLineRule;
    }
}

// Sets stops at the places WriteLineRuns will tab to, so both have to compute them alike: with an
// indent of 1 cm, a line offset of 0.5 and a run offset of 3, the stops are 1.5 and 4.5. Line
// starts are added first and so have first call on the limited number of tries.
void AddTabStops(ParagraphProperty& paragraph, const ParagraphEntry& entry, const WritingOrigin& origin)
{
    const float indent = paragraph.GetLeftIndentCm();
    for (const LineRecord& line : entry.lines) {
        const float offset = Round3(origin.OffsetOf(line.start));
        if (offset != 0)
            AddTabStop(paragraph, indent + offset);
    }
    size_t lineIndex = 0;
    float offset = entry.lines.empty() ? 0 : Round3(origin.OffsetOf(entry.lines.front().start));
    for (const TextParams& run : entry.runs) {
        const float next = Round3(run.runOffset);
        if (next != 0)
            AddTabStop(paragraph, indent + offset + next);
        // Offsets of the runs after a break count from the next line's start. When there are no
        // more line records the last offset stays in use.
        if (run.runBreak) {
            ++lineIndex;
            if (lineIndex < entry.lines.size())
                offset = Round3(origin.OffsetOf(entry.lines[lineIndex].start));
        }
    }
}

void WriteEntryRuns(const GlobalContext& context, ParagraphProperty& paragraph, const ParagraphEntry& entry,
    const WritingOrigin& origin, bool cellMode)
{
    if (entry.runs.empty())
        return;
    // Collected before the runs are split up, so that detection sees the lines of the paragraph
    // together.
    const std::vector<LinkParts> links = CollectRunLinks(entry.runs);
    std::vector<std::pair<size_t, size_t>> visualLines;
    size_t first = 0;
    // A line ends at a break or at the last run: four runs with a break on the second give (0, 1)
    // and (2, 3). The n-th pair belongs to the n-th line record.
    for (size_t i = 0; i < entry.runs.size(); ++i) {
        if (entry.runs[i].runBreak || i + 1 == entry.runs.size()) {
            visualLines.emplace_back(first, i);
            first = i + 1;
        }
    }
    for (size_t i = 0; i < visualLines.size(); ++i) {
        WriteLineRuns(context, paragraph, entry, links, origin, visualLines[i].first, visualLines[i].second, i,
            i + 1 == visualLines.size(), cellMode);
    }
}

// Copies one run's look into the property and marks each value in runMask. A pieceLength of 0 or
// more also sets the fit width, 2 cm giving 1134 twips; a negative one sets none. Spacing is left
// to the caller.
void SetRunProperties(const GlobalContext& context, RunProperty& property, float pieceLength, const TextParams& run,
    const LinkParts& links)
{
    if (pieceLength >= 0) {
        property.fitText = std::floor(0.5f + pieceLength * kTwipsPerCm);
        property.runMask |= kRunFitText;
    }
    if (context.docx && context.stream && !links.empty())
        property.hyperlinkIds = context.stream->RegisterHyperlinks(links);
    if (!links.empty()) {
        property.links = links;
        property.runMask |= kRunLinks;
    }
    property.fontName = RunFontName(context, run);
    property.runMask |= kRunFontName;
    // Word counts font sizes and raised positions in half-points, so 9.5 pt is stored as 19.
    property.fontSize = RunFontSize(context, run) * 2;
    property.runMask |= kRunFontSize;
    property.color = run.fillColor;
    property.runMask |= kRunColor;
    property.position = run.rise * 2;
    property.runMask |= kRunPosition;
    property.bold = run.bold;
    property.italic = run.italic;
    property.runMask |= kRunBold | kRunItalic;
}

// Writes one text object of the column and returns the height it takes in cm, or 0 if the index is
// out of range or the object is not text. The last paragraph is left open, and the caller must end
// it with WriteParagraph. A negative spaceBefore sets no space above.
float WriteTextBlockParagraphs(const GlobalContext& context, ParagraphProperty& paragraph, const ColumnRecord& column,
    size_t index, float spaceBefore, float adjustment, bool cellMode)
{
    if (index >= column.objects.size())
        return 0;
    const auto* block = dynamic_cast<const TextObject*>(column.objects[index].get());
    if (!block)
        return 0;
    const Math::Rectangle box = block->GetBoundingBox();
    const float leftOffset = box.x1 - column.rect.x1;
    const float rightOffset = column.rect.x2 - box.x2 - kRightSlack;
    if (spaceBefore >= 0) {
        paragraph.before = CmToTwips(spaceBefore);
        paragraph.spacingMask |= kSpacingBefore;
    }
    const WritingOrigin origin{box.x1, box.x2, false};
    float total = 0;
    const auto& entries = block->paragraphs;
    for (size_t j = 0; j < entries.size(); ++j) {
        const ParagraphEntry& entry = entries[j];
        const bool lastEntry = j + 1 == entries.size();
        paragraph.tabsWritten = 0;
        paragraph.tabStopsTried = 0;
        paragraph.left = CmToTwips(leftOffset);
        paragraph.indentMask |= 0x1;
        float right = rightOffset;
        // Inside a cell, a block that starts over 0.2 cm in, or reaches past the column's right
        // edge, gets its right indent reduced by the left offset: 0.5 with a left offset of 1
        // becomes -0.5.
        if (cellMode && (rightOffset < -kRightSlack || leftOffset > kRightSlack))
            right = rightOffset - leftOffset;
        paragraph.right = CmToTwips(right);
        paragraph.indentMask |= 0x4;
        const float end = entry.position + entry.height;
        const float next = lastEntry ? end : entries[j + 1].position;
        const float gap = next - end;
        float lineHeight = entry.height;
        // A paragraph 2 cm high with the next one starting at 2.5 gets 0.5 cm after it. If the
        // next starts at 1.8 they overlap, and since space after cannot be negative the lines are
        // squeezed into 1.8 cm. Either way the next paragraph begins where it did on the page.
        if (gap >= 0) {
            paragraph.after = CmToTwips(gap);
            paragraph.spacingMask |= kSpacingAfter;
        } else {
            lineHeight = entry.height + gap;
        }
        // Only the last paragraph gives up the height the caller wants taken away.
        if (lastEntry && adjustment < 0)
            lineHeight += adjustment;
        SetParagraphLayout(paragraph, entry, lineHeight);
        AddTabStops(paragraph, entry, origin);
        WriteEntryRuns(context, paragraph, entry, origin, cellMode);
        if (!lastEntry) {
            paragraph.WriteParagraph();
            paragraph.Reset(false);
        }
        total += lineHeight + (gap >= 0 ? gap : 0);
    }
    return total;
}

// Unlike WriteTextBlockParagraphs, this owns its ParagraphProperty, sets no indents and closes the
// last paragraph too.
void WriteFrameParagraphs(const GlobalContext& context, Common::Utf16Stream& out,
    const std::vector<ParagraphEntry>& entries, const WritingOrigin& origin)
{
    ParagraphProperty paragraph(out, Dialect{context.wordVersion, context.docx});
    for (size_t j = 0; j < entries.size(); ++j) {
        const ParagraphEntry& entry = entries[j];
        paragraph.Reset(false);
        const float end = entry.position + entry.height;
        const float next = j + 1 == entries.size() ? end : entries[j + 1].position;
        const float gap = next - end;
        float lineHeight = entry.height;
        if (gap >= 0) {
            paragraph.after = CmToTwips(gap);
            paragraph.spacingMask |= kSpacingAfter;
        } else {
            lineHeight += gap;
        }
        SetParagraphLayout(paragraph, entry, lineHeight);
        AddTabStops(paragraph, entry, origin);
        WriteEntryRuns(context, paragraph, entry, origin, false);
        paragraph.WriteParagraph();
    }
}

// Writes the runs one after another without tabs, line breaks or fitting: line height 0 and piece
// length -1 switch those settings off. links is indexed by run, so skipping empty runs does not
// shift it.
void WriteStackedParagraph(const GlobalContext& context, Common::Utf16Stream& out, const ParagraphEntry& entry)
{
    ParagraphProperty paragraph(out, Dialect{context.wordVersion, context.docx});
    paragraph.Reset(false);
    SetParagraphLayout(paragraph, entry, 0);
    const std::vector<LinkParts> links = CollectRunLinks(entry.runs);
    for (size_t run = 0; run < entry.runs.size(); ++run) {
        if (entry.runs[run].text.empty())
            continue;
        SetRunProperties(context, paragraph, -1, entry.runs[run], links[run]);
        paragraph.WriteRun(entry.runs[run].text);
    }
    paragraph.WriteParagraph();
}

// Treats the blocks of a cell as a column of their own, whose rectangle encloses them, and writes
// them from top to bottom. With no blocks nothing is written, not even an empty paragraph.
void WriteCellParagraphs(const GlobalContext& context, ParagraphProperty& paragraph, const ExtractedObjectList& blocks,
    const Math::Rectangle& cell)
{
    ColumnRecord column;
    column.objects = blocks;
    bool first = true;
    for (const auto& block : blocks) {
        const Math::Rectangle box = block->GetBoundingBox();
        const bool degenerate = std::fabs(box.x2 - box.x1) < kDegenerate || std::fabs(box.y2 - box.y1) < kDegenerate;
        const bool runningDegenerate = std::fabs(column.rect.x2 - column.rect.x1) < kDegenerate
            || std::fabs(column.rect.y2 - column.rect.y1) < kDegenerate;
        // A rectangle without width or height is replaced, not united: a first box of zero width
        // at x = 0 followed by one from 5 to 9 gives 5 to 9, where uniting would give 0 to 9 and
        // indent the text by 5 cm.
        if (first || runningDegenerate) {
            column.rect = box;
            first = false;
        } else if (!degenerate) {
            column.rect.Unite(box);
        }
    }
    column.rect.x2 = std::min(column.rect.x2, cell.x2);
    std::stable_sort(column.objects.begin(), column.objects.end(), [](const auto& a, const auto& b) {
        const Math::Rectangle boxA = a->GetBoundingBox();
        const Math::Rectangle boxB = b->GetBoundingBox();
        // Tops are compared exactly, because a tolerance would not give the consistent order that
        // sorting needs.
        if (Top(boxA) != Top(boxB))
            return Top(boxA) < Top(boxB);
        return boxA.x1 < boxB.x1;
    });
    float y = Top(cell);
    for (size_t k = 0; k < column.objects.size(); ++k) {
        paragraph.Reset(false);
        // With the cell's top at 2 and a block 1 cm high at 2.5, before is 0.5 and y moves to 3.5.
        // A next block at 3.2 gives -0.3: it gets no space above, and y grows by its height alone.
        const float before = Top(column.objects[k]->GetBoundingBox()) - y;
        const float height = WriteTextBlockParagraphs(context, paragraph, column, k, before, 0, true);
        y += std::max(before, 0.0f) + height;
        paragraph.WriteParagraph();
    }
}

} // namespace Converter::WordConverter
