/*
 * Builds one run of phrases along a text line and holds the measures and text rules that decide
 * what may join it. The caller asks CanAppend, then calls Add, checks EndsWithMarker, and calls
 * Close when the run is complete. Add keeps the united box, the baselines, the text and the letter
 * spacing up to date, and CanAppend tests the next phrase against them. Measures are taken in the
 * upright frame, so turned and vertical text goes through the same comparisons as horizontal text.
 * The text rules let a list label or dot leaders stay in the run across a gap that would otherwise
 * end it.
 */
#include "text/PhrasesStoreWrapper.h"

#include "base/Matrix.h"
#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "text/PhraseFrame.h"

#include <algorithm>
#include <cmath>

namespace Core {

namespace {

// Rounded to 0.1, half away from zero.
float RoundToTenth(double value)
{
    // Small differences mostly vanish into one key this way: 89.98 and 90.02 both give 90.
    return static_cast<float>(std::round(value / 0.1) * 0.1);
}

// Takes a tenth of the height off the top and the bottom, so a box from 0 to 10 becomes 1 to 9.
Math::Rectangle ShrinkVertically(const Math::Rectangle& box)
{
    const float cut = (box.y2 - box.y1) * 0.1f;
    return {box.x1, box.y1 + cut, box.x2, box.y2 - cut};
}

// Both boxes need ascending corners. There is no notion of an empty box: an all-zero one would
// pull the result to the origin, so the first box of a union must be assigned instead.
void UniteAscending(Math::Rectangle& box, const Math::Rectangle& other)
{
    box.x1 = std::min(box.x1, other.x1);
    box.y1 = std::min(box.y1, other.y1);
    box.x2 = std::max(box.x2, other.x2);
    box.y2 = std::max(box.y2, other.y2);
}

} // namespace

// A matrix without a usable x axis, or whose axes are parallel, gets the default key. Scale
// cancels out: (12, 0, 0, 12) gives angle 0 and shear 0, the same as the identity.
TextOrientationKey TextOrientationKey::FromMatrix(float a, float b, float c, float d)
{
    TextOrientationKey key;
    const double t = std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b);
    // Written as a negation so that a NaN length is caught as well as zero.
    if (!(t > 0) || !std::isfinite(t))
        return key;
    const double ax = a / t, bx = b / t;
    // The signed reach of the y axis across the unit x axis; for (1, 0, 0, -1) it is -1, which
    // marks the key as mirrored.
    const double k = d * ax - c * bx;
    if (k == 0 || !std::isfinite(k))
        return key;
    const double angle = std::atan2(bx, ax) * 180.0 / 3.14159265358979323846;
    const double shear = (c + d - (ax - bx) * k) / k * (ax + bx);
    if (!std::isfinite(angle) || !std::isfinite(shear))
        return key;
    key.angle = RoundToTenth(angle);
    key.shear = RoundToTenth(shear);
    key.mirrored = k < 0;
    return key;
}

// A column on an unturned page has the line matrix (0, -1, 1, 0) and so the angle -90, just like
// horizontal text turned that far; the vertical flag tells the two apart.
TextOrientationKey TextOrientationKey::OfPhrase(const CPhrase& phrase)
{
    const Math::Matrix m = LineSpaceToPage(phrase);
    TextOrientationKey key = FromMatrix(m.a, m.b, m.c, m.d);
    key.vertical = IsVerticalPhrase(phrase);
    return key;
}

// The scale is taken without its sign but the spacing keeps its own, so tightened text gives a
// negative result. With a frame scale of 1, a horizontal scale of 50 and a spacing of 2, the
// result is 1.
float CharacterSpacing(const CPhrase& phrase)
{
    const CText_State& state = phrase.GetTextState();
    const auto& font = state.font.font;
    if (font && font->IsVertical())
        return 0;
    return std::fabs(phrase.GetRenderingMatrix().a * state.horizontalScale / 100) * state.charSpacing;
}

// The box ends where the last advance ends, and that includes the spacing after the last glyph. A
// box from 10 to 50 with a spacing of 3 ends at 47; the result never falls left of the box, and a
// negative spacing changes nothing.
float GlyphsRight(const CPhrase& phrase)
{
    const Math::Rectangle box = UprightBox(phrase);
    const float spacing = phrase.GetSymbols().empty() ? 0 : CharacterSpacing(phrase);
    return spacing > 0 ? std::max(box.x1, box.x2 - spacing) : box.x2;
}

