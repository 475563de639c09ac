#include "text/TextBlockAssembler.h"

#include "base/Limits.h"
#include "base/Matrix.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "text/PhraseFrame.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <string_view>
#include <tuple>

namespace Core {

namespace {

// How far below a line's box the next line's box may start, in line
// heights. Boxes run from the font's descent to its ascent, which leaves
// a gap of about half a line height between lines set with ordinary
// leading (1.2 to 1.5 times the font size); a fifth of a line height
// would take every line for a block of its own.
constexpr float kNextLineReach = 0.75f;

// How far below a line's baseline a run's baseline may lie and still join
// the line, in the run's heights. Lowered letters inside a word (the E of
// the TeX and LaTeX logos sits half an ex down, and some writers set it
// 0.3 em down) lie up to a third of their height below it; raised runs
// keep the narrower fifth, so that superscripts stay out of the line. A
// run set larger than the line's first (the text after a raised footnote
// mark that starts a line) is no lowered letter and reaches less far, so
// that the mark stays a word of its own.
constexpr float kLoweredReach = 0.4f;
constexpr float kLargerRunLoweredReach = 0.3f;

// How far a run may start back over the glyphs before it and still
// continue them: 3 points, or a fifth of an em of large type, whose kerns
// are as large (a TeX logo's E is kerned a sixth of an em into its T, 8
// points at 50 points).
constexpr float kBackReachPoints = 3.0f;
constexpr float kBackReachInEms = 0.2f;

float BackReach(const CPhrase& phrase)
{
    return std::max(kBackReachPoints, kBackReachInEms * PhraseEm(phrase));
}

// A letter set smaller than its line and raised or lowered against it (the
// A of the LaTeX logo, raised to the top of the T and kerned 0.36 em back
// over the L) continues the line from as far back as this over its last
// glyph, in the line's ems, and may be raised as far as a lowered letter
// is lowered. A superscript sits higher.
constexpr float kShiftedLetterBackInEms = 0.45f;
constexpr float kSmallerLetterRaisedReach = 0.4f;
constexpr float kSmallerLetterInEms = 0.9f;
// The longest run taken for such a letter or mark when it seeds a line (a
// footnote number of two digits).
constexpr std::size_t kShortShiftedRun = 2;

// Raised beyond a superscript's fifth of its height: only such a letter
// that starts back over the line's last glyph (the A of LaTeX) joins the
// line; a footnote mark after a word, or before its note, stays a word of
// its own.
bool IsRaisedPastSuperscriptReach(const PhrasesStoreWrapper& run, float lineBaseline)
{
    const float h = run.GetBox().y2 - run.GetBox().y1;
    return run.GetMaxBaseline() > lineBaseline + 0.2f * h;
}

bool IsSmallerShiftedLetter(const PhrasesStoreWrapper& run, float lineBaseline, float lineEm)
{
    const CPhrase& first = *run.GetFirstPhrase();
    const float em = PhraseEm(first);
    return run.GetText().size() == 1 && em < kSmallerLetterInEms * lineEm
        && std::fabs(PhraseBaseline(first) - lineBaseline) > 0.05f * lineEm;
}

// A short run (a footnote mark of one or two digits, a raised letter) set
// smaller than its line and raised beyond a superscript's reach.
bool IsShortRaisedMark(const PhrasesStoreWrapper& run, float lineBaseline, float lineEm)
{
    return run.GetText().size() <= kShortShiftedRun && PhraseEm(*run.GetFirstPhrase()) < kSmallerLetterInEms * lineEm
        && IsRaisedPastSuperscriptReach(run, lineBaseline);
}

// How much of a line's text tells whether it is a label or starts with a
// title: more than the longest label, and a title's first word.
constexpr std::size_t kTitleWordReach = 32;

Math::Rectangle UnionOf(const Math::Rectangle& a, const Math::Rectangle& b)
{
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// The rectangle between two x values over the top 80 % of a box.
Math::Rectangle StripOverTop(float xFrom, float xTo, const Math::Rectangle& box)
{
    const float height = box.y2 - box.y1;
    return {std::min(xFrom, xTo), box.y2 - 0.8f * height, std::max(xFrom, xTo), box.y2};
}

// Each space of the phrase becomes a phrase of its own, and so does each
// stretch between spaces; a phrase outside a text object stays whole.
void SplitAtSpaces(const std::shared_ptr<CPhrase>& phrase, std::vector<std::shared_ptr<CPhrase>>& out)
{
    TextObject* parent = phrase->GetParent();
    const auto& symbols = phrase->GetSymbols();
    std::vector<std::size_t> cuts;
    for (std::size_t start = 0; parent && symbols.size() - start > 1;) {
        std::size_t cut = start + 1;
        if (symbols[start].unicode != u' ') {
            while (cut < symbols.size() && symbols[cut].unicode != u' ')
                ++cut;
        }
        if (cut >= symbols.size())
            break;
        cuts.push_back(cut);
        start = cut;
    }
    out.push_back(phrase);
    if (cuts.empty())
        return;
    std::vector<std::shared_ptr<CPhrase>> tails = parent->SplitPhraseAt(phrase, cuts);
    out.insert(out.end(), std::make_move_iterator(tails.begin()), std::make_move_iterator(tails.end()));
}

// The phrase's em, or the em of its font size on the page (the length of
// the text's y axis, which horizontal scaling leaves alone) when that is
// longer: text squeezed sideways keeps the em of its size. A column keeps
// its own em.
float SizeEm(const CPhrase& phrase)
{
    if (IsVerticalPhrase(phrase))
        return PhraseEm(phrase);
    // PhraseEm's measure and the size's from one frame.
    const CText_State& state = phrase.GetTextState();
    const Math::Matrix r = phrase.GetRenderingMatrix();
    const float em = std::fabs(std::hypot(r.a, r.b) * state.font.size * state.horizontalScale / 100);
    return std::max(em, std::fabs(std::hypot(r.c, r.d) * state.font.size));
}

// The width of a space between the words of one line, for joining runs into
// lines and telling words apart within them. A font without a space
// character (TeX's fonts, subsets of composite fonts) has none to go by:
// the widest character of the run stands in for it in the runs, but taken
// as the gap of a line it joins table columns set a few spaces apart; a
// third of an em, the space of such fonts, is used when that is narrower:
// the em of the font's size, as other readers measure word gaps against
// the size; an em narrowed with text squeezed sideways would part the
// letters of fancyvrb's typewriter text (at 85 %, shown one by one a tenth
// of an em apart) at every letter.
// In monospaced text a space is one cell, whatever the em.
float LineSpaceWidth(const CPhrase& phrase)
{
    const float space = UprightSpaceWidth(phrase);
    if (space != 0)
        return space;
    const float cell = MonospaceCell(phrase);
    if (cell > 0)
        return cell;
    return std::min(UprightMaxSymbolWidth(phrase), SizeEm(phrase) / 3);
}

// A separator made for a word that has none: a copy of its last phrase
// holding one space, placed right after it and put in no text object. The
// code of a space is looked up once per font (a reverse lookup of the
// font's encoding is slow), when a cache is given.
TextLocation MakeSeparator(const std::shared_ptr<CPhrase>& last, float rise, SpaceCodeCache* cache)
{
    std::shared_ptr<CPhrase> space = last->CreateEmptyCopy();
    const auto& font = space->GetTextState().font.font;
    if (cache && font) {
        auto found = cache->find(font.get());
        if (found == cache->end())
            found = cache->emplace(font.get(), font->GetCodeForUnicode(u' ')).first;
        space->GetSymbols().emplace_back(space->GetTextState(), found->second);
        // Read as a space whatever the code (see InsertSeparatorSpace).
        space->GetSymbols().back().unicode = u' ';
    } else {
        InsertSeparatorSpace(*space);
    }
    space->UpdateAdvances();
    const Math::Point origin = UprightOrigin(*last);
    MoveUprightOriginTo(*space, {origin.x + UprightWidth(*last), origin.y});
    TextLocation separator;
    separator.character = {space, 0};
    separator.rise = rise;
    separator.syntheticPhrase = space;
    separator.anchor = last;
    return separator;
}

// The gap between two neighbouring phrases of a line: from the end of the
// first one's advance to the second one's origin.
float GapBetween(const CPhrase& p, const CPhrase& q)
{
    return UprightOrigin(q).x - (UprightOrigin(p).x + UprightWidth(p));
}

// The letter spacing of the line's phrases (split at spaces); a space ends
// a word, and the gap across it is no letter's.
float LineLetterGap(const std::vector<std::shared_ptr<CPhrase>>& phrases)
{
    LetterSpacing spacing;
    const CPhrase* previous = nullptr;
    const CPhrase* first = nullptr;
    bool spaced = false;
    for (const auto& phrase : phrases) {
        if (IsSingleSpacePhrase(*phrase)) {
            spaced = spaced || previous != nullptr;
            previous = nullptr;
            continue;
        }
        if (previous)
            spacing.NoteGap(GapBetween(*previous, *phrase));
        spacing.NotePhrase(*phrase);
        previous = phrase.get();
        if (!first)
            first = previous;
    }
    return first ? spacing.Get(LineSpaceWidth(*first), spaced) : 0;
}

// Whether a line whose every glyph is spaced by `lineSpacing` (its
// narrowest character spacing) moves the pen back over most of it between
// neighbouring glyphs: some writers set a wide character spacing for a
// whole line and take it back with text-positioning offsets, so that the
// letters meet and only the gaps between words stay. Such a line's gaps
// are read between the glyphs themselves.
bool SpacingTakenBack(const std::vector<std::shared_ptr<CPhrase>>& phrases, float lineSpacing)
{
    if (!(lineSpacing > 0))
        return false;
    bool any = false;
    float narrowest = 0;
    const CPhrase* previous = nullptr;
    for (const auto& phrase : phrases) {
        if (phrase->GetSymbols().empty() || IsSingleSpacePhrase(*phrase)) {
            previous = nullptr;
            continue;
        }
        if (previous) {
            const float gap = GapBetween(*previous, *phrase);
            narrowest = any ? std::min(narrowest, gap) : gap;
            any = true;
        }
        previous = phrase.get();
    }
    return any && narrowest < -0.5f * lineSpacing;
}

// The advance of a space of the phrase's font on the page, without the
// spacings; for a font without a space, the stand-in of LineSpaceWidth.
float FontSpaceWidth(const CPhrase& phrase)
{
    const CText_State& state = phrase.GetTextState();
    const float space = state.font.font ? state.font.font->GetSpaceWidth() : 0;
    if (space == 0)
        return LineSpaceWidth(phrase);
    // A space moves the pen one em down a column.
    if (IsVerticalPhrase(phrase))
        return std::fabs(UprightFrame(phrase).a * state.font.size);
    return std::fabs(phrase.GetRenderingMatrix().a * state.horizontalScale / 100 * state.font.size * space);
}

// Character spacing this much wider than the line's parts two letters: half
// a space of the font. Narrower spacing sets one word's letters apart
// (pdftotext reads them so too); a writer that sets a gap between words as
// character spacing gives it the width of a space.
constexpr float kSpacedLetterBreakInSpaces = 0.5f;

// Splits the line's phrases (already split at spaces) where the character
// spacing between two letters of a phrase is a word break: wider than half
// a space of the phrase's font beyond the line's character spacing, the
// narrowest of its phrases' (none when that is negative). A writer that sets the gap between two words as
// the character spacing of a short string (Ghostscript shows "two holds" as
// "tw", then "oh" spaced by a space, then "olds") leaves no gap between
// phrases to go by; letters spaced out evenly along the whole line keep
// their words; a line whose pen steps back over its spacing between letters
// (SpacingTakenBack, told in `takenBack`) has letters that meet, and there
// a phrase's own spacing parts its letters measured from none. The piece
// after each cut is marked in `startsWord`; the line's character spacing is
// returned.
float SplitAtSpacedLetters(std::vector<std::shared_ptr<CPhrase>>& pieces, std::vector<char>& startsWord,
    bool& takenBack)
{
    startsWord.assign(pieces.size(), 0);
    bool any = false;
    float narrowest = 0;
    for (const auto& piece : pieces) {
        if (piece->GetSymbols().empty() || IsSingleSpacePhrase(*piece))
            continue;
        const float spacing = CharacterSpacing(*piece);
        narrowest = any ? std::min(narrowest, spacing) : spacing;
        any = true;
    }
    // Negative spacing draws a piece's letters closer (Ghostscript kerns
    // "Y." at the end of "DIRECTORY." so): it is no spacing the line's other
    // letters are set apart from, which would part all of them.
    narrowest = std::max(0.0f, narrowest);
    takenBack = SpacingTakenBack(pieces, narrowest);
    const float letters = takenBack ? 0 : narrowest;
    std::vector<std::shared_ptr<CPhrase>> split;
    std::vector<char> marks;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const CPhrase& piece = *pieces[i];
        const bool spaced = piece.GetParent() && piece.GetSymbols().size() > 1 && !IsSingleSpacePhrase(piece)
            && CharacterSpacing(piece) - letters > kSpacedLetterBreakInSpaces * FontSpaceWidth(piece);
        if (!spaced) {
            if (!split.empty()) {
                split.push_back(pieces[i]);
                marks.push_back(0);
            }
            continue;
        }
        if (split.empty()) {
            split.assign(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i));
            marks.assign(i, 0);
        }
        // A piece of every letter; each but the first starts a word.
        std::vector<std::size_t> cuts(piece.GetSymbols().size() - 1);
        std::iota(cuts.begin(), cuts.end(), std::size_t{1});
        std::vector<std::shared_ptr<CPhrase>> letters = piece.GetParent()->SplitPhraseAt(pieces[i], cuts);
        split.push_back(pieces[i]);
        marks.push_back(0);
        split.insert(split.end(), std::make_move_iterator(letters.begin()), std::make_move_iterator(letters.end()));
        marks.insert(marks.end(), letters.size(), 1);
    }
    if (!split.empty()) {
        pieces = std::move(split);
        startsWord = std::move(marks);
    }
    return narrowest;
}

// How far beyond the line's letter gap the next glyph may start and still
// continue the word: a quarter of the line's space. Word spacing changes the
// line's space but not the gaps between letters, so the space is taken
// without it: groff takes a space back with -2.15 word spacing in 10 point
// type and places the next letters by the end of the last glyph, and
// Ghostscript sets a page header's two ends apart with 174 points of word
// spacing and its middle words a plain space apart by a text-positioning
// offset ("User" and "Commands"), a gap a quarter of the widened space would
// take for letters.
float LetterReach(const CPhrase& phrase)
{
    float space = LineSpaceWidth(phrase);
    const CText_State& state = phrase.GetTextState();
    if (state.wordSpacing != 0 && !IsVerticalPhrase(phrase) && UprightSpaceWidth(phrase) != 0)
        space -= std::fabs(phrase.GetRenderingMatrix().a * state.horizontalScale / 100) * state.wordSpacing;
    return 0.25f * space;
}

// A space whose word and character spacing take back nearly all of its
// advance moves the pen by less than this share of the font's space: the
// writer set it so to join the letters on both sides (groff through
// Ghostscript draws "Ke x" with -2.15 word and -0.25 character spacing, a
// pen move of 0.1 point in 10 point type, for "Kex"), and pdftotext reads one
// word across it.
constexpr float kVanishingSpaceInSpaces = 0.1f;

// Whether the single space at `at` nearly vanishes between two letters of
// one word: its advance is under kVanishingSpaceInSpaces of a space of its
// font, and the piece after it is no space, starts no word by its character
// spacing and starts within the line's letter gap of the space's end.
bool SpaceVanishesBetweenLetters(const std::vector<std::shared_ptr<CPhrase>>& phrases,
    const std::vector<char>& startsWord, std::size_t at, float letterGap, bool spacingTakenBack)
{
    const CPhrase& space = *phrases[at];
    if (std::fabs(UprightWidth(space)) >= kVanishingSpaceInSpaces * FontSpaceWidth(space))
        return false;
    if (at + 1 >= phrases.size() || startsWord[at + 1])
        return false;
    const CPhrase& next = *phrases[at + 1];
    if (next.GetSymbols().empty() || next.GetSymbols().front().unicode == u' ')
        return false;
    const float gap = GapBetween(space, next);
    const float shown = spacingTakenBack ? gap + CharacterSpacing(space) : gap;
    return shown <= letterGap + LetterReach(next);
}

// The word at the front of the phrases; the phrases it takes leave. A gap
// wider than a quarter space beyond the line's letter spacing ends it, and
// so does a piece that starts a word by its character spacing. A phrase
// whose character spacing goes beyond the line's, `lineSpacing`, also ends
// the word when the gap with that room after its last glyph (which is no
// letter's) passes the width at which character spacing parts letters.
// When the line's pen steps back over its character spacing between
// letters (`spacingTakenBack`), a gap is measured from the end of the
// glyph rather than from the end of its spaced advance.
TextWord BuildWord(std::vector<std::shared_ptr<CPhrase>>& phrases, const std::vector<char>& startsWord, std::size_t& at,
    float baseline, float letterGap, float lineSpacing, bool spacingTakenBack, SpaceCodeCache* cache)
{
    TextWord word;
    const std::shared_ptr<CPhrase>& head = phrases[at];
    if (!head->GetSymbols().empty() && head->GetSymbols().front().unicode == u' ') {
        word.separator.character = {head, 0};
        word.separator.rise = UprightOrigin(*head).y - baseline;
        ++at;
        return word;
    }
    word.parts.emplace_back(head, UprightOrigin(*head).y - baseline);
    ++at;
    while (at < phrases.size()) {
        const std::shared_ptr<CPhrase>& q = phrases[at];
        const CPhrase& p = *word.parts.back().phrase;
        const Math::Point qOrigin = UprightOrigin(*q);
        const float gap = GapBetween(p, *q);
        const float reach = LetterReach(*q);
        const float spaced = std::max(0.0f, CharacterSpacing(p) - lineSpacing);
        const bool spacedApart =
            spaced > 0 && gap + spaced > letterGap + std::max(reach, kSpacedLetterBreakInSpaces * FontSpaceWidth(p));
        // Negative character spacing after the last glyph pulls the pen back
        // over it (Ghostscript kerns "w, s" so and places "ee" after the
        // glyph): the gap starts where the glyph ends.
        const float shown = gap + (spacingTakenBack ? CharacterSpacing(p) : std::min(0.0f, CharacterSpacing(p)));
        if (startsWord[at] || shown > letterGap + reach || spacedApart)
            break;
        word.parts.back().gapAfter = gap;
        if (IsSingleSpacePhrase(*q)
            && SpaceVanishesBetweenLetters(phrases, startsWord, at, letterGap, spacingTakenBack)) {
            // The space stays in the word, where its glyph is, and reads as
            // nothing (TextWord::GetPartsText).
            word.parts.emplace_back(q, qOrigin.y - baseline);
            ++at;
            continue;
        }
        if (IsSingleSpacePhrase(*q)) {
            word.separator.character = {q, 0};
            word.separator.rise = qOrigin.y - baseline;
            ++at;
            return word;
        }
        word.parts.emplace_back(q, qOrigin.y - baseline);
        ++at;
    }
    word.separator = MakeSeparator(word.parts.back().phrase, word.parts.back().rise, cache);
    return word;
}

TextParagraph ToTextParagraph(TextExtractionParagraph&& source)
{
    TextParagraph paragraph;
    CopyParagraphAttributes(source, paragraph);
    paragraph.words = std::move(source.firstLine.words);
    for (TextExtractionLine& line : source.lines) {
        paragraph.words.insert(paragraph.words.end(), std::make_move_iterator(line.words.begin()),
            std::make_move_iterator(line.words.end()));
    }
    paragraph.height = source.height - source.spaceBefore;
    return paragraph;
}

// Whether the word would have fitted at the end of the line (mode 0), at
// its start (mode 1) or centred (mode 2) within the limits.
bool WordWouldFit(const TextExtractionLine& line, const TextWord& word, int mode, float leftLimit, float rightLimit)
{
    const Math::Rectangle box = word.GetBBox();
    const float w = box.x2 - box.x1;
    switch (mode) {
    case 0: return rightLimit >= line.right + w;
    case 1: return line.box.x1 - w >= leftLimit;
    default: return rightLimit - leftLimit >= (line.right - line.box.x1) + w;
    }
}

// Whether laying the paragraph out between the limits would take the word
// up to the end of the line: the line's words with the separator after the
// last one, then the word, fill the line as the layout fills it. A line that
// ends a word's width short of the limit, its separator included, had room.
bool LayoutWouldTakeWord(const TextExtractionLine& line, const TextWord& word, float leftLimit, float rightLimit)
{
    if (line.words.empty())
        return false;
    const float filled = (line.right - line.box.x1) + line.words.back().GetSeparatorAdvance();
    return filled + word.GetWidth() < (rightLimit - leftLimit) + kLineFitSlack;
}

// The lines of the paragraph and the next one are wrapped text: no line had
// room for the first word of the line after it, neither by the word's box
// nor by the layout's filling, which lays the paragraph out again and would
// otherwise pull the word up to the end of the line above.
bool LinesAreWrapped(TextExtractionParagraph& paragraph, const TextExtractionLine& next, int mode, float indent)
{
    std::vector<const TextExtractionLine*> lines{&paragraph.firstLine};
    for (const TextExtractionLine& line : paragraph.lines)
        lines.push_back(&line);
    lines.push_back(&next);
    const float firstLeft = paragraph.minLeft + indent;
    // Pairs of lines the last check found wrapped under the same mode and
    // limits are wrapped still: the lines taken since are moved in
    // unchanged, and a line is taken only after a check (the last one)
    // found it wrapped with the line before it. Each line taken would
    // otherwise check every line above it again.
    TextExtractionParagraph::WrappedCheck& last = paragraph.wrapped;
    const auto own = static_cast<std::ptrdiff_t>(lines.size()) - 1;
    std::size_t from = 0;
    if (last.lines >= 0 && last.mode == mode && last.firstLeft == firstLeft && last.left == paragraph.minLeft
        && last.right == paragraph.maxRight && (own == last.lines || own == last.lines + 1))
        from = static_cast<std::size_t>(own == last.lines ? last.lines - 1 : last.lines);
    for (std::size_t i = from; i + 1 < lines.size(); ++i) {
        const TextExtractionLine& following = *lines[i + 1];
        if (following.words.empty())
            continue;
        const float leftLimit = i == 0 ? firstLeft : paragraph.minLeft;
        if (WordWouldFit(*lines[i], following.words.front(), mode, leftLimit, paragraph.maxRight)
            || LayoutWouldTakeWord(*lines[i], following.words.front(), leftLimit, paragraph.maxRight))
            return false;
    }
    last = {mode, firstLeft, paragraph.minLeft, paragraph.maxRight, own};
    return true;
}

void UpdateAlignment(TextExtractionParagraph& paragraph, const TextExtractionLine& line)
{
    const float left = line.box.x1;
    if (paragraph.lines.empty())
        paragraph.minLeft = left;
    const float centre = (left + line.right) * 0.5f;
    paragraph.sameLeft = paragraph.sameLeft && left == paragraph.minLeft;
    paragraph.sameRight = paragraph.sameRight && line.right == paragraph.maxRight;
    paragraph.sameCentre = paragraph.sameCentre && centre == paragraph.centre;
    paragraph.minLeft = std::min(paragraph.minLeft, left);
    paragraph.maxRight = std::max(paragraph.maxRight, line.right);
    paragraph.centre = (paragraph.minLeft + paragraph.maxRight) * 0.5f;
}

// The alignment mode and first-line indent the lines support; false when
// they are not wrapped text of one alignment. Centring is tracked but never
// accepted.
bool CheckAlignment(TextExtractionParagraph& paragraph, const TextExtractionLine& line, int& mode, float& indent)
{
    UpdateAlignment(paragraph, line);
    indent = paragraph.firstLineLeft - paragraph.minLeft;
    if (paragraph.sameLeft && LinesAreWrapped(paragraph, line, 0, indent)) {
        mode = 0;
        return true;
    }
    if (paragraph.sameRight && LinesAreWrapped(paragraph, line, 1, indent)) {
        mode = 1;
        return true;
    }
    return false;
}

// The line pitch the paragraph keeps with the next line; exact equality
// only, so that a change of pitch starts a new paragraph.
bool CheckLineSpacing(const TextExtractionParagraph& paragraph, const TextExtractionLine& next, std::int32_t& mode,
    float& value, float& height)
{
    mode = paragraph.lineSpacingMode;
    value = paragraph.lineSpacing;
    height = paragraph.height;
    const TextExtractionLine& first = paragraph.firstLine;
    if (paragraph.lines.empty()) {
        mode = 0;
        value = (first.Top() - next.Top()) / first.Height();
        height = value * first.Height() + value * next.Height();
        return true;
    }
    const TextExtractionLine& last = paragraph.lines.back();
    const float expected = mode == 0 ? (last.Top() - next.Top()) / last.Height() : last.Top() - next.Top();
    if (paragraph.lines.size() == 1) {
        if (expected == value) {
            height += value * next.Height();
            return true;
        }
        mode = 1;
        value = first.Top() - paragraph.lines.front().Top();
        height = 3 * value;
        return value == last.Top() - next.Top();
    }
    height += mode == 0 ? value * next.Height() : value;
    return expected == value;
}

// A line taken is moved into the paragraph: the caller goes on to the next
// line; one left is as it was.
bool TryAppendLine(TextExtractionLine& line, TextExtractionParagraph& paragraph)
{
    if (!(line.Top() < paragraph.y))
        return false;
    const TextExtractionLine& last = paragraph.LastLine();
    if (last.words.empty() || (last.words.size() == 1 && !last.words.front().HasParts()))
        return false;
    // The alignment trackers change only when the line is taken.
    const auto trackers = std::make_tuple(paragraph.minLeft, paragraph.maxRight, paragraph.centre, paragraph.sameLeft,
        paragraph.sameRight, paragraph.sameCentre);
    const auto restore = [&] {
        std::tie(paragraph.minLeft, paragraph.maxRight, paragraph.centre, paragraph.sameLeft, paragraph.sameRight,
            paragraph.sameCentre) = trackers;
    };
    int mode = 0;
    float indent = 0;
    if (!CheckAlignment(paragraph, line, mode, indent)) {
        restore();
        return false;
    }
    std::int32_t spacingMode = 0;
    float spacing = 0, height = 0;
    if (!CheckLineSpacing(paragraph, line, spacingMode, spacing, height)) {
        restore();
        return false;
    }
    const float right = std::max(line.right, paragraph.x + paragraph.width);
    paragraph.x = std::min(paragraph.x, line.box.x1);
    paragraph.width = right - paragraph.x;
    paragraph.lineSpacingMode = spacingMode;
    paragraph.lineSpacing = spacing;
    paragraph.height = height;
    paragraph.firstLineIndent = indent;
    paragraph.alignment = mode;
    paragraph.lines.push_back(std::move(line));
    return true;
}

// The block's extent from its paragraphs, before they are normalised.
struct BlockExtent {
    float x = 0;
    float right = 0;
    float top = 0;
};

BlockExtent ExtentOf(const std::vector<TextExtractionParagraph>& block)
{
    BlockExtent extent{block.front().x, block.front().x + block.front().width, block.front().y};
    for (const TextExtractionParagraph& paragraph : block) {
        extent.x = std::min(extent.x, paragraph.x);
        extent.right = std::max(extent.right, paragraph.x + paragraph.width);
    }
    return extent;
}

// How far, in ems of the line's text, a line number may stand left of its
// line: as far as the widest gap between words. The number's own space,
// set in a smaller font, would keep it off; a wider gap is a margin column
// of numbers of its own.
constexpr float kLineNumberReachInEms = kWidestJoinedGapInEms;

// The run is a line number on the line's baseline, within reach of the text
// it numbers: a listing's numbered lines read as one line each.
bool NumbersLine(std::u16string_view number, const Math::Rectangle& numberBox, float numberBaseline,
    const CPhrase& text, float textBaseline, float gap, std::u16string_view textStart)
{
    if (!(gap > 0) || gap > kLineNumberReachInEms * PhraseEm(text) || !IsLineNumber(number))
        return false;
    const Math::Rectangle textBox = UprightBox(text);
    const float height = std::min(numberBox.y2 - numberBox.y1, textBox.y2 - textBox.y1);
    return std::fabs(numberBaseline - textBaseline) <= 0.1f * height && IsLabelAndTitle(number, textStart);
}

} // namespace

