// Core::CPhrase: the characters of one string operand of a text-showing
// operator. A phrase keeps the text state and the graphics
// state in force when it was shown (its element matrix is Tm x CTM), its
// text matrix Tm, and one symbol per character code as the font split the
// string. The text state is shared with the phrases shown under the same
// one (it is copied when a phrase changes it); the text matrix, which
// changes with every string, is the phrase's own.
#pragma once

#include "base/CopyOnWrite.h"
#include "content/GraphicsObject.h"
#include "fonts/Symbol.h"
#include "fonts/Text_State.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Core {

class Color;
class FontResource;
class PDFObject;
class PDFObjectArray;
class TextObject;

// What text editing reports and applies as the font of a phrase: each field
// may be unset (empty family, style -1, size -1, colour with a zero top
// byte).
struct FontInfo {
    FontInfo() = default;

    // Takes every field the other record sets.
    void Merge(const FontInfo& other);

    std::u16string family;
    // 0 Type 1 or CFF, 1 TrueType, 2 Type 3 (as the family name gives it).
    int fontFormat = 0;
    // 0 regular, 1 bold, 2 italic, 3 bold italic.
    int style = -1;
    // The size on the page.
    float size = -1;
    // Blue, green, red, alpha: the packed RGB value least significant byte
    // first. An alpha of 0 means no colour.
    std::array<std::uint8_t, 4> colour{};
};

class CPhrase : public GraphicsObject {
public:
    // The text state as phrases hold it: shared until changed.
    using SharedTextState = CopyOnWrite<CText_State>;

    // The phrase of a "Tj" string shown under the CTM: decoded through the
    // text state's font, which moves tm past the shown characters. The
    // phrase shares both states.
    CPhrase(TextObject* parent, const PDFObject& text, Math::Matrix& tm, const SharedTextState& textState,
        const Math::Matrix& ctm, const SharedParameters& graphicsState);
    // Not decoded yet: one string of a "TJ" array.
    CPhrase(TextObject* parent, const Math::Matrix& tm, const SharedTextState& textState, const Math::Matrix& ctm,
        const SharedParameters& graphicsState);
    // The same with copies of the states; the state's matrix is the CTM.
    CPhrase(TextObject* parent, const Math::Matrix& tm, const CText_State& textState,
        const CElement_Graphics_State& graphicsState);
    // An empty phrase with both states copied unchanged and the identity
    // for its text matrix.
    CPhrase(TextObject* parent, const CText_State& textState, const CElement_Graphics_State& graphicsState);
    CPhrase(TextObject* parent, const SharedTextState& textState, const CElement_Graphics_State& graphicsState);
    CPhrase(const CPhrase& other);
    ~CPhrase() override;

    // One phrase per non-empty string of a "TJ" array; the numbers move tm.
    static std::vector<std::shared_ptr<CPhrase>> GetPhrases(TextObject* parent, const PDFObjectArray& array,
        Math::Matrix& tm, const SharedTextState& textState, const Math::Matrix& ctm,
        const SharedParameters& graphicsState);

    void Save(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository, WrittenStateStack& stack,
        PDFFile* file) override;
    PageElementType GetType() const override { return PageElementType::Phrase; }

    // Decodes a string object through the text state's font into the
    // phrase's symbols, moving tm.
    void Load_String(const PDFObject& text, const CText_State& textState, Math::Matrix& tm);

    // The box of the text-space rectangle from the descent to the ascent
    // over the advances, mapped through the element matrix.
    Math::Rectangle GetBBox() const override;

    // Measuring. Line space is the phrase's text space, flipped in y when
    // the font's matrix flips its glyphs (so that they stand upright in line
    // space however the flip is shared between the font matrix and Tm).
    // The upright frame is page space turned back by the rotation of line
    // space (and flipped when line space is mirrored on the page), so that
    // the text runs left to right with its glyphs upright; the measures
    // below are in it. A phrase without a font measures with zero ascent,
    // descent and space width.

