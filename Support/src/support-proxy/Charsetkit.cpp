/*
 * Converts whole strings between UTF-8, UTF-16 and the ANSI code page, and raises a failing status
 * as a ServiceObjectException. A public function passes its text to the private one with the same
 * name and a leading underscore, which gives Converted the matching charsetkit converter, a
 * failure text and its own name.
 */
#include <support-proxy/Charsetkit.h>

#include <service-common/ServiceObjectException.h>

#include <charsetkit/Strings.h>

namespace {

// Raises the converter's failing result as the framework's exception, named
// after the conversion that failed.
template <class Out, class In>
Out Converted(std::basic_string_view<In> source, int32_t (*convert)(std::basic_string_view<In>, Out*),
    const char16_t* failureText, const char* function)
{
    Out out;
    // The converter fills out and reports by status, so out is returned only after the status has
    // been checked; on failure its content is dropped by the throw.
    const int32_t result = convert(source, &out);
    if (result != SL_CONV_OK) {
        // File and line are the same for all four conversions, so failureText and function are
        // what tell them apart in a report.
        throw ServiceObjectException(result, failureText, function, __FILE__, __LINE__);
    }
    return out;
}

std::u16string _Utf8ToUtf16(std::string_view source)
{
    return Converted(source, &charsetkit::Utf8ToUtf16, u"UTF8 -> UTF16 conversion failed",
        "`anonymous-namespace'::_Utf8ToUtf16");
}

std::string _Utf16ToUtf8(std::u16string_view source)
{
    return Converted(source, &charsetkit::Utf16ToUtf8, u"UTF16 -> UTF8 conversion failed",
        "`anonymous-namespace'::_Utf16ToUtf8");
}

std::u16string _AcpToWide(std::string_view source)
{
    return Converted(source, &charsetkit::AcpToWide, u"ANSI -> UTF16 conversion failed",
        "`anonymous-namespace'::_AcpToWide");
}

std::string _WideToAcp(std::u16string_view source)
{
    return Converted(source, &charsetkit::WideToAcp, u"UTF16 -> ANSI conversion failed",
        "`anonymous-namespace'::_WideToAcp");
}

} // namespace

namespace Charsetkit {

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    return _Utf8ToUtf16(utf8);
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    return _Utf16ToUtf8(utf16);
}

std::u16string AcpToWide(std::string_view ansi)
{
    return _AcpToWide(ansi);
}

std::string WideToAcp(std::u16string_view wide)
{
    return _WideToAcp(wide);
}

} // namespace Charsetkit