// ---- runs ----

bool CompareRunsReadingOrder(const std::shared_ptr<PhrasesStoreWrapper>& a,
    const std::shared_ptr<PhrasesStoreWrapper>& b)
{
    const Math::Rectangle& boxA = a->GetBox();
    const Math::Rectangle& boxB = b->GetBox();
    if (boxA.y2 != boxB.y2)
        return boxA.y2 > boxB.y2;
    return boxA.x1 < boxB.x1;
}

bool CompareRunsLeft(const std::shared_ptr<PhrasesStoreWrapper>& a, const std::shared_ptr<PhrasesStoreWrapper>& b)
{
    return a->GetBox().x1 < b->GetBox().x1;
}

bool AnyRunIntersects(const TextRunList& runs, const Math::Rectangle& rectangle)
{
    for (const auto& run : runs) {
        if (run->GetBox().y2 < rectangle.y1)
            return false;
        Math::Rectangle overlap = run->GetBBox();
        if (overlap.Intersect(rectangle))
            return true;
    }
    return false;
}

// ---- TextExtractionParagraph ----

TextExtractionParagraph::TextExtractionParagraph(TextExtractionLine line)
    : x(line.box.x1),
      y(line.box.y2),
      width(line.right - line.box.x1),
      height(line.box.y2 - line.box.y1),
      firstLine(std::move(line))
{
    firstLineLeft = x;
    minLeft = x;
    maxRight = firstLine.right;
    centre = (minLeft + maxRight) * 0.5f;
}