float PhraseBaseline(const CPhrase& phrase)
{
    return UprightFrame(phrase).f;
}

// A font without a space reports 0, which would leave CanAppend no room for a gap, so the widest
// symbol stands in.
float PhraseSpaceWidth(const CPhrase& phrase)
{
    const float space = UprightSpaceWidth(phrase);
    return space != 0 ? space : UprightMaxSymbolWidth(phrase);
}

float PhraseEm(const CPhrase& phrase)
{
    // The length of the text's x axis, so that turned text has the em of
    // upright text.
    const CText_State& state = phrase.GetTextState();
    const Math::Matrix r = UprightFrame(phrase);
    // The horizontal scaling does not widen a column.
    if (IsVerticalPhrase(phrase))
        return std::fabs(std::hypot(r.a, r.b) * state.font.size);
    return std::fabs(std::hypot(r.a, r.b) * state.font.size * state.horizontalScale / 100);
}

namespace {

// Letters tell a monospaced font; digits do not, as most fonts give all
// digits one width so that figures line up in tables.
bool IsLetterForPitch(char16_t c)
{
    // Letters beyond these Latin ranges do not count, so a phrase wholly in Cyrillic never yields
    // a monospaced cell.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0x24F);
}

// How many different letters decide that a common advance is a monospaced
// font's cell: in a proportional font two letters (n and u) often share a
// width, three seldom do.
constexpr std::size_t kPitchLetters = 3;

// Adds the phrase's characters to the common advance; false when one of
// them has another advance. `letters` collects the different letters met.
bool ShareOneAdvance(const CPhrase& phrase, float& cell, std::u16string& letters)
{
    const float scale = std::fabs(UprightFrame(phrase).a);
    for (const auto& symbol : phrase.GetSymbols()) {
        if (symbol.unicode == u' ')
            continue;
        const float advance = std::fabs(scale * LineAdvance(phrase, symbol));
        // The first advance other than zero sets the cell, and later ones may differ by one
        // percent: against 6, an advance of 6.05 passes and 6.1 fails.
        if (cell == 0)
            cell = advance;
        else if (std::fabs(advance - cell) > 0.01f * cell)
            return false;
        if (IsLetterForPitch(symbol.unicode) && letters.size() < kPitchLetters
            && letters.find(symbol.unicode) == std::u16string::npos)
            letters += symbol.unicode;
    }
    return true;
}

} // namespace

// The cell and the letters carry over from the first phrase to the second, so both must share one
// advance but may supply the three letters together. "nun" alone has two different letters and
// gives 0.
float MonospaceCell(const CPhrase& first, const CPhrase* second)
{
    float cell = 0;
    std::u16string letters;
    if (!ShareOneAdvance(first, cell, letters) || (second && !ShareOneAdvance(*second, cell, letters)))
        return 0;
    return letters.size() >= kPitchLetters ? cell : 0;
}

namespace {

// The phrase's last character other than a space ends a sentence or a
// clause.
bool EndsSentence(const CPhrase& phrase)
{
    const auto& symbols = phrase.GetSymbols();
    for (auto symbol = symbols.rbegin(); symbol != symbols.rend(); ++symbol) {
        // The first character from the end that is not a space decides: "Total: " counts, "(see
        // 3.)" does not.
        if (symbol->unicode != u' ')
            return std::u16string_view(u".!?:;").find(symbol->unicode) != std::u16string_view::npos;
    }
    return false;
}

} // namespace

float WidestJoinedGap(const CPhrase& before, const CPhrase& after)
{
    const float em = kWidestJoinedGapInEms * PhraseEm(after);
    if (!EndsSentence(before))
        return em;
    // The cell is 0 when the two phrases are not monospaced alike, which leaves the limit in ems.
    return std::max(em, kWidestJoinedGapInCells * MonospaceCell(before, &after));
}

