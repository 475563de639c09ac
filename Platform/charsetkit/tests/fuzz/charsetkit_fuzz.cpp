// Feeds arbitrary bytes to the UTF-8 decoder and the ANSI converter: valid
// UTF-8 must survive a round trip exactly, every byte string must survive
// the ANSI round trip and the path round trip (bytes to UTF-16 to bytes),
// and no input may crash or overrun.
#include <charsetkit/Paths.h>
#include <charsetkit/charsetkit.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const char* in = reinterpret_cast<const char*>(data);
    const uint32_t length = static_cast<uint32_t>(size);

    uint32_t n = 0;
    if (SLConvertUTF8ToUTF16(in, length, nullptr, &n) == 0) {
        std::u16string wide(n, u'\0');
        if (SLConvertUTF8ToUTF16(in, length, wide.data(), &n) != 0) abort();
        uint32_t m = 0;
        if (SLConvertUTF16ToUTF8(wide.data(), n, nullptr, &m) != 0 || m != length) abort();
        std::string back(m, '\0');
        if (SLConvertUTF16ToUTF8(wide.data(), n, back.data(), &m) != 0) abort();
        if (back.compare(0, std::string::npos, in, size) != 0) abort();
    }

    // Every byte string is a possible file name.
    std::u16string pathWide;
    if (charsetkit::PathToUtf16(std::string_view(in, size), &pathWide) != SL_CONV_OK)
        abort();
    std::string pathBack;
    if (charsetkit::Utf16ToPath(pathWide, &pathBack) != SL_CONV_OK)
        abort();
    if (pathBack.compare(0, std::string::npos, in, size) != 0)
        abort();

    // The bytes read as UTF-16 units: either refused or converted.
    const auto* units = reinterpret_cast<const char16_t*>(data);
    std::u16string asUnits(units, units + size / 2);
    n = 0;
    SLConvertUTF16ToUTF8(asUnits.data(), static_cast<uint32_t>(asUnits.size()), nullptr, &n);
    // As a path: refused, or bytes that read back as the same units.
    std::string unitsPath;
    if (charsetkit::Utf16ToPath(asUnits, &unitsPath) == SL_CONV_OK) {
        std::u16string again;
        if (charsetkit::PathToUtf16(unitsPath, &again) != SL_CONV_OK || again != asUnits)
            abort();
    }

    std::u16string wide(size, u'\0');
    n = length;
    if (SLConvertACPToUnicode(in, length, wide.data(), &n) != 0 || n != length) abort();
    std::string back(size, '\0');
    uint32_t m = length;
    if (SLConvertUnicodeToACP(wide.data(), n, back.data(), &m) != 0 || m != length) abort();
    if (back.compare(0, std::string::npos, in, size) != 0) abort();
    return 0;
}