// ---- words ----

// Where the layout starts a word: the origin of its first part's phrase (the
// box left of a word without parts). The gap after a separator is measured
// to this point rather than to the word's box, so that laying an extracted
// block out puts every word back where the page had it even when the first
// part is not the leftmost glyph (a letter drawn inside a circle that starts
// left of it, as TeX builds the copyright sign).
namespace {

float LayoutStart(const TextWord& word)
{
    if (!word.HasParts())
        return word.GetBBox().x1;
    return UprightOrigin(*word.parts.front().phrase).x;
}

} // namespace

std::vector<TextWord> BuildWords(const std::vector<std::shared_ptr<CPhrase>>& phrases, float baseline,
    SpaceCodeCache* cache)
{
    std::vector<std::shared_ptr<CPhrase>> pieces;
    pieces.reserve(phrases.size() * 2);
    for (const auto& phrase : phrases)
        SplitAtSpaces(phrase, pieces);
    std::vector<char> startsWord;
    bool spacingTakenBack = false;
    const float lineSpacing = SplitAtSpacedLetters(pieces, startsWord, spacingTakenBack);
    const float letterGap = LineLetterGap(pieces);
    std::vector<TextWord> words;
    std::size_t at = 0;
    while (at < pieces.size()) {
        TextWord word = BuildWord(pieces, startsWord, at, baseline, letterGap, lineSpacing, spacingTakenBack, cache);
        if (!words.empty()) {
            // The layout moves the next word to the separator's origin plus
            // its width and extraAdvance: the gap is measured the same way.
            // The separator's box would not do: a space of no width shown
            // with negative character spacing advances backwards, its box
            // ends at its origin, and the next word would land that far off.
            TextLocation& previous = words.back().separator;
            const CPhrase& separator = *previous.character.phrase;
            previous.extraAdvance = LayoutStart(word) - (UprightOrigin(separator).x + UprightWidth(separator));
        }
        words.push_back(std::move(word));
    }
    return words;
}