// One to five ASCII digits between optional spaces: " 120 " passes, "12." and "123456" do not.
bool IsLineNumber(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return !text.empty() && text.size() <= 5
        && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

namespace {

// Labels are short: "10.12.3." has nine characters.
constexpr std::size_t kLongestListLabel = 12;

// Marks that stand alone before list items: bullets, dashes, stars,
// triangles.
constexpr std::u16string_view kBullets =
    u"\u2022\u00b7\u25e6\u2023\u25aa\u25a0\u25a1\u25cf\u25cb\u2013\u2014-*\u2217\u25b8\u25ba\u2043";

bool IsLabelDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsLabelLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Roman numbers up to 39 (list items and appendices do not go further),
// all lower or all upper case: "iv", "XII".
std::size_t RomanNumberLength(std::u16string_view text)
{
    // The first character picks the case, so "Iv" matches for one letter only. The order of the
    // numerals is not checked.
    const std::u16string_view digits = !text.empty() && text[0] >= u'a' ? u"ivx" : u"IVX";
    std::size_t n = 0;
    while (n < text.size() && digits.find(text[n]) != std::u16string_view::npos)
        ++n;
    return n;
}

// One part of a label: a number of up to four digits with an optional letter
// after it ("3", "12b"), one letter, or a roman number of up to six letters;
// the part's length, 0 when the text does not start with one.
std::size_t LabelPart(std::u16string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && IsLabelDigit(text[n]))
        ++n;
    if (n > 0) {
        if (n > 4)
            return 0;
        // A letter belongs to the number only when no second letter follows: "12b" gives 3, but
        // "12bc" gives 2 and leaves "bc" for the caller to reject.
        return n < text.size() && IsLabelLetter(text[n]) && (n + 1 == text.size() || !IsLabelLetter(text[n + 1]))
            ? n + 1
            : n;
    }
    n = RomanNumberLength(text);
    // A letter right after the numerals means a word: "vital" starts with "vi" but gives 0. A lone
    // "v" has length 1 and is taken as a single letter below.
    if (n > 1)
        return n > 6 || (n < text.size() && IsLabelLetter(text[n])) ? 0 : n;
    if (!text.empty() && IsLabelLetter(text[0]) && (text.size() == 1 || !IsLabelLetter(text[1])))
        return 1;
    return 0;
}

} // namespace

// Strips the text piece by piece and accepts it when nothing is left. "10.12.3." loses "10",
// ".12", ".3" and then the closing point; "(iv)" loses the bracket, "iv" and the closing bracket.
bool IsListLabel(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    if (text.empty() || text.size() > kLongestListLabel)
        return false;
    if (text.size() == 1 && kBullets.find(text[0]) != std::u16string_view::npos)
        return true;
    if (text.front() == u'\u00a7') {
        text.remove_prefix(1);
        while (!text.empty() && text.front() == u' ')
            text.remove_prefix(1);
    }
    bool open = false;
    if (!text.empty() && (text.front() == u'(' || text.front() == u'[')) {
        open = true;
        text.remove_prefix(1);
    }
    std::size_t part = LabelPart(text);
    if (part == 0)
        return false;
    text.remove_prefix(part);
    // A separator is taken only with a part after it, so a final point is left for the closing
    // test below.
    while (text.size() >= 2 && (text.front() == u'.' || text.front() == u'-') && (part = LabelPart(text.substr(1))) > 0)
        text.remove_prefix(1 + part);
    // The closing mark is optional, but after an opening bracket only a bracket will do: "(a" and
    // "(a)" pass, "(a." fails.
    if (!text.empty() && std::u16string_view(open ? u")]" : u".):]").find(text.front()) != std::u16string_view::npos)
        text.remove_prefix(1);
    return text.empty();
}

// Looks at the first word after the gap. "1." before "Introduction" passes; "1." before "2.5" or
// "-5" fails, as those read like neighbouring figures in a table.
bool IsLabelAndTitle(std::u16string_view before, std::u16string_view after)
{
    if (!IsListLabel(before))
        return false;
    while (!after.empty() && after.front() == u' ')
        after.remove_prefix(1);
    if (after.empty())
        return false;
    const std::u16string_view first = after.substr(0, after.find(u' '));
    if (IsLabelDigit(first[0]) || IsListLabel(first))
        return false;
    const bool signOrPoint = std::u16string_view(u"-+.\u2212").find(first[0]) != std::u16string_view::npos;
    return !(signOrPoint && first.size() > 1 && IsLabelDigit(first[1]));
}

