// Core::TextBlockAssembler: turns the runs text extraction collected into
// text blocks in reading order. Per orientation group the runs are sorted
// top-down and grown into lines, lines are grouped into paragraphs by
// alignment, wrapping and line pitch, paragraphs into blocks while nothing
// stands beside the next line, and every block is laid out once.
//
// The Word and Excel converters build blocks from their own runs with the
// same steps; the neighbour searches and the block continuation are virtual
// so that they can put their own tolerances in.
#pragma once

#include "base/Point.h"
#include "base/Rectangle.h"
#include "text/PhrasesStoreWrapper.h"
#include "text/TextBlock.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Core {

class CPhrase;
class FontResource;

using TextRunList = std::vector<std::shared_ptr<PhrasesStoreWrapper>>;
// The code of a space in each font met so far.
using SpaceCodeCache = std::map<const FontResource*, std::string>;
// Called with the share of the work done so far, in percent.
using TextProgressCallback = std::function<void(float)>;

struct TextExtractionLine {
    bool HasWords() const { return !words.empty(); }
    float Top() const { return box.y2; }
    float Bottom() const { return box.y1; }
    float Left() const { return box.x1; }
    float Height() const { return box.y2 - box.y1; }

    Math::Rectangle box{0, 0, 0, 0};
    // Left edge + the laid-out width of the words.
    float right = 0;
    float baseline = 0;
    std::vector<TextWord> words;
    std::vector<std::shared_ptr<CPhrase>> phrases;
};

struct TextExtractionParagraph {
    // A paragraph of one line.
    explicit TextExtractionParagraph(TextExtractionLine line);
    const TextExtractionLine& LastLine() const { return lines.empty() ? firstLine : lines.back(); }

    float x = 0;
    float y = 0;
    float spaceBefore = 0;
    float leftIndent = 0;
    float rightIndent = 0;
    float firstLineIndent = 0;
    std::int32_t lineSpacingMode = kDefaultLineSpacingMode;
    float lineSpacing = kDefaultLineSpacing;
    std::int32_t alignment = 0;
    float width = 0;
    float height = 0;
    TextExtractionLine firstLine;
    std::vector<TextExtractionLine> lines;
    float firstLineLeft = 0;
    float minLeft = 0;
    float maxRight = 0;
    float centre = 0;
    bool sameLeft = true;
    bool sameRight = true;
    bool sameCentre = true;
    // The last alignment check that found the lines wrapped: its mode and
    // limits, and how many of the paragraph's lines it found wrapped with
    // the line after each (the candidate it was asked about came after the
    // last of them); -1 before any.
    struct WrappedCheck {
        int mode = 0;
        float firstLeft = 0;
        float left = 0;
        float right = 0;
        std::ptrdiff_t lines = -1;
    } wrapped;
};

// Top edge highest first, then left edge leftmost first.
bool CompareRunsReadingOrder(const std::shared_ptr<PhrasesStoreWrapper>& a,
    const std::shared_ptr<PhrasesStoreWrapper>& b);
bool CompareRunsLeft(const std::shared_ptr<PhrasesStoreWrapper>& a, const std::shared_ptr<PhrasesStoreWrapper>& b);
// Some run of the sorted list overlaps the rectangle.
bool AnyRunIntersects(const TextRunList& runs, const Math::Rectangle& rectangle);

class TextBlockAssembler {
public:
    virtual ~TextBlockAssembler();

    // Appends the blocks of every orientation group, in map order.
    void AssembleTextBlocks(std::vector<std::shared_ptr<TextBlock>>& destination, TextOrientationMap& map,
        const TextProgressCallback* progress);

    // The line of the run at `seed` and of the remaining runs beside it on
    // its baseline; the runs it takes leave the list.
    TextExtractionLine ExtractLine(TextRunList& runs, std::size_t seed);
    // The line just below `line`; empty when no run qualifies.
    TextExtractionLine FindNextLine(const TextExtractionLine& line, TextRunList& runs);

