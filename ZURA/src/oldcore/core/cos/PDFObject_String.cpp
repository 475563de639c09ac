// Text strings: the bytes of a PDF string read as text and text stored as
// bytes (UTF-16 with a byte-order mark, or PDFDocEncoding).
#include "cos/PDFObject.h"

namespace Core {

namespace {

// PDFDocEncoding for the bytes 0x18..0x1F and 0x7F..0xA0; the rest is the
// identity (Latin-1), except as noted below.
constexpr char16_t kLowRange[8] = {
    0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC, // 0x18..0x1F
};
constexpr char16_t kHighRange[34] = {
    0x0000,                                                         // 0x7F
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, // 0x80..0x87
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, // 0x88..0x8F
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, // 0x90..0x97
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, // 0x98..0x9F
    0x20AC,                                                         // 0xA0
};

char16_t PdfDocToUnicode(uint8_t byte)
{
    if (byte == 0x16 || byte == 0x17)
        return 0x0017;
    if (byte >= 0x18 && byte <= 0x1F)
        return kLowRange[byte - 0x18];
    if (byte >= 0x7F && byte <= 0xA0)
        return kHighRange[byte - 0x7F];
    if (byte == 0xAD)
        return 0x0000;
    return byte;
}

// The PDFDocEncoding byte that reads back as the character; false when
// none does (then the text needs UTF-16). Characters up to 0xFF that read
// back as themselves keep their value; the others can only come from the
// bytes 0x18..0xA0 that stand for other characters.
bool UnicodeToPdfDoc(char16_t unit, uint8_t& byte)
{
    if (unit <= 0xFF && PdfDocToUnicode(static_cast<uint8_t>(unit)) == unit) {
        byte = static_cast<uint8_t>(unit);
        return true;
    }
    for (int candidate = 0x18; candidate <= 0xA0; ++candidate) {
        if (PdfDocToUnicode(static_cast<uint8_t>(candidate)) == unit) {
            byte = static_cast<uint8_t>(candidate);
            return true;
        }
    }
    return false;
}

std::u16string Utf16Units(const std::string& bytes, bool bigEndian)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // From the third byte on; an odd last byte is ignored.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<uint8_t>(bytes[i]);
        const auto second = static_cast<uint8_t>(bytes[i + 1]);
        text.push_back(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
    }
    return text;
}

} // namespace

std::u16string PDFObjectString::GetTextString() const
{
    const std::string& bytes = bytes_;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<uint8_t>(bytes[0]);
        const auto b1 = static_cast<uint8_t>(bytes[1]);
        if (b0 == 0xFE && b1 == 0xFF)
            return Utf16Units(bytes, true);
        if (b0 == 0xFF && b1 == 0xFE)
            return Utf16Units(bytes, false);
    }
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text.push_back(PdfDocToUnicode(static_cast<uint8_t>(c)));
    return text;
}

void PDFObjectString::SetTextString(const std::u16string& text)
{
    // PDFDocEncoding when every character has a byte that reads back as
    // itself, so that every reader gets the same text back; else UTF-16.
    std::string bytes;
    bytes.reserve(text.size());
    uint8_t byte = 0;
    for (char16_t unit : text) {
        if (!UnicodeToPdfDoc(unit, byte))
            break;
        bytes.push_back(static_cast<char>(byte));
    }
    if (bytes.size() == text.size()) {
        bytes_ = std::move(bytes);
        return;
    }
    bytes.clear();
    bytes.reserve(2 + 2 * text.size());
    bytes += "\xFE\xFF";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    bytes_ = std::move(bytes);
}

} // namespace Core