bool IsLeaderGap(std::u16string_view before, std::u16string_view after)
{
    while (!before.empty() && before.back() == u' ')
        before.remove_suffix(1);
    while (!after.empty() && after.front() == u' ')
        after.remove_prefix(1);
    const auto dots = [](std::u16string_view text) {
        // Two dots with nothing but dots and spaces: "..." and ". ." pass, while ".5" and a single
        // full stop do not.
        return std::count(text.begin(), text.end(), u'.') >= 2
            && text.find_first_not_of(u". ") == std::u16string_view::npos;
    };
    // A lone dot after the gap is the first of the leaders when they are
    // drawn one by one.
    if (after == u"." || dots(after.substr(0, 3)))
        return true;
    return before.size() >= 3 && dots(before.substr(before.size() - 3));
}

bool JoinsAcrossWideGap(std::u16string_view before, std::u16string_view after)
{
    return IsLabelAndTitle(before, after) || IsLeaderGap(before, after);
}

// Takes whole phrases from the end, so the result may exceed the limit: "ab", "cde", "f" with a
// limit of 3 gives "cdef".
std::u16string TrailingText(const std::vector<std::shared_ptr<CPhrase>>& phrases, std::size_t limit)
{
    std::u16string text;
    for (auto phrase = phrases.rbegin(); phrase != phrases.rend() && text.size() < limit; ++phrase)
        text.insert(0, (*phrase)->GetUnicodeText());
    return text;
}

// Whole phrases again, from the front: "ab", "cde", "f" with a limit of 3 gives "abcde".
std::u16string LeadingText(const std::vector<std::shared_ptr<CPhrase>>& phrases, std::size_t limit)
{
    std::u16string text;
    for (const auto& phrase : phrases) {
        if (text.size() >= limit)
            break;
        text += phrase->GetUnicodeText();
    }
    return text;
}

bool EndsWithSpace(const CPhrase& phrase)
{
    const auto& symbols = phrase.GetSymbols();
    return !symbols.empty() && symbols.back().unicode == u' ';
}

bool IsSingleSpacePhrase(const CPhrase& phrase)
{
    const auto& symbols = phrase.GetSymbols();
    return symbols.size() == 1 && symbols.front().unicode == u' ';
}

PhrasesStoreWrapper::~PhrasesStoreWrapper() = default;

Math::Rectangle PhrasesStoreWrapper::GetPhraseBox(const CPhrase& phrase) const
{
    // GlyphsRight calls UprightBox itself, so a change of box here must be made there too, or box_
    // and glyphsRight_ no longer agree.
    return UprightBox(phrase);
}

void LetterSpacing::NotePhrase(const CPhrase& phrase)
{
    std::size_t glyphs = 0;
    for (const auto& symbol : phrase.GetSymbols()) {
        // A space restarts the count, so "a b" leaves the flag alone and "ab" sets it. Two glyphs
        // side by side in one phrase show that the gaps between phrases are not letter spacing,
        // and Get then returns 0.
        glyphs = symbol.unicode == u' ' ? 0 : glyphs + 1;
        if (glyphs > 1) {
            glyphsMeet_ = true;
            return;
        }
    }
}

void LetterSpacing::NoteGap(float gap)
{
    narrowest_ = anyGap_ ? std::min(narrowest_, gap) : gap;
    anyGap_ = true;
}

// An overlap recorded as a negative gap also rules letter spacing out. With a space width of 3, a
// narrowest gap of 2 is refused by the limit of 1.5, but accepted when spaced raises the limit to
// 3.
float LetterSpacing::Get(float spaceWidth, bool spaced) const
{
    if (glyphsMeet_ || !anyGap_ || !(narrowest_ > 0) || narrowest_ >= (spaced ? 1.0f : 0.5f) * spaceWidth)
        return 0;
    return narrowest_;
}