float MeasureLine(const std::vector<TextWord>& words)
{
    if (words.empty())
        return 0;
    float width = words.front().Measure().first;
    for (std::size_t i = 1; i < words.size(); ++i)
        width += words[i - 1].GetSeparatorAdvance() + words[i].Measure().first;
    return width;
}

// ---- blocks ----

namespace {

// The paragraphs measured against the block's extent, laid out as a block.
std::shared_ptr<TextBlock> LayOutParagraphs(std::vector<TextExtractionParagraph> block, const TextOrientationKey& key)
{
    const BlockExtent extent = ExtentOf(block);
    const float width = extent.right - extent.x;
    float yRun = extent.top;
    for (TextExtractionParagraph& paragraph : block) {
        paragraph.spaceBefore = yRun - paragraph.y;
        paragraph.height = paragraph.spaceBefore + paragraph.height;
        yRun -= paragraph.height;
        paragraph.leftIndent = paragraph.x - extent.x;
        paragraph.rightIndent = paragraph.lines.empty() ? 0 : (extent.x + width) - (paragraph.x + paragraph.width);
        paragraph.x = extent.x;
    }
    return BuildExtractedTextBlock({extent.x, extent.top}, width, key.angle, key.mirrored, std::move(block));
}

// Where a paragraph's phrases stand on the page: their element and text
// matrices, to tell whether laying the block out moved them and to put them
// back. The phrases are the page content's, which outlives the places.
class ParagraphPlaces {
public:
    explicit ParagraphPlaces(const TextExtractionParagraph& paragraph)
    {
        std::size_t count = Count(paragraph.firstLine);
        for (const TextExtractionLine& line : paragraph.lines)
            count += Count(line);
        places_.reserve(count);
        Take(paragraph.firstLine);
        for (const TextExtractionLine& line : paragraph.lines)
            Take(line);
    }

