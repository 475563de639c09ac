#include <support-proxy/Charsetkit.h>

#include <service-common/ServiceObjectException.h>

#include <charsetkit/charsetkit.h>

#include <limits>

namespace {

// One conversion: ask the length, size the result, fill it.
template <class Out, class In, class Convert>
Out Convert2(std::basic_string_view<In> source, Convert convert, const char16_t* failureText, const char* function)
{
    if (source.empty()) {
        return Out();
    }
    if (source.size() > std::numeric_limits<uint32_t>::max()) {
        throw ServiceObjectException(SL_CONV_BAD_ARGUMENT, failureText, function, __FILE__, __LINE__);
    }
    const auto length = static_cast<uint32_t>(source.size());
    uint32_t needed = 0;
    int32_t result = convert(source.data(), length, nullptr, &needed);
    if (result != 0) {
        throw ServiceObjectException(result, failureText, function, __FILE__, __LINE__);
    }
    Out out(needed, typename Out::value_type{});
    uint32_t written = needed;
    result = convert(source.data(), length, out.data(), &written);
    if (result != 0) {
        throw ServiceObjectException(result, failureText, function, __FILE__, __LINE__);
    }
    out.resize(written);
    return out;
}

std::u16string _Utf8ToUtf16(std::string_view source)
{
    return Convert2<std::u16string>(source, &SLConvertUTF8ToUTF16, u"UTF8 -> UTF16 conversion failed",
        "`anonymous-namespace'::_Utf8ToUtf16");
}

std::string _Utf16ToUtf8(std::u16string_view source)
{
    return Convert2<std::string>(source, &SLConvertUTF16ToUTF8, u"UTF16 -> UTF8 conversion failed",
        "`anonymous-namespace'::_Utf16ToUtf8");
}

std::u16string _AcpToWide(std::string_view source)
{
    return Convert2<std::u16string>(source, &SLConvertACPToUnicode, u"ANSI -> UTF16 conversion failed",
        "`anonymous-namespace'::_AcpToWide");
}

std::string _WideToAcp(std::u16string_view source)
{
    return Convert2<std::string>(source, &SLConvertUnicodeToACP, u"UTF16 -> ANSI conversion failed",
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
