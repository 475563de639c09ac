// The exported SLConvert* functions: argument checks and the
// length-query / fill contract around the conversion routines.
#include <charsetkit/charsetkit.h>

#include "Conversions.h"

#include <cstddef>
#include <cstdint>

namespace {

using charsetkit::Status;

// Common shape of every export: a counting pass, then (with a destination)
// a capacity check and a writing pass. Nothing is written to the destination
// unless the whole result fits; on SL_CONV_BUFFER_TOO_SMALL *destinationLength
// receives the length needed.
template <typename In, typename Out, typename Convert>
int32_t Run(const In* source, uint32_t length, Out* destination, uint32_t* destinationLength, Convert convert)
{
    if (!destinationLength || (!source && length != 0)) return SL_CONV_BAD_ARGUMENT;
    std::size_t needed = 0;
    if (convert(source, length, static_cast<Out*>(nullptr), &needed) != Status::Ok)
        return SL_CONV_INVALID_INPUT;
    if (needed > UINT32_MAX) return SL_CONV_BAD_ARGUMENT; // not expressible in the out length
    if (!destination) {
        *destinationLength = static_cast<uint32_t>(needed);
        return SL_CONV_OK;
    }
    if (*destinationLength < needed) {
        *destinationLength = static_cast<uint32_t>(needed);
        return SL_CONV_BUFFER_TOO_SMALL;
    }
    std::size_t written = 0;
    convert(source, length, destination, &written);
    *destinationLength = static_cast<uint32_t>(written);
    return SL_CONV_OK;
}

Status AcpToUnicode(const char* in, std::size_t length, char16_t* out, std::size_t* produced)
{
    if (out) {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = charsetkit::Windows1252ToUnicode(static_cast<unsigned char>(in[i]));
    }
    *produced = length;
    return Status::Ok;
}

// A character the code page lacks becomes one '?', a surrogate pair (one
// character) included; a lone surrogate is such a character too.
Status UnicodeToAcp(const char16_t* in, std::size_t length, char* out, std::size_t* produced)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t unit = in[i];
        unsigned char byte = '?';
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
            ++i; // the pair is one character outside the code page
        else if (!charsetkit::UnicodeToWindows1252(unit, &byte))
            byte = '?';
        if (out) out[bytes] = static_cast<char>(byte);
        ++bytes;
    }
    *produced = bytes;
    return Status::Ok;
}

Status Utf8ToUtf16(const char* in, std::size_t length, char16_t* out, std::size_t* produced)
{
    return charsetkit::Utf8ToUtf16(reinterpret_cast<const unsigned char*>(in), length, out, produced);
}

Status Utf16ToUtf8(const char16_t* in, std::size_t length, char* out, std::size_t* produced)
{
    return charsetkit::Utf16ToUtf8(in, length, reinterpret_cast<unsigned char*>(out), produced);
}

} // namespace

extern "C" {

SL_EXPORT int32_t SL_STDCALL SLConvertACPToUnicode(const char* source, uint32_t length,
    char16_t* destination, uint32_t* destinationLength)
{
    return Run(source, length, destination, destinationLength, AcpToUnicode);
}

SL_EXPORT int32_t SL_STDCALL SLConvertUnicodeToACP(const char16_t* source, uint32_t length,
    char* destination, uint32_t* destinationLength)
{
    return Run(source, length, destination, destinationLength, UnicodeToAcp);
}

SL_EXPORT int32_t SL_STDCALL SLConvertUTF8ToUTF16(const char* source, uint32_t length,
    char16_t* destination, uint32_t* destinationLength)
{
    return Run(source, length, destination, destinationLength, Utf8ToUtf16);
}

SL_EXPORT int32_t SL_STDCALL SLConvertUTF16ToUTF8(const char16_t* source, uint32_t length,
    char* destination, uint32_t* destinationLength)
{
    return Run(source, length, destination, destinationLength, Utf16ToUtf8);
}

} // extern "C"
