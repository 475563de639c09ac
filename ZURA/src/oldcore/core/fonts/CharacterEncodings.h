// CharacterEncodings: the process's named code-to-Unicode tables and its
// glyph list, read from the "Encodings" folder of the resource root on first
// use and kept until the process ends; and the code converters that turn the
// codes of a FreeType character map into Unicode through them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Core {

// Code of a character map to 16-bit Unicode value.
using EncodingTable = std::map<std::uint32_t, std::uint16_t>;
// Glyph name to 16-bit Unicode value, ordered by name.
using GlyphList = std::map<std::string, std::uint16_t>;

class CharacterEncodings {
public:
    // The single instance, made on the first call (thread-safe).
    static std::shared_ptr<CharacterEncodings> GetInstance();

    // The table of that name (a file name under "Encodings"), read on its
    // first request. A missing or unreadable file gives an empty table, which
    // stays cached. The reference lives as long as the instance.
    const EncodingTable& GetEncoding(const std::u16string& name);

    // The glyph list ("Encodings/AdobeSingleGlyphList"), read while it is
    // empty. A missing file leaves it empty and the next call tries again.
    const GlyphList& GetGlyphList();

    // Reads a table file: 6-byte records, a 4-byte code and a 2-byte value,
    // both least significant byte first; a later record for a code wins and a
    // short last record is ignored.
    static EncodingTable ParseEncodingTable(const std::string& bytes);
    // Reads a glyph-list file: records of name bytes, '=', the value in two
    // bytes (most significant first) and one separator byte. A last record
    // without '=' or without both value bytes is ignored.
    static GlyphList ParseGlyphList(const std::string& bytes);

    CharacterEncodings() = default;
    CharacterEncodings(const CharacterEncodings&) = delete;
    CharacterEncodings& operator=(const CharacterEncodings&) = delete;

private:
    std::mutex mutex_;
    std::map<std::u16string, EncodingTable> encodings_;
    GlyphList glyphList_;
};

// Turns a character map's code into a Unicode value.
class CodeConverter {
public:
    virtual ~CodeConverter() = default;
    virtual std::uint16_t Convert(std::uint32_t code) const = 0;
};

// Unicode character maps: the code's low 16 bits.
class IdentityCodeConverter : public CodeConverter {
public:
    std::uint16_t Convert(std::uint32_t code) const override { return static_cast<std::uint16_t>(code); }
};

// Through a table of CharacterEncodings; a code the table lacks keeps its low
// 16 bits.
class MapCodeConverter : public CodeConverter {
public:
    explicit MapCodeConverter(const EncodingTable* table) : table_(table) {}
    std::uint16_t Convert(std::uint32_t code) const override;

private:
    const EncodingTable* table_;
};

// The converter for a FreeType character map's encoding tag (the four
// characters of FT_Encoding, such as 'unic' or 'big5'). Throws
// CFont_Exception ECE_BadFontProgram "bad font encoding" for a tag without a table.
std::shared_ptr<CodeConverter> CreateCodeConverter(std::uint32_t encodingTag);

// The table name used for an encoding tag, or null when the tag has none
// (Unicode, which converts by identity, gives null too).
const char16_t* EncodingTableNameForTag(std::uint32_t encodingTag);

} // namespace Core
