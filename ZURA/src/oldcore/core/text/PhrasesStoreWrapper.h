// Core::PhrasesStoreWrapper: a run of phrases that sit on one baseline next
// to each other, as text extraction collects them from a text object, with
// their text and boxes. Core::TextOrientationKey and Core::TextOrientationMap
// file closed runs by the orientation of their phrases.
#pragma once

#include "base/Rectangle.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

class CPhrase;

// The orientation of a phrase: mirrored, angle and shear in degrees, both
// rounded to 0.1, and whether it is written vertically. The angle is that of
// the direction the text runs in: down the column for vertical writing, so
// that a column on an upright page has the angle -90.
struct TextOrientationKey {
    bool mirrored = false;
    float angle = 0;
    float shear = 0;
    bool vertical = false;

    // The key of an element matrix (a, b, c, d). A matrix that flattens the
    // text (no x axis, or no area) has no angle to speak of: it is keyed as
    // upright rather than with values that are not numbers.
    static TextOrientationKey FromMatrix(float a, float b, float c, float d);
    // The key of the phrase's line space (see text/PhraseFrame.h).
    static TextOrientationKey OfPhrase(const CPhrase& phrase);
    bool operator==(const TextOrientationKey& other) const = default;
};

// Horizontal before vertical writing, unmirrored before mirrored, then by
// ascending angle; the shear takes no part, so keys that differ only in
// shear share one entry.
struct TextOrientationOrder {
    bool operator()(const TextOrientationKey& left, const TextOrientationKey& right) const
    {
        if (left.vertical != right.vertical)
            return !left.vertical;
        if (left.mirrored != right.mirrored)
            return !left.mirrored;
        return left.angle < right.angle;
    }
};

// The spacing the glyphs of a line keep beyond their advances: letter
// spacing set by TJ adjustments or by placing glyphs one by one, which
// leaves every glyph a phrase of its own. A gap between two glyphs is a word
// break only when it is wide against this spacing. It is the narrowest gap
// between neighbouring phrases, and none when two glyphs share a phrase
// (their advances meet: no letter spacing beyond the character spacing),
// when a gap is not positive, or when the narrowest gap is itself half a
// space or wider (the phrases are words set apart, not letters). When the
// words are parted by space characters (`spaced`), gaps up to a whole space
// are still letter spacing: a writer that spaces letters out by TJ
// adjustments after every glyph (LibreOffice) shows the spaces too.
class LetterSpacing {
public:
    void NotePhrase(const CPhrase& phrase);
    void NoteGap(float gap);
    float Get(float spaceWidth, bool spaced = false) const;

private:
    bool glyphsMeet_ = false;
    bool anyGap_ = false;
    float narrowest_ = 0;
};

class PhrasesStoreWrapper;
using TextOrientationMap =
    std::map<TextOrientationKey, std::vector<std::shared_ptr<PhrasesStoreWrapper>>, TextOrientationOrder>;

class PhrasesStoreWrapper {
public:
    PhrasesStoreWrapper() = default;
    virtual ~PhrasesStoreWrapper();

    // The run's box for line building: coreBox, made when the run closes.
    virtual Math::Rectangle GetBBox() const { return coreBox_; }
    // The box a phrase adds to the run: its upright box (UprightBox).
    virtual Math::Rectangle GetPhraseBox(const CPhrase& phrase) const;
    // Whether the phrase continues the run's line: same baseline within a
    // tenth of the smaller height, inside the run's band, starting within a
    // space of the run's end (and within kWidestJoinedGapInEms of it unless the
    // run so far and the phrase join across it) and not ending left of it.
    // The run's letter spacing does not count in the gap.
    virtual bool CanAppend(const CPhrase& phrase) const;

    void Add(std::shared_ptr<CPhrase> phrase);
    // A short mark followed by a space (a bullet, a list number) ends its
    // run, so that it stays apart from the text after it.
    bool EndsWithMarker() const;
    // Computes coreBox: the boxes with a tenth of their height taken off at
    // top and bottom, leading spaces counting only until a visible phrase.
    void Close();