    // A phrase that left its place by more than a rounding slip: the layout
    // flowed a word onto another line or another place than the page has it.
    bool Moved() const
    {
        constexpr float kSlip = 0.01f;
        return std::any_of(places_.begin(), places_.end(), [&](const Place& place) {
            const Math::Matrix& now = place.phrase->GetMatrix();
            return std::fabs(now.e - place.element.e) > kSlip || std::fabs(now.f - place.element.f) > kSlip;
        });
    }

    void Restore() const
    {
        for (const Place& place : places_) {
            place.phrase->GetMatrix() = place.element;
            place.phrase->GetTextMatrix() = place.text;
        }
    }

private:
    struct Place {
        CPhrase* phrase;
        Math::Matrix element;
        Math::Matrix text;
    };

    static std::size_t Count(const TextExtractionLine& line)
    {
        std::size_t count = 0;
        for (const TextWord& word : line.words)
            count += word.parts.size() + 1;
        return count;
    }

    // The line's words hold its phrases as split at their spaces; a
    // separator made for a word that had none is in no content.
    void Take(const TextExtractionLine& line)
    {
        for (const TextWord& word : line.words) {
            for (const TextWordPart& part : word.parts)
                Take(part.phrase);
            if (!word.separator.syntheticPhrase)
                Take(word.separator.character.phrase);
        }
    }

    void Take(const std::shared_ptr<CPhrase>& phrase)
    {
        if (phrase)
            places_.push_back({phrase.get(), phrase->GetMatrix(), phrase->GetTextMatrix()});
    }

    std::vector<Place> places_;
};

// The paragraphs as they stand before the layout, for laying them out again:
// their lines without words or phrases. The layout moves the words into the
// block it builds and leaves them as they are (it moves only their
// phrases), so they can be taken back from there (TakeWordsBack) rather
// than copied for a second layout that most blocks never need.
struct KeptParagraphs {
    explicit KeptParagraphs(std::vector<TextExtractionParagraph>& block)
    {
        paragraphs.reserve(block.size());
        for (TextExtractionParagraph& paragraph : block) {
            std::vector<TextExtractionLine*> lines{&paragraph.firstLine};
            for (TextExtractionLine& line : paragraph.lines)
                lines.push_back(&line);
            std::vector<std::pair<std::vector<TextWord>, std::vector<std::shared_ptr<CPhrase>>>> aside;
            aside.reserve(lines.size());
            for (TextExtractionLine* line : lines) {
                wordCounts.push_back(line->words.size());
                aside.emplace_back(std::move(line->words), std::move(line->phrases));
                line->words.clear();
                line->phrases.clear();
            }
            paragraphs.push_back(paragraph);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                lines[i]->words = std::move(aside[i].first);
                lines[i]->phrases = std::move(aside[i].second);
            }
        }
    }

    // The words of every line, from the block built of the paragraphs (a
    // paragraph of the block each, its lines' words in order).
    void TakeWordsBack(TextBlock& built)
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            std::vector<TextWord>& words = built.paragraphs[i].words;
            auto from = words.begin();
            const auto take = [&](TextExtractionLine& line) {
                const auto to = from + static_cast<std::ptrdiff_t>(wordCounts[count++]);
                line.words.assign(std::make_move_iterator(from), std::make_move_iterator(to));
                from = to;
            };
            take(paragraphs[i].firstLine);
            for (TextExtractionLine& line : paragraphs[i].lines)
                take(line);
        }
    }

    std::vector<TextExtractionParagraph> paragraphs;
    // The words of each line, paragraph by paragraph.
    std::vector<std::size_t> wordCounts;
};

// The block laid out so that its text stays where the page draws it.
// Lines taken for wrapped text whose words the layout would flow elsewhere
// (a short line of code after a long one, a line that starts where the one
// above it ends) are not one paragraph: such a paragraph is split into
// paragraphs of one line each and the block laid out again. Whatever the
// layout still moves (a word whose first glyph is not its leftmost, rounding
// of the gaps) goes back to where the page draws it: loading a page must not
// change where its text is shown.
std::shared_ptr<TextBlock> BuildBlockInPlace(std::vector<TextExtractionParagraph> block, const TextOrientationKey& key)
{
    std::vector<ParagraphPlaces> places;
    places.reserve(block.size());
    bool multiLine = false;
    for (const TextExtractionParagraph& paragraph : block) {
        places.emplace_back(paragraph);
        multiLine = multiLine || !paragraph.lines.empty();
    }
    if (!multiLine) {
        std::shared_ptr<TextBlock> built = LayOutParagraphs(std::move(block), key);
        for (const ParagraphPlaces& place : places)
            place.Restore();
        return built;
    }
    KeptParagraphs keptParagraphs(block);
    std::vector<TextExtractionParagraph>& kept = keptParagraphs.paragraphs;
    std::shared_ptr<TextBlock> built = LayOutParagraphs(std::move(block), key);
    std::vector<bool> moved(kept.size());
    bool reflowed = false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        moved[i] = !kept[i].lines.empty() && places[i].Moved();
        reflowed = reflowed || moved[i];
    }
    if (reflowed) {
        for (const ParagraphPlaces& place : places)
            place.Restore();
        keptParagraphs.TakeWordsBack(*built);
        std::vector<TextExtractionParagraph> split;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!moved[i]) {
                split.push_back(std::move(kept[i]));
                continue;
            }
            split.emplace_back(std::move(kept[i].firstLine));
            for (TextExtractionLine& line : kept[i].lines)
                split.emplace_back(std::move(line));
        }
        built = LayOutParagraphs(std::move(split), key);
    }
    for (const ParagraphPlaces& place : places)
        place.Restore();
    return built;
}

// The right edge of the line's last glyph: character spacing after the
// rightmost phrase puts nothing on the page.
float LineGlyphsRight(const TextExtractionLine& line)
{
    if (line.phrases.empty())
        return line.box.x2;
    const CPhrase& last = *line.phrases.back();
    const float right = UprightBox(last).x2;
    const float overshoot = right - GlyphsRight(last);
    return overshoot > 0 && right >= line.box.x2 ? line.box.x2 - overshoot : line.box.x2;
}

} // namespace

// ---- TextBlockAssembler ----

TextBlockAssembler::~TextBlockAssembler() = default;