bool PhrasesStoreWrapper::CanAppend(const CPhrase& phrase) const
{
    if (phrases_.empty())
        return true;
    const Math::Rectangle box = GetPhraseBox(phrase);
    const float runHeight = box_.y2 - box_.y1;
    const float phraseHeight = box.y2 - box.y1;
    // Measured from the first phrase, not the last, so small steps cannot add up to a drift.
    // Heights of 10 and 8 allow a difference of 0.8.
    if (std::fabs(PhraseBaseline(phrase) - firstBaseline_) > 0.1f * std::min(runHeight, phraseHeight))
        return false;
    if (!(box.y1 > box_.y1 - 0.2f * runHeight && box.y2 < box_.y2 + 0.2f * runHeight))
        return false;
    const float s = PhraseSpaceWidth(phrase);
    // A phrase that brings its own final space gets one space width of room, others two. With a
    // space of 3, no letter spacing and a run ending at 50, the phrase must start between 47 and
    // 56, or before 53 if it ends with a space.
    const float e = EndsWithSpace(phrase) ? 0 : s;
    const float letterGap = letterSpacing_.Get(s);
    // The phrase may start back over the character spacing after the run's
    // last glyph, which shows nothing; the gap is measured to the end of
    // the advance.
    if (!(box.x1 > glyphsRight_ - s && box.x1 < box_.x2 + s + e + letterGap))
        return false;
    // Labels and leaders lift only this limit; the window tested above still holds for them.
    if (box.x1 - box_.x2 - letterGap > WidestJoinedGap(*phrases_.back(), phrase)
        && !JoinsAcrossWideGap(text_, phrase.GetUnicodeText()))
        return false;
    // The phrase must reach at least as far right as the run's glyphs, so text drawn back inside
    // the run starts a new one.
    return !(GlyphsRight(phrase) < glyphsRight_);
}

// Checks nothing itself; the caller has to ask CanAppend first.
void PhrasesStoreWrapper::Add(std::shared_ptr<CPhrase> phrase)
{
    const Math::Rectangle box = GetPhraseBox(*phrase);
    const float baseline = PhraseBaseline(*phrase);
    if (phrases_.empty()) {
        box_ = box;
        glyphsRight_ = GlyphsRight(*phrase);
        firstBaseline_ = minBaseline_ = maxBaseline_ = baseline;
    } else {
        // Has to come before the boxes are united, which moves the right edge the gap is measured
        // from.
        letterSpacing_.NoteGap(box.x1 - box_.x2);
        UniteAscending(box_, box);
        glyphsRight_ = std::max(glyphsRight_, GlyphsRight(*phrase));
        minBaseline_ = std::min(minBaseline_, baseline);
        maxBaseline_ = std::max(maxBaseline_, baseline);
    }
    letterSpacing_.NotePhrase(*phrase);
    previousWidth_ = lastWidth_;
    lastWidth_ = box.x2 - box.x1;
    text_ += phrase->GetUnicodeText();
    phrases_.push_back(std::move(phrase));
}

bool PhrasesStoreWrapper::EndsWithMarker() const
{
    // The closing space must be wider than half the phrase before it: a space of 3 ends the run
    // after a phrase 5 wide, but not after one 40 wide.
    return phrases_.size() >= 2 && IsSingleSpacePhrase(*phrases_.back()) && 2 * lastWidth_ > previousWidth_;
}

void PhrasesStoreWrapper::Close()
{
    Math::Rectangle accumulated{0, 0, 0, 0};
    bool leading = true;
    bool any = false;
    for (const auto& phrase : phrases_) {
        const Math::Rectangle box = GetPhraseBox(*phrase);
        if (leading && IsSingleSpacePhrase(*phrase)) {
            const Math::Rectangle shrunk = ShrinkVertically(box);
            const bool thin = accumulated.x2 - accumulated.x1 < 0.0001f || accumulated.y2 - accumulated.y1 < 0.0001f;
            // A flat box from earlier spaces is extended; otherwise the latest leading space
            // replaces it. A run of spaces alone thus still gets a box.
            if (any && thin)
                UniteAscending(accumulated, shrunk);
            else
                accumulated = shrunk;
            any = true;
            continue;
        }
        if (leading) {
            // Assigned, not united, so leading spaces drop out once real text is found.
            accumulated = ShrinkVertically(box);
            leading = false;
            any = true;
            continue;
        }
        // Later single-space phrases are passed over, so a trailing one does not widen the core
        // box.
        if (!IsSingleSpacePhrase(*phrase))
            UniteAscending(accumulated, box);
    }
    // A lone phrase is shrunk twice, from 0 to 10 down to 1.8 to 8.2. Later phrases join at full
    // height, so two of that height give 1 to 9.
    coreBox_ = ShrinkVertically(accumulated);
}

} // namespace Core
