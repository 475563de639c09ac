// Text helpers of the Word writer: escaping for XML content and attribute
// values, run text in reading order, and conversion of narrow ANSI
// text.
#pragma once

#include <string>

namespace Converter::WordConverter {

// "&", '"', "'", "<" and ">" replaced by their entity references, "&" first
// so that the other references are not escaped twice.
std::u16string EscapeXml(const std::u16string& text);
// EscapeXml, then every code unit below 32 becomes a blank: text taken from
// a PDF may hold control characters that XML 1.0 does not allow.
std::u16string ToXmlText(const std::u16string& text);
// The content of a run's text element: ToXmlText of the text in reading
// order (Converter::ToLogicalOrder).
std::u16string ToRunText(const std::u16string& text);

} // namespace Converter::WordConverter

namespace Common {

// Narrow text in the ANSI code page (Windows-1252) as UTF-16.
std::u16string StringToWString(const std::string& text);
// UTF-16 as narrow text in the ANSI code page; characters it lacks become "?".
std::string WStringToString(const std::u16string& text);

} // namespace Common
