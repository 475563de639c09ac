#include "docx/XmlText.h"

#include "charsetkit/Strings.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <memory>

namespace Converter::WordConverter {

namespace {

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    size_t at = 0;
    while ((at = text.find(from, at)) != std::u16string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

bool HasRightToLeftLetters(const std::u16string& text)
{
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(text.data(), i, length, c);
        const UCharDirection direction = u_charDirection(c);
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
            return true;
    }
    return false;
}

} // namespace

std::u16string EscapeXml(const std::u16string& text)
{
    std::u16string escaped = text;
    ReplaceAll(escaped, u"&", u"&amp;");
    ReplaceAll(escaped, u"\"", u"&quot;");
    ReplaceAll(escaped, u"'", u"&apos;");
    ReplaceAll(escaped, u"<", u"&lt;");
    ReplaceAll(escaped, u">", u"&gt;");
    return escaped;
}

std::u16string ToXmlText(const std::u16string& text)
{
    std::u16string escaped = EscapeXml(text);
    for (char16_t& unit : escaped) {
        if (unit < 32)
            unit = u' ';
    }
    return escaped;
}

std::u16string ToLogicalOrder(const std::u16string& visual)
{
    if (visual.size() > static_cast<size_t>(INT32_MAX / 2) || !HasRightToLeftLetters(visual))
        return visual;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    if (!bidi)
        return visual;
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    const int32_t length = static_cast<int32_t>(visual.size());
    ubidi_setPara(bidi.get(), visual.data(), length, UBIDI_LTR, nullptr, &status);
    // The inverse algorithm may add marks that keep the order it found.
    std::u16string logical(static_cast<size_t>(length) * 2 + 8, u'\0');
    const int32_t written = ubidi_writeReordered(bidi.get(), logical.data(), static_cast<int32_t>(logical.size()),
        UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    if (U_FAILURE(status) || written < 0)
        return visual;
    logical.resize(static_cast<size_t>(written));
    return logical;
}

std::u16string ToRunText(const std::u16string& text)
{
    return ToXmlText(ToLogicalOrder(text));
}

} // namespace Converter::WordConverter

namespace Common {

std::u16string StringToWString(const std::string& text)
{
    std::u16string wide;
    if (charsetkit::AcpToWide(text, &wide) != 0)
        return std::u16string();
    return wide;
}

std::string WStringToString(const std::u16string& text)
{
    std::string narrow;
    if (charsetkit::WideToAcp(text, &narrow) != 0)
        return std::string();
    return narrow;
}

} // namespace Common