int TextBlockAssembler::FindLeftNeighbour(const TextExtractionLine& line, const TextRunList& candidates) const
{
    int best = -1;
    float bestDistance = 0;
    bool bestOverStart = false;
    const float left = line.box.x1;
    // A line that starts with a smaller raised or lowered letter (the A of
    // LaTeX, taken before the L it is kerned over) reaches back from it as
    // far as such a letter reaches back over the glyph before it.
    const CPhrase& front = *line.phrases.front();
    const bool startsShifted = line.phrases.size() > 1 && front.GetSymbols().size() == 1
        && PhraseEm(front) < kSmallerLetterInEms * PhraseEm(*line.phrases[1]);
    const float lineEm = PhraseEm(startsShifted ? *line.phrases[1] : front);
    const float back = startsShifted ? std::max(BackReach(front), kShiftedLetterBackInEms * lineEm) : BackReach(front);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const PhrasesStoreWrapper& run = *candidates[i];
        // A raised letter stays off the line's start unless it reaches over
        // the line's first glyph, as LaTeX's A reaches over its T; a
        // footnote mark before its note does not.
        const bool shifted = IsSmallerShiftedLetter(run, line.baseline, lineEm);
        const bool overStart = shifted && run.GetGlyphsRight() > left;
        if (shifted && IsRaisedPastSuperscriptReach(run, line.baseline) && !overStart)
            continue;
        const CPhrase& p = *run.GetFirstPhrase();
        const float s = LineSpaceWidth(p);
        const float e = EndsWithSpace(p) ? 0 : s;
        // The run may end over the line's start by the character spacing
        // after its last glyph, which shows nothing.
        const float right = run.GetBox().x2;
        const float glyphsRight = run.GetGlyphsRight();
        if (glyphsRight - back > left)
            break;
        const bool near = left - 2 * s - e < right && glyphsRight < left + (startsShifted ? std::max(s, back) : s);
        if (!near
            && !NumbersLine(run.GetText(), run.GetBox(), run.GetFirstBaseline(), *line.phrases.front(), line.baseline,
                left - right, LeadingText(line.phrases, kTitleWordReach)))
            continue;
        if (near && left - right > WidestJoinedGap(*run.GetLastPhrase(), *line.phrases.front())
            && !JoinsAcrossWideGap(run.GetText(), LeadingText(line.phrases, kTitleWordReach)))
            continue;
        const float dy = line.baseline - run.GetFirstBaseline();
        const float dx = left - right;
        const float distance = std::sqrt(dy * dy + dx * dx);
        // Such a letter lies between the line and the run before it (the L
        // the A is kerned over, nearer the T on its baseline): it is taken
        // first, or the line would grow past it and leave it behind.
        if (best < 0 || (overStart != bestOverStart ? overStart : distance < bestDistance)) {
            best = static_cast<int>(i);
            bestDistance = distance;
            bestOverStart = overStart;
        }
    }
    return best;
}

int TextBlockAssembler::FindRightNeighbour(const TextExtractionLine& line, const TextRunList& candidates) const
{
    int best = -1;
    float bestDistance = 0;
    float bestLeft = 0;
    const float right = line.box.x2;
    // A run may start back over the character spacing after the line's last
    // glyph, which shows nothing.
    const float glyphsRight = LineGlyphsRight(line);
    const std::u16string lineText = LeadingText(line.phrases, kTitleWordReach);
    const bool numbered = IsLineNumber(lineText);
    const float back = BackReach(*line.phrases.back());
    const float lineEm = PhraseEm(*line.phrases.back());
    const float letterBack = std::max(back, kShiftedLetterBackInEms * lineEm);
    // The candidates are sorted by left edge, and none that starts more than
    // the back reach over the line's last glyph continues it: the search
    // starts past them. Runs stacked at the line's own place (thousands
    // shown at one spot) are so passed over at once instead of one by one
    // for every run the line takes.
    const auto from = std::partition_point(candidates.begin(), candidates.end(),
        [&](const std::shared_ptr<PhrasesStoreWrapper>& run) { return glyphsRight - letterBack > run->GetBox().x1; });
    // A footnote mark raised after the line's last word stays a word of its
    // own, but the gap it stands in is no wider for it: the gap to the next
    // run is measured from the mark's end.
    float gapFrom = right;
    const auto bridge = [&](const Math::Rectangle& mark) {
        if (mark.x1 >= glyphsRight - back && mark.x1 <= gapFrom + LineSpaceWidth(*line.phrases.back())
            && mark.x2 > gapFrom && mark.y1 < line.box.y2)
            gapFrom = mark.x2;
    };
    for (const Math::Rectangle& mark : raisedMarks_)
        bridge(mark);
    for (auto run = from; run != candidates.end(); ++run) {
        if (IsShortRaisedMark(**run, line.baseline, lineEm))
            bridge((*run)->GetBox());
    }
    for (std::size_t i = static_cast<std::size_t>(from - candidates.begin()); i < candidates.size(); ++i) {
        const PhrasesStoreWrapper& run = *candidates[i];
        const CPhrase& p = *run.GetLastPhrase();
        const float s = LineSpaceWidth(p);
        const float e = EndsWithSpace(p) ? 0 : s;
        const float left = run.GetBox().x1;
        // A run that ends before the line does is no continuation of it;
        // runs further right may still be.
        if (right > UprightBox(*run.GetFirstPhrase()).x2)
            continue;
        if (IsSmallerShiftedLetter(run, line.baseline, lineEm)) {
            if (glyphsRight - letterBack > left
                || (IsRaisedPastSuperscriptReach(run, line.baseline) && left >= glyphsRight))
                continue;
        } else if (glyphsRight - back > left || glyphsRight - s >= left) {
            continue;
        }
        // A line that is so far a line number reaches further, to the text
        // it numbers.
        const float numberReach = kLineNumberReachInEms * PhraseEm(*run.GetFirstPhrase());
        if (left > gapFrom + std::max(2 * s + e, numbered ? numberReach : 0.0f))
            break;
        if (left > gapFrom + 2 * s + e) {
            if (!numbered
                || !NumbersLine(lineText, line.box, line.baseline, *run.GetFirstPhrase(), run.GetFirstBaseline(),
                    left - right, LeadingText(run.GetPhrases(), kTitleWordReach)))
                continue;
        } else if (left - gapFrom > WidestJoinedGap(*line.phrases.back(), *run.GetFirstPhrase())
            && !JoinsAcrossWideGap(LeadingText(line.phrases, kTitleWordReach), run.GetText())
            && !IsLeaderGap(TrailingText(line.phrases, kTitleWordReach), run.GetText()))
            continue;
        // The run that starts first continues the line: one starting after
        // it would leave it behind, lost to the line (the lowered E of a TeX
        // logo lies nearer its T than the X after it does, but further from
        // the line's baseline). Of runs that start together, the nearest.
        const float dy = line.baseline - PhraseBaseline(p);
        const float dx = right - left;
        const float distance = std::sqrt(dy * dy + dx * dx);
        if (best >= 0 && left > bestLeft)
            break;
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
            bestLeft = left;
        }
    }
    return best;
}

namespace {

// A short run set smaller than a run beside it and lying within that run's
// band (the A of LaTeX raised to the top of its T, a footnote mark after
// its word) has the highest top of its line and would seed it at its own
// baseline, from which the line's other letters lie too low to join it and
// the logo reads "L", "AT" and a lone "E". The letter belongs to that run's
// line: the line is seeded there and takes the letter as it takes any
// raised or lowered one. The index of the run that seeds the line instead
// of `seed`, or `seed` itself.
std::size_t LineHostOfShiftedLetter(const TextRunList& runs, std::size_t seed)
{
    const PhrasesStoreWrapper& letter = *runs[seed];
    if (letter.GetText().size() > kShortShiftedRun)
        return seed;
    const Math::Rectangle& box = letter.GetBox();
    const float middle = 0.5f * (box.y1 + box.y2);
    const float em = PhraseEm(*letter.GetFirstPhrase());
    std::size_t host = seed;
    float hostDistance = 0;
    bool hostBefore = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const PhrasesStoreWrapper& run = *runs[i];
        const Math::Rectangle& other = run.GetBox();
        // Sorted by top: no run further on reaches up to the letter.
        if (other.y2 < middle)
            break;
        if (i == seed || other.y1 > middle || em >= kSmallerLetterInEms * PhraseEm(*run.GetFirstPhrase()))
            continue;
        const float reach = LineSpaceWidth(*run.GetFirstPhrase());
        const float distance = std::max({0.0f, other.x1 - box.x2, box.x1 - other.x2});
        if (distance > reach)
            continue;
        // The run the letter follows is preferred: the line then grows to
        // the right over the letter, as it takes a raised letter kerned back
        // over its last glyph; grown to the left from the run after it, the
        // letter would be passed over.
        const bool before = other.x1 < box.x1;
        if (host != seed && (hostBefore != before ? hostBefore : distance >= hostDistance))
            continue;
        host = i;
        hostDistance = distance;
        hostBefore = before;
    }
    return host;
}

} // namespace

