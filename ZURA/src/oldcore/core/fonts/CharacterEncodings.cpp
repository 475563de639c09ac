/*
 * Turns the codes of a font's character map into 16-bit Unicode through tables loaded from
 * resource files. A tag selects a table name, the single instance loads and caches the file of
 * that name, and the converter keeps a bare pointer to the cached table. The cache and the glyph
 * list share one mutex. Both are filled under it and left unchanged once loaded, so callers can
 * read the returned references without locking.
 */
#include "fonts/CharacterEncodings.h"

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Core {

namespace {

// The first character lands in the top byte: Tag('u', 'n', 'i', 'c') is 0x756E6963. Going through
// unsigned char stops a negative char from sign-extending over the other bytes.
constexpr std::uint32_t Tag(char a, char b, char c, char d)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

struct TagTable {
    std::uint32_t tag;
    const char16_t* table;
};

// The names double as file names under "Encodings", so a name here and its file must change
// together. Two tags may share one table, as 'lat1' and 'ADBC' do.
constexpr TagTable kTagTables[] = {
    {Tag('A', 'D', 'O', 'B'), u"AdobeStandardEncoding"},
    {Tag('A', 'D', 'B', 'E'), u"AdobeExpertEncoding"},
    {Tag('l', 'a', 't', '1'), u"AdobeLatin1Encoding"},
    {Tag('A', 'D', 'B', 'C'), u"AdobeLatin1Encoding"},
    {Tag('a', 'r', 'm', 'n'), u"AppleRomanEncoding"},
    {Tag('b', 'i', 'g', '5'), u"Big5Encoding"},
    {Tag('g', 'b', ' ', ' '), u"GB2312Encoding"},
    {Tag('j', 'o', 'h', 'a'), u"JohabEncoding"},
    {Tag('s', 'j', 'i', 's'), u"SJISEncoding"},
    {Tag('s', 'y', 'm', 'b'), u"MSSymbolEncoding"},
    {Tag('w', 'a', 'n', 's'), u"WansungEncoding"},
};

constexpr std::uint32_t kUnicodeTag = Tag('u', 'n', 'i', 'c');

// The whole file, or false when it cannot be opened.
bool ReadEncodingFile(const std::u16string& name, std::string& bytes)
{
    const std::u16string root = GetResourcePath(ResourceRootPath);
    std::u16string path = root;
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\')
        path += u'/';
    path += u"Encodings/";
    path += name;
    std::string osPath;
    if (!WStringToUtf8Strict(path, osPath))
        return false;
    // Binary mode matters: newline translation would shift the fixed-size records.
    std::ifstream in(osPath, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

std::shared_ptr<CharacterEncodings> CharacterEncodings::GetInstance()
{
    // A function-local static is made once even when threads race.
    static const std::shared_ptr<CharacterEncodings> instance = std::make_shared<CharacterEncodings>();
    return instance;
}

EncodingTable CharacterEncodings::ParseEncodingTable(const std::string& bytes)
{
    EncodingTable table;
    const auto byte = [&bytes](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
    };
    // The bytes 41 00 00 00 91 03 map code 0x41 to 0x0391. With 13 bytes the loop reads two
    // records and leaves the last byte.
    for (std::size_t at = 0; at + 6 <= bytes.size(); at += 6) {
        const std::uint32_t code = byte(at) | (byte(at + 1) << 8) | (byte(at + 2) << 16) | (byte(at + 3) << 24);
        table[code] = static_cast<std::uint16_t>(byte(at + 4) | (byte(at + 5) << 8));
    }
    return table;
}

GlyphList CharacterEncodings::ParseGlyphList(const std::string& bytes)
{
    GlyphList list;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t equals = bytes.find('=', at);
        if (equals == std::string::npos || equals + 3 > bytes.size())
            break;
        const auto high = static_cast<unsigned char>(bytes[equals + 1]);
        const auto low = static_cast<unsigned char>(bytes[equals + 2]);
        // The list is sorted by name: inserting at the end costs no search,
        // and an out-of-order name still lands in its place. A later record
        // for a name wins.
        const auto entry = list.emplace_hint(list.end(), bytes.substr(at, equals - at), 0);
        entry->second = static_cast<std::uint16_t>((high << 8) | low);
        // Skips '=', both value bytes and the separator, so a value byte equal to '=' is not taken
        // for a delimiter. If the final separator is absent, the position passes the end and the
        // loop stops.
        at = equals + 4;
    }
    return list;
}

const EncodingTable& CharacterEncodings::GetEncoding(const std::u16string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = encodings_.find(name);
    if (found != encodings_.end())
        return found->second;
    // The empty entry goes in before the read, which is how a failed read gets cached. Adding
    // other names later does not move this table, because std::map nodes stay in place.
    EncodingTable& table = encodings_[name];
    std::string bytes;
    if (ReadEncodingFile(name, bytes))
        table = ParseEncodingTable(bytes);
    return table;
}

const GlyphList& CharacterEncodings::GetGlyphList()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Emptiness is the only "not loaded" mark, so a file that yields no records is read again too.
    if (glyphList_.empty()) {
        std::string bytes;
        if (ReadEncodingFile(u"AdobeSingleGlyphList", bytes))
            glyphList_ = ParseGlyphList(bytes);
    }
    return glyphList_;
}

std::uint16_t MapCodeConverter::Convert(std::uint32_t code) const
{
    // A null table, or an empty one from a missing file, leaves just the truncation below: 0x12345
    // becomes 0x2345.
    if (table_) {
        const auto found = table_->find(code);
        if (found != table_->end())
            return found->second;
    }
    return static_cast<std::uint16_t>(code);
}

const char16_t* EncodingTableNameForTag(std::uint32_t encodingTag)
{
    for (const TagTable& entry : kTagTables) {
        if (entry.tag == encodingTag)
            return entry.table;
    }
    return nullptr;
}

std::shared_ptr<CodeConverter> CreateCodeConverter(std::uint32_t encodingTag)
{
    // Must come before the lookup, which gives null for this tag and would lead to the throw.
    if (encodingTag == kUnicodeTag)
        return std::make_shared<IdentityCodeConverter>();
    const char16_t* name = EncodingTableNameForTag(encodingTag);
    if (!name)
        throw CFont_Exception(ECE_BadFontProgram, "bad font encoding");
    // The converter does not own the table; the static instance keeps it alive after this
    // temporary pointer is gone.
    return std::make_shared<MapCodeConverter>(&CharacterEncodings::GetInstance()->GetEncoding(name));
}

} // namespace Core