    // From line space to the page: the element matrix, after the flip.
    Math::Matrix GetLineMatrix() const;
    // The line matrix with the line ascent and descent, the font looked up
    // once for the three.
    struct LineFrame {
        Math::Matrix matrix;
        float ascent = 0;
        float descent = 0;
    };
    LineFrame GetLineFrame() const;
    // The font's ascent and descent in line space times the font size.
    float GetLineAscent() const;
    float GetLineDescent() const;
    // From the phrase's line space into its upright frame; its translation
    // is the phrase's upright origin.
    Math::Matrix GetRenderingMatrix() const;
    // Upright width and height of the advances and the ascent-to-descent
    // height.
    std::pair<float, float> GetTextSize() const;
    // The sum of the x advances, in text space.
    float GetTextWidth() const;
    float GetMaxSymbolWidth() const;
    float GetScaledDescent() const;
    // The upright size of one space; (0, height in text space) when the font
    // has no space width.
    std::pair<float, float> GetSpaceVector() const;
    // The upright box of one symbol; an index out of range throws
    // CContent_Stream_Exception ECE_IndexOutOfRange.
    Math::Rectangle GetSymbolBBox(int index) const;
    // The upright box of the whole phrase.
    Math::Rectangle GetLocalBBox() const override;
    // One character per symbol, a space where the font gives no Unicode.
    std::u16string GetUnicodeText() const;
    FontInfo GetFontInfo() const;

    // Editing. Moving, turning and scaling keep the CTM the phrase was
    // drawn with and change the element matrix and Tm together.

    // Same parent, states and matrices; no symbols. The copy shares the
    // text state.
    std::shared_ptr<CPhrase> CreateEmptyCopy() const;
    // The code of the character in the phrase's font, inserted before the
    // index (appended at the end); an index out of range throws
    // CContent_Stream_Exception ECE_IndexOutOfRange. Nothing is inserted without a font.
    void InsertCharacter(int index, char16_t unicode);
    // The advances again, after a change of font, size, spacing or scaling.
    void UpdateAdvances();
    void SetFillColor(std::shared_ptr<Color> color);
    // Puts the upright origin at the point; rotation, scale, shear and
    // mirroring stay.
    void MoveOriginTo(const Math::Point& origin);
    // Turns the phrase about its origin to the angle (degrees).
    void SetRotation(float degrees);
    // Scales the matrices so that the text has this size on the page; the
    // text state's size stays. Text of no size on the page stays as it is.
    void ScaleToFontSize(float size);

    const SymbolList& GetSymbols() const { return symbols_; }
    SymbolList& GetSymbols() { return symbols_; }
    void SetSymbols(SymbolList symbols) { symbols_ = std::move(symbols); }
    const CText_State& GetTextState() const { return textState_.Get(); }
    // The text state to change: this phrase's own from then on (the phrases
    // that shared it keep theirs).
    CText_State& ChangeTextState() { return textState_.Change(); }
    void SetTextState(const CText_State& state) { textState_.Set(state); }
    const SharedTextState& GetSharedTextState() const { return textState_; }
    // Tm: where the phrase starts in text space. The element matrix is Tm x
    // CTM; setting one does not change the other.
    const Math::Matrix& GetTextMatrix() const { return textMatrix_; }
    Math::Matrix& GetTextMatrix() { return textMatrix_; }
    void SetTextMatrix(const Math::Matrix& tm) { textMatrix_ = tm; }
    TextObject* GetParent() const { return parent_; }
    void SetParent(TextObject* parent) { parent_ = parent; }

private:
    // The font flips its glyphs in text space, which line space undoes.
    bool FlipsLineSpace() const;
    // A height of the font (a fraction of the size) in line space.
    float ToLineHeight(float height) const;
    // The upright frame of a line matrix (GetRenderingMatrix's).
    static Math::Matrix UprightFrameOf(const Math::Matrix& line);
    // The element matrix from a new one, with Tm following it under the
    // unchanged CTM.
    void SetElementMatrix(const Math::Matrix& matrix);
    // The same from a new line matrix.
    void SetLineMatrix(const Math::Matrix& matrix);

    SymbolList symbols_;
    SharedTextState textState_;
    Math::Matrix textMatrix_;
    TextObject* parent_ = nullptr;
};

// A symbol of a phrase by position. It does not follow edits, and moving it
// does not check the phrase's symbol count.
struct SymbolRef {
    SymbolRef(std::shared_ptr<CPhrase> owner, int position) : phrase(std::move(owner)), index(position) {}

    void Next() { ++index; }
    void Previous() { --index; }

    std::shared_ptr<CPhrase> phrase;
    int index = 0;
};

} // namespace Core