TextExtractionLine TextBlockAssembler::ExtractLine(TextRunList& runs, std::size_t seed)
{
    TakeInDownTo(runs, runs[seed]->GetBox().y1);
    seed = LineHostOfShiftedLetter(runs, seed);
    raisedMarks_.clear();
    TextExtractionLine line;
    const std::shared_ptr<PhrasesStoreWrapper> first = runs[seed];
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(seed));
    line.box = first->GetBox();
    line.phrases = first->GetPhrases();
    line.baseline = first->GetFirstBaseline();

    // The runs on the line's baseline become candidates; the others keep
    // their order in front of the rest. One pass, the runs moved rather than
    // copied: a page may hold thousands of runs, and a copy counts each
    // reference up and down.
    const float baseline = line.baseline;
    const float lineEm = PhraseEm(*first->GetFirstPhrase());
    const auto onBaseline = [baseline, lineEm](const PhrasesStoreWrapper& run) {
        const float h = run.GetBox().y2 - run.GetBox().y1;
        const float reach = PhraseEm(*run.GetFirstPhrase()) > 1.05f * lineEm ? kLargerRunLoweredReach : kLoweredReach;
        return !(baseline - reach * h > run.GetMinBaseline());
    };
    TakeInWhile(runs, onBaseline);
    TextRunList candidates;
    TextRunList kept;
    // Runs in reading order on one baseline are mostly in left-edge order
    // already, which a stable sort by left edge leaves as it is.
    bool inReadingOrder = true;
    std::size_t scanned = 0;
    for (; scanned < runs.size(); ++scanned) {
        std::shared_ptr<PhrasesStoreWrapper>& run = runs[scanned];
        const float h = run->GetBox().y2 - run->GetBox().y1;
        if (!onBaseline(*run))
            break;
        const float raisedReach =
            PhraseEm(*run->GetFirstPhrase()) < kSmallerLetterInEms * lineEm && run->GetText().size() == 1
            ? kSmallerLetterRaisedReach
            : 0.2f;
        if (run->GetMaxBaseline() > line.baseline + raisedReach * h) {
            if (IsShortRaisedMark(*run, line.baseline, lineEm))
                raisedMarks_.push_back(run->GetBox());
            kept.push_back(std::move(run));
            continue;
        }
        if (!candidates.empty() && run->GetBox().x1 < candidates.back()->GetBox().x1)
            inReadingOrder = false;
        candidates.push_back(std::move(run));
    }
    runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(scanned));
    runs.insert(runs.begin(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    if (!inReadingOrder)
        std::stable_sort(candidates.begin(), candidates.end(), CompareRunsLeft);
    const bool allCandidates = kept.empty();

    for (int left = FindLeftNeighbour(line, candidates); left >= 0; left = FindLeftNeighbour(line, candidates)) {
        const auto run = candidates[static_cast<std::size_t>(left)];
        line.box = UnionOf(line.box, run->GetBox());
        // A raised or lowered letter leaves the line on its baseline.
        if (!IsSmallerShiftedLetter(*run, line.baseline, lineEm))
            line.baseline = run->GetFirstBaseline();
        line.phrases.insert(line.phrases.begin(), run->GetPhrases().begin(), run->GetPhrases().end());
        candidates.erase(candidates.begin() + left);
    }
    for (int right = FindRightNeighbour(line, candidates); right >= 0; right = FindRightNeighbour(line, candidates)) {
        const auto run = candidates[static_cast<std::size_t>(right)];
        line.box = UnionOf(line.box, run->GetBox());
        line.phrases.insert(line.phrases.end(), run->GetPhrases().begin(), run->GetPhrases().end());
        candidates.erase(candidates.begin() + right);
    }
    if (!candidates.empty() && allCandidates && inReadingOrder
        && (runs.empty() || CompareRunsReadingOrder(candidates.back(), runs.front()))) {
        // Every run scanned was a candidate and kept its reading order: what
        // the line left goes back in front of the rest as it was, which is
        // where the merge below would put it, without sorting it again.
        runs.insert(runs.begin(), std::make_move_iterator(candidates.begin()),
            std::make_move_iterator(candidates.end()));
    } else if (!candidates.empty()) {
        // Back among the sorted runs, as a stable sort of both would put them.
        // Runs that sort before the first candidate or after the last keep
        // their places, so only the stretch between takes part in the merge.
        std::stable_sort(candidates.begin(), candidates.end(), CompareRunsReadingOrder);
        const auto last = std::upper_bound(runs.begin(), runs.end(), candidates.back(), CompareRunsReadingOrder);
        const auto first = std::upper_bound(runs.begin(), last, candidates.front(), CompareRunsReadingOrder);
        const auto from = first - runs.begin();
        const auto middle = last - runs.begin();
        runs.insert(last, std::make_move_iterator(candidates.begin()), std::make_move_iterator(candidates.end()));
        std::inplace_merge(runs.begin() + from, runs.begin() + middle,
            runs.begin() + middle + static_cast<std::ptrdiff_t>(candidates.size()), CompareRunsReadingOrder);
    }
    raisedMarks_.clear();
    line.words = BuildWords(line.phrases, line.baseline, &spaceCodes_);
    line.right = line.box.x1 + MeasureLine(line.words);
    return line;
}

int TextBlockAssembler::FindNextLineSeed(const Math::Rectangle& box, const TextRunList& runs) const
{
    const float h = std::fabs(box.y2 - box.y1);
    if (h == 0)
        return -1;
    int best = -1;
    float bestDistance = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Math::Rectangle& run = runs[i]->GetBox();
        if (run.y2 < box.y1 - kNextLineReach * h)
            break;
        const float height = run.y2 - run.y1;
        const bool qualifies = run.y2 <= box.y1 + 0.2f * h && std::fabs((height - h) / h) <= 0.1f && run.y2 < box.y2
            && run.x2 > box.x1 && box.x2 > run.x1;
        if (!qualifies)
            continue;
        const float distance = std::fabs(box.y1 - run.y2);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

TextExtractionLine TextBlockAssembler::FindNextLine(const TextExtractionLine& line, TextRunList& runs)
{
    TakeInDownTo(runs, line.box.y1 - kNextLineReach * std::fabs(line.box.y2 - line.box.y1));
    const int seed = FindNextLineSeed(line.box, runs);
    if (seed < 0)
        return {};
    return ExtractLine(runs, static_cast<std::size_t>(seed));
}

TextExtractionParagraph TextBlockAssembler::BuildParagraph(TextExtractionLine first, TextRunList& runs,
    TextExtractionLine& next)
{
    TextExtractionParagraph paragraph(std::move(first));
    next = !RunsLeft(runs) ? TextExtractionLine{} : FindNextLine(paragraph.firstLine, runs);
    if (!next.HasWords())
        return paragraph;
    const auto intersects = [&](const Math::Rectangle& rectangle) {
        TakeInDownTo(runs, rectangle.y1);
        return AnyRunIntersects(runs, rectangle);
    };
    const Math::Rectangle& f = paragraph.firstLine.box;
    const Math::Rectangle& n = next.box;
    if ((n.x1 < f.x1 && intersects(StripOverTop(n.x1, f.x1, f)))
        || (f.x2 < n.x2 && intersects(StripOverTop(f.x2, n.x2, f)))
        || (f.x1 < n.x1 && intersects(StripOverTop(f.x1, n.x1, n)))
        || (n.x2 < f.x2 && intersects(StripOverTop(n.x2, f.x2, n))))
        return paragraph;
    while (TryAppendLine(next, paragraph)) {
        next = !RunsLeft(runs) ? TextExtractionLine{} : FindNextLine(paragraph.lines.back(), runs);
        if (!next.HasWords())
            return paragraph;
        const Math::Rectangle& box = next.box;
        if ((box.x1 > paragraph.minLeft && intersects(StripOverTop(paragraph.minLeft, box.x1, box)))
            || (next.right < paragraph.maxRight && intersects(StripOverTop(next.right, paragraph.maxRight, box))))
            return paragraph;
    }
    return paragraph;
}

bool TextBlockAssembler::BlockContinues(const std::vector<TextExtractionParagraph>& block,
    const TextExtractionLine& pending, const TextRunList& runs) const
{
    const BlockExtent extent = ExtentOf(block);
    const TextExtractionParagraph& last = block.back();
    const Math::Rectangle& n = pending.box;
    const float bottom = last.y - (last.height - 0.2f * pending.Height());
    const auto besideBlock = [&](float xFrom, float xTo) {
        return AnyRunIntersects(runs,
            {std::min(xFrom, xTo), std::min(bottom, extent.top), std::max(xFrom, xTo), std::max(bottom, extent.top)});
    };
    if (extent.x > n.x1 && besideBlock(n.x1, extent.x))
        return false;
    if (n.x2 > extent.right && besideBlock(extent.right, n.x2))
        return false;
    if (n.x1 > extent.x && AnyRunIntersects(runs, StripOverTop(extent.x, n.x1, n)))
        return false;
    if (extent.right > n.x2 && AnyRunIntersects(runs, StripOverTop(n.x2, extent.right, n)))
        return false;
    return true;
}

void TextBlockAssembler::AssembleTextBlocks(std::vector<std::shared_ptr<TextBlock>>& destination,
    TextOrientationMap& map, const TextProgressCallback* progress)
{
    if (map.empty())
        return;
    const float share = 100.0f / static_cast<float>(map.size());
    float accumulated = 0;
    for (auto& [key, runs] : map) {
        if (runs.empty())
            continue;
        AssembleOrientationGroup(share, destination, key, runs, accumulated, progress);
    }
}

void TextBlockAssembler::AssembleOrientationGroup(float share, std::vector<std::shared_ptr<TextBlock>>& destination,
    const TextOrientationKey& key, TextRunList& runs, float& accumulated, const TextProgressCallback* progress)
{
    const std::size_t count = runs.size();
    const float step = share / static_cast<float>(count);
    std::stable_sort(runs.begin(), runs.end(), CompareRunsReadingOrder);
    HoldRuns(runs);
    TextExtractionLine pending;
    float done = 0;
    while (RunsLeft(runs) || pending.HasWords()) {
        TextExtractionLine current = pending.HasWords() ? std::move(pending) : ExtractFirstLine(runs);
        pending = {};
        std::vector<TextExtractionParagraph> block;
        block.push_back(BuildParagraph(std::move(current), runs, pending));
        while (pending.HasWords() && BlockContinues(block, pending, TakeInBeside(block, pending, runs))) {
            TextExtractionLine next;
            block.push_back(BuildParagraph(std::move(pending), runs, next));
            pending = std::move(next);
        }
        destination.push_back(BuildBlockInPlace(std::move(block), key));
        done = static_cast<float>(count - runs.size() - RunsWaiting()) * step;
        if (progress && *progress)
            (*progress)(accumulated + done);
    }
    waiting_.clear();
    nextWaiting_ = 0;
    accumulated += done;
}

void TextBlockAssembler::HoldRuns(TextRunList& runs)
{
    waiting_ = std::move(runs);
    nextWaiting_ = 0;
    runs.clear();
}

TextExtractionLine TextBlockAssembler::ExtractFirstLine(TextRunList& runs)
{
    if (runs.empty())
        TakeInNext(runs);
    return ExtractLine(runs, 0);
}

bool TextBlockAssembler::RunsLeft(const TextRunList& runs) const
{
    return !runs.empty() || nextWaiting_ < waiting_.size();
}

bool TextBlockAssembler::TakeInNext(TextRunList& runs)
{
    if (nextWaiting_ >= waiting_.size())
        return false;
    // The runs taken in are in reading order, highest top first: those
    // within one height above the next run's top end the list.
    const Math::Rectangle& box = waiting_[nextWaiting_]->GetBox();
    const float reach = box.y2 + std::fabs(box.y2 - box.y1);
    const auto near = std::partition_point(runs.begin(), runs.end(),
        [reach](const std::shared_ptr<PhrasesStoreWrapper>& run) { return run->GetBox().y2 > reach; });
    if (static_cast<std::size_t>(runs.end() - near) >= Limits::kMaxNearTextRuns)
        return false;
    std::size_t stacked = 0;
    for (auto run = near; run != runs.end(); ++run) {
        const Math::Rectangle& other = (*run)->GetBox();
        if (other.x1 <= box.x2 && box.x1 <= other.x2 && ++stacked >= Limits::kMaxStackedTextRuns)
            return false;
    }
    runs.push_back(std::move(waiting_[nextWaiting_]));
    ++nextWaiting_;
    return true;
}

void TextBlockAssembler::TakeInWhile(TextRunList& runs, const std::function<bool(const PhrasesStoreWrapper&)>& before)
{
    while (nextWaiting_ < waiting_.size() && before(*waiting_[nextWaiting_]) && TakeInNext(runs)) {
    }
}

void TextBlockAssembler::TakeInDownTo(TextRunList& runs, float y)
{
    TakeInWhile(runs, [y](const PhrasesStoreWrapper& run) { return run.GetBox().y2 >= y; });
}

const TextRunList& TextBlockAssembler::TakeInBeside(const std::vector<TextExtractionParagraph>& block,
    const TextExtractionLine& pending, TextRunList& runs)
{
    // The continuation looks at the runs beside the block down to its last
    // paragraph's bottom and beside the pending line.
    const TextExtractionParagraph& last = block.back();
    const Math::Rectangle& n = pending.box;
    const float bottom = last.y - (last.height - 0.2f * pending.Height());
    TakeInDownTo(runs, std::min({bottom, block.front().y, n.y1, n.y2}));
    return runs;
}

std::shared_ptr<TextBlock> BuildTextBlockInPlace(std::vector<TextExtractionParagraph> paragraphs,
    const TextOrientationKey& key)
{
    return BuildBlockInPlace(std::move(paragraphs), key);
}

std::shared_ptr<TextBlock> BuildExtractedTextBlock(const Math::Point& origin, float width, float rotation, bool flipped,
    std::vector<TextExtractionParagraph> paragraphs)
{
    auto block = std::make_shared<TextBlock>(origin, width, rotation, flipped);
    for (TextExtractionParagraph& source : paragraphs) {
        block->paragraphs.push_back(ToTextParagraph(std::move(source)));
        block->height += block->paragraphs.back().height + block->paragraphs.back().spaceBefore;
    }
    block->Layout(false);
    return block;
}

std::shared_ptr<TextBlock> BuildTextBlockFromPhrases(std::vector<std::shared_ptr<CPhrase>> phrases)
{
    if (phrases.empty())
        return std::make_shared<TextBlock>(Math::Point(0, 0), 0.0f, 0.0f, false);
    std::stable_sort(phrases.begin(), phrases.end(), [](const auto& a, const auto& b) {
        const Math::Rectangle boxA = UprightBox(*a);
        const Math::Rectangle boxB = UprightBox(*b);
        const float h = 0.15f * std::max(boxA.y2 - boxA.y1, boxB.y2 - boxB.y1);
        if (boxA.y1 > boxB.y1 - h && boxA.y1 < boxB.y1 + h)
            return boxA.x1 < boxB.x1;
        return boxA.y1 > boxB.y1;
    });
    Math::Rectangle united = UprightBox(*phrases.front());
    for (const auto& phrase : phrases)
        united = UnionOf(united, UprightBox(*phrase));
    // The block turns as its text runs: down the column in vertical writing.
    const CPhrase& front = *phrases.front();
    const Math::MatrixDecomposition parts = LineSpaceToPage(front).Decompose();
    const float rotation =
        std::isfinite(parts.rotation) ? static_cast<float>(std::round(parts.rotation * 10.0) / 10.0) : 0.0f;

    TextParagraph paragraph;
    TextWord word;
    for (const auto& phrase : phrases) {
        phrase->ChangeTextState().charSpacing = 0;
        phrase->ChangeTextState().wordSpacing = 0;
        if (IsSingleSpacePhrase(*phrase)) {
            word.separator.character = {phrase, 0};
            paragraph.words.push_back(std::move(word));
            word = {};
            continue;
        }
        word.parts.emplace_back(phrase, 0.0f);
    }
    if (word.HasParts()) {
        word.separator = MakeSeparator(word.parts.back().phrase, 0, nullptr);
        paragraph.words.push_back(std::move(word));
    }
    auto block =
        std::make_shared<TextBlock>(Math::Point(united.x1, united.y2), united.x2 - united.x1, rotation, parts.mirrored);
    block->paragraphs.push_back(std::move(paragraph));
    block->Layout(false);
    return block;
}

} // namespace Core
