// The text that one position of a character iterator stands for. The
// iterator gives one UTF-16 unit per glyph (PDECharIteratorDereference):
// a ligature glyph as its ligature character, a glyph without a character
// as 0, a symbol font's glyph that nothing explains as its code, which may
// be a control character. Text handed to people (a copy, a word) reads a
// ligature as its letters and a glyph without text as a space.
#pragma once

#include <cstdint>
#include <string>

namespace ZURA {

// Appends the text of the value PDECharIteratorDereference gave: the Latin
// ligatures U+FB00 to U+FB06 as their letters, a space for 0 and for the
// control characters (U+0001 to U+001F, U+007F), any other unit as it is.
inline void AppendCharacterText(std::u16string& text, int32_t value)
{
    static constexpr const char16_t* kLigatureLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"\u017Ft", u"st"};
    const char16_t unit = static_cast<char16_t>(value & 0xFFFF);
    if (unit >= 0xFB00 && unit <= 0xFB06) {
        text += kLigatureLetters[unit - 0xFB00];
    } else if (unit < 0x20 || unit == 0x7F) {
        text += u' ';
    } else {
        text += unit;
    }
}

} // namespace ZURA
