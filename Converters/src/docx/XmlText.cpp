/*
 * Turns text into a form XML can hold and converts between UTF-16 and narrow strings. Run text
 * goes through ToLogicalOrder first, while its characters are still unescaped, then EscapeXml, and
 * last each unit below 32 becomes a blank. The narrow conversions return an empty string on
 * failure.
 */
#include "docx/XmlText.h"

#include "charsetkit/Strings.h"
#include "converter/ReadingOrder.h"

namespace Converter::WordConverter {

namespace {

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    size_t at = 0;
    while ((at = text.find(from, at)) != std::u16string::npos) {
        text.replace(at, from.size(), to);
        // Stepping over the inserted text keeps "&" from matching again inside its own "&amp;",
        // which would loop without end.
        at += to.size();
    }
}

} // namespace

std::u16string EscapeXml(const std::u16string& text)
{
    std::u16string escaped = text;
    // The ampersand has to go first: replaced later, it would turn "&lt;" into "&amp;lt;".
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

std::u16string ToRunText(const std::u16string& text)
{
    return ToXmlText(Converter::ToLogicalOrder(text));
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