    // Neighbour search: the index among the candidates (sorted by left
    // edge) of the run that continues the line to its left or right, -1
    // for none.
    virtual int FindLeftNeighbour(const TextExtractionLine& line, const TextRunList& candidates) const;
    virtual int FindRightNeighbour(const TextExtractionLine& line, const TextRunList& candidates) const;
    // Line continuation: whether the pending line may start another
    // paragraph of the block whose paragraphs are given.
    virtual bool BlockContinues(const std::vector<TextExtractionParagraph>& block, const TextExtractionLine& pending,
        const TextRunList& runs) const;

    // The paragraph that starts with `first`; `next` receives the line that
    // ended it (empty when the runs ran out).
    TextExtractionParagraph BuildParagraph(TextExtractionLine first, TextRunList& runs, TextExtractionLine& next);

    // Runs stacked at one spot by the thousand would make every step scan
    // them all. The sorted runs of a group can instead be handed over to
    // wait: each step first takes into `runs` those that come before the
    // point where its scan stops, and no more than a bound within one line
    // height at a time, so that a step looks at a bounded number of runs.
    // Without it the steps see the runs they are given and nothing else.
    void HoldRuns(TextRunList& runs);
    bool RunsLeft(const TextRunList& runs) const;
    std::size_t RunsWaiting() const { return waiting_.size() - nextWaiting_; }
    // The line of the first run, taking one in when none is left.
    TextExtractionLine ExtractFirstLine(TextRunList& runs);
    // Takes in what `BlockContinues` looks at; returns the runs.
    const TextRunList& TakeInBeside(const std::vector<TextExtractionParagraph>& block,
        const TextExtractionLine& pending, TextRunList& runs);

private:
    void AssembleOrientationGroup(float share, std::vector<std::shared_ptr<TextBlock>>& destination,
        const TextOrientationKey& key, TextRunList& runs, float& accumulated, const TextProgressCallback* progress);
    int FindNextLineSeed(const Math::Rectangle& box, const TextRunList& runs) const;

    // Takes in the next waiting run unless those taken in within its height
    // above it, or those of them over its place, are past their bounds;
    // false when none came.
    bool TakeInNext(TextRunList& runs);
    // Takes in the waiting runs while `before` holds for the next one.
    void TakeInWhile(TextRunList& runs, const std::function<bool(const PhrasesStoreWrapper&)>& before);
    // Takes in the waiting runs whose top is at or above `y`.
    void TakeInDownTo(TextRunList& runs, float y);

    TextRunList waiting_;
    std::size_t nextWaiting_ = 0;
    // The boxes of the short raised marks (footnote marks) that the line
    // being extracted set aside: the right neighbour search measures a gap
    // from a mark's end.
    std::vector<Math::Rectangle> raisedMarks_;

    // Only while the fonts of the content being assembled are alive: the
    // assembler lives for one build.
    SpaceCodeCache spaceCodes_;
};

// The words of a line's phrases: every phrase is first split at its spaces.
std::vector<TextWord> BuildWords(const std::vector<std::shared_ptr<CPhrase>>& phrases, float baseline,
    SpaceCodeCache* cache = nullptr);
// The laid-out width of the words, separators between them included.
float MeasureLine(const std::vector<TextWord>& words);

// A block of the paragraphs, laid out once without notification.
std::shared_ptr<TextBlock> BuildExtractedTextBlock(const Math::Point& origin, float width, float rotation, bool flipped,
    std::vector<TextExtractionParagraph> paragraphs);

// A block of the paragraphs (each with its lines' extent, as a paragraph of
// one line starts out), laid out within their common extent so that its
// text stays where the page draws it: space before, indents and the block's
// edges follow from the paragraphs' places, and the phrases keep the places
// the page gives them whatever the layout does. `key` gives the block's
// rotation and flip.
std::shared_ptr<TextBlock> BuildTextBlockInPlace(std::vector<TextExtractionParagraph> paragraphs,
    const TextOrientationKey& key);

// One block holding the phrases in reading order as one paragraph (used
// when blocks are merged).
std::shared_ptr<TextBlock> BuildTextBlockFromPhrases(std::vector<std::shared_ptr<CPhrase>> phrases);

} // namespace Core