    const std::vector<std::shared_ptr<CPhrase>>& GetPhrases() const { return phrases_; }
    std::vector<std::shared_ptr<CPhrase>>& GetPhrases() { return phrases_; }
    const std::shared_ptr<CPhrase>& GetFirstPhrase() const { return phrases_.front(); }
    const std::shared_ptr<CPhrase>& GetLastPhrase() const { return phrases_.back(); }
    bool IsEmpty() const { return phrases_.empty(); }
    const std::u16string& GetText() const { return text_; }
    // The union of the phrase boxes, as added.
    const Math::Rectangle& GetBox() const { return box_; }
    // The right edge of the run's glyphs (GlyphsRight of its phrases): how
    // far back the next phrase of its line may start.
    float GetGlyphsRight() const { return glyphsRight_; }
    float GetFirstBaseline() const { return firstBaseline_; }
    float GetMinBaseline() const { return minBaseline_; }
    float GetMaxBaseline() const { return maxBaseline_; }

private:
    std::vector<std::shared_ptr<CPhrase>> phrases_;
    std::u16string text_;
    Math::Rectangle box_{0, 0, 0, 0};
    Math::Rectangle coreBox_{0, 0, 0, 0};
    float glyphsRight_ = 0;
    float firstBaseline_ = 0;
    float minBaseline_ = 0;
    float maxBaseline_ = 0;
    // The width of the last phrase's box and of the one before it.
    float lastWidth_ = 0;
    float previousWidth_ = 0;
    LetterSpacing letterSpacing_;
};

// The character spacing of the phrase's text state on the page: the room it
// leaves after each glyph beyond the glyph's advance, in the phrase's
// upright frame (0 in vertical writing, where it is part of the glyphs'
// displacements). It puts nothing on the page, so it belongs to no letter's
// box.
float CharacterSpacing(const CPhrase& phrase);
// The right edge of the phrase's last glyph in its upright frame: the right
// edge of its box less the positive character spacing after its last
// symbol, room that the box takes in but the page shows nothing in.
float GlyphsRight(const CPhrase& phrase);

// The upright baseline of a phrase: the y of its upright origin.
float PhraseBaseline(const CPhrase& phrase);
// The width of a space of the phrase's font on the page, or the phrase's
// widest symbol when the font gives none.
float PhraseSpaceWidth(const CPhrase& phrase);
// The phrase's em on the page: its font size, scaled horizontally.
float PhraseEm(const CPhrase& phrase);
// The widest gap, in ems of the phrase after it, that still joins two runs
// or two pieces of a line. A wider one is no space between words but a
// table's next column, a figure's next label or a title set apart from the
// text before it; a list label (below) is the exception.
constexpr float kWidestJoinedGapInEms = 0.8f;
// The widest gap, in cells, that still joins two pieces of monospaced text
// after the end of a sentence or clause: typewriter text sets sentences two
// spaces apart, and a cell is half an em or more, so two cells go past
// kWidestJoinedGapInEms. Elsewhere two cells are a listing's indentation or
// the gap between the columns of a table set in a monospaced font.
constexpr float kWidestJoinedGapInCells = 2.1f;
// The advance every character of the phrases shares when they are set in
// one monospaced font (typewriter text, a listing), 0 when they are not or
// when fewer than three different letters tell it. Spaces are left out.
float MonospaceCell(const CPhrase& first, const CPhrase* second = nullptr);
// The widest gap before `after` that still joins it to `before` on one line
// (without a label or leaders on the two sides): kWidestJoinedGapInEms ems
// of `after`, or two cells in monospaced text after a sentence's end.
float WidestJoinedGap(const CPhrase& before, const CPhrase& after);
// The text is a line number: one to five digits (spaces around ignored).
bool IsLineNumber(std::u16string_view text);
// The text is a list or section label: a number such as "5.1.2", "12)",
// "(a)", "iv." or "A.1", or a lone bullet.
bool IsListLabel(std::u16string_view text);
// The text on the two sides of a wide gap is a label and the title it
// numbers, which stay on one line however wide the gap, so that words typed
// after a section number follow it on the same line. A number or another
// label after the gap is a table's next column instead.
bool IsLabelAndTitle(std::u16string_view before, std::u16string_view after);
// A wide gap before or after dot leaders (". . . .") is part of a contents
// or index line, which leads from its entry to its page numbers: the gap
// joins.
bool IsLeaderGap(std::u16string_view before, std::u16string_view after);
// The text on the two sides of a wide gap stays on one line: a label and its
// title, or a gap at dot leaders.
bool JoinsAcrossWideGap(std::u16string_view before, std::u16string_view after);
// The text of the phrases, in order, cut off after about `limit` characters
// (whole phrases are taken): enough to tell a label or a title's first word.
std::u16string LeadingText(const std::vector<std::shared_ptr<CPhrase>>& phrases, std::size_t limit);
// The same from the end: the text of the last phrases, in order.
std::u16string TrailingText(const std::vector<std::shared_ptr<CPhrase>>& phrases, std::size_t limit);
// The phrase's last symbol is a space.
bool EndsWithSpace(const CPhrase& phrase);
// The phrase is exactly one space.
bool IsSingleSpacePhrase(const CPhrase& phrase);

} // namespace Core
