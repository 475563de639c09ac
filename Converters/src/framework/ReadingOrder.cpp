/*
 * Turns text held in visual order into logical order by running ICU's bidi algorithm in an inverse
 * mode; text without right-to-left letters, or on which ICU fails, comes back unchanged.
 */
#include "converter/ReadingOrder.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <memory>

namespace Converter {

namespace {

bool HasRightToLeftLetters(const std::u16string& text)
{
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U16_NEXT moves i past one or two code units, so the loop has no step of its own and a
        // surrogate pair is read as one character.
        U16_NEXT(text.data(), i, length, c);
        const UCharDirection direction = u_charDirection(c);
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
            return true;
    }
    return false;
}

} // namespace

std::u16string ToLogicalOrder(const std::u16string& visual)
{
    if (visual.size() > static_cast<size_t>(INT32_MAX / 2) || !HasRightToLeftLetters(visual))
        return visual;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    if (!bidi)
        return visual;
    UErrorCode status = U_ZERO_ERROR;
    // The mode has to be set before ubidi_setPara, which analyses the text under it.
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    const int32_t length = static_cast<int32_t>(visual.size());
    ubidi_setPara(bidi.get(), visual.data(), length, UBIDI_LTR, nullptr, &status);
    // The inverse algorithm may add marks that keep the order it found.
    std::u16string logical(static_cast<size_t>(length) * 2 + 8, u'\0');
    const int32_t written = ubidi_writeReordered(bidi.get(), logical.data(), static_cast<int32_t>(logical.size()),
        UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    // ICU calls return at once when status already holds a failure, so this one check covers both
    // calls above.
    if (U_FAILURE(status) || written < 0)
        return visual;
    logical.resize(static_cast<size_t>(written));
    return logical;
}

} // namespace Converter
