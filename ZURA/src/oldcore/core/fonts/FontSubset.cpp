#include "fonts/FontSubset.h"

#include <hb-subset.h>
#include <hb.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Core {

namespace {

struct BlobDeleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct FaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct InputDeleter {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobDeleter>;
using Face = std::unique_ptr<hb_face_t, FaceDeleter>;
using Input = std::unique_ptr<hb_subset_input_t, InputDeleter>;

// Tables that only serve text layout (glyph substitution and positioning,
// kerning, justification, baselines, math layout): a PDF places every glyph
// itself, and these tables are often larger than the glyphs kept.
constexpr const char* kLayoutTables[] = {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "mort", "kerx",
    "feat", "trak", "just", "opbd", "prop", "lcar", "bsln", "ankr"};

} // namespace

namespace {

// ---- CFF charstrings of the glyphs left out ---------------------------------
//
// With glyph indices kept, the subsetter leaves every glyph that is not kept
// as a charstring of one endchar operator. Each such glyph still costs an
// offset in the CharStrings INDEX, and offsets that grow by one byte a glyph
// do not compress: a face whose last kept glyph is number 40 000 keeps over
// 100 KB of them after Flate. An empty charstring ends where an endchar
// would (a charstring that runs out ends the glyph), and a run of equal
// offsets compresses to almost nothing, so the empty glyphs are made empty.

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

class CffReader {
public:
    explicit CffReader(const std::string& bytes) : bytes_(bytes) {}

    bool Byte(std::size_t at, unsigned& value) const
    {
        if (at >= bytes_.size())
            return false;
        value = static_cast<unsigned char>(bytes_[at]);
        return true;
    }
    bool Number(std::size_t at, unsigned size, std::size_t& value) const
    {
        value = 0;
        for (unsigned i = 0; i < size; ++i) {
            unsigned byte = 0;
            if (!Byte(at + i, byte))
                return false;
            value = value << 8 | byte;
        }
        return true;
    }
    // An INDEX at `at`: its whole extent and the extents of its elements.
    bool Index(std::size_t at, Span& whole, std::vector<Span>& elements) const
    {
        elements.clear();
        std::size_t count = 0;
        if (!Number(at, 2, count))
            return false;
        if (count == 0) {
            whole = {at, at + 2};
            return true;
        }
        unsigned offSize = 0;
        if (!Byte(at + 2, offSize) || offSize < 1 || offSize > 4)
            return false;
        const std::size_t offsets = at + 3;
        const std::size_t dataBase = offsets + (count + 1) * offSize - 1;
        std::size_t previous = 0;
        for (std::size_t i = 0; i <= count; ++i) {
            std::size_t offset = 0;
            if (!Number(offsets + i * offSize, offSize, offset) || offset < 1 || (i > 0 && offset < previous))
                return false;
            if (i > 0)
                elements.push_back({dataBase + previous, dataBase + offset});
            previous = offset;
        }
        whole = {at, dataBase + previous};
        return whole.end <= bytes_.size();
    }

private:
    const std::string& bytes_;
};

// An operand of a DICT: where its bytes are and its value (integers only).
struct DictOperand {
    Span bytes;
    long value = 0;
    bool integer = false;
};
// An operator of a DICT (12 x as 1200 + x) with its operands.
struct DictEntry {
    unsigned op = 0;
    std::vector<DictOperand> operands;
};

bool ParseDict(const std::string& cff, Span span, std::vector<DictEntry>& entries)
{
    entries.clear();
    std::vector<DictOperand> operands;
    std::size_t at = span.begin;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(cff[i]); };
    while (at < span.end) {
        const unsigned b0 = byte(at);
        DictOperand operand;
        operand.bytes.begin = at;
        if (b0 <= 21) {
            unsigned op = b0;
            if (b0 == 12) {
                if (at + 1 >= span.end)
                    return false;
                op = 1200 + byte(at + 1);
                ++at;
            }
            ++at;
            entries.push_back({op, std::move(operands)});
            operands.clear();
            continue;
        }
        if (b0 == 28) {
            if (at + 3 > span.end)
                return false;
            operand.value = static_cast<std::int16_t>(byte(at + 1) << 8 | byte(at + 2));
            operand.integer = true;
            at += 3;
        } else if (b0 == 29) {
            if (at + 5 > span.end)
                return false;
            operand.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(byte(at + 1)) << 24
                | byte(at + 2) << 16 | byte(at + 3) << 8 | byte(at + 4));
            operand.integer = true;
            at += 5;
        } else if (b0 == 30) {
            // A real: nibbles up to the one that ends it.
            ++at;
            bool ended = false;
            while (at < span.end && !ended) {
                const unsigned b = byte(at++);
                ended = (b & 0x0F) == 0x0F || (b >> 4) == 0x0F;
            }
            if (!ended)
                return false;
        } else if (b0 >= 32 && b0 <= 246) {
            operand.value = static_cast<long>(b0) - 139;
            operand.integer = true;
            at += 1;
        } else if (b0 >= 247 && b0 <= 254) {
            if (at + 2 > span.end)
                return false;
            const long low = byte(at + 1);
            operand.value = b0 <= 250 ? (static_cast<long>(b0) - 247) * 256 + low + 108
                                      : -(static_cast<long>(b0) - 251) * 256 - low - 108;
            operand.integer = true;
            at += 2;
        } else {
            return false;
        }
        operand.bytes.end = at;
        operands.push_back(operand);
    }
    return operands.empty();
}

// Writes value over an integer operand in the same number of bytes; false
// when it does not fit them.
bool RewriteOperand(std::string& cff, const DictOperand& operand, long value)
{
    const std::size_t at = operand.bytes.begin;
    const std::size_t size = operand.bytes.end - operand.bytes.begin;
    if (size == 5) {
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return false;
        const auto word = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
        for (int i = 0; i < 4; ++i)
            cff[at + 1 + static_cast<std::size_t>(i)] = static_cast<char>(word >> (24 - 8 * i));
        return true;
    }
    if (size == 3) {
        if (value < -32768 || value > 32767)
            return false;
        const auto half = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
        cff[at + 1] = static_cast<char>(half >> 8);
        cff[at + 2] = static_cast<char>(half & 0xFF);
        return true;
    }
    if (size == 2) {
        if (value >= 108 && value <= 1131) {
            cff[at] = static_cast<char>(247 + (value - 108) / 256);
            cff[at + 1] = static_cast<char>((value - 108) % 256);
            return true;
        }
        if (value <= -108 && value >= -1131) {
            cff[at] = static_cast<char>(251 + (-value - 108) / 256);
            cff[at + 1] = static_cast<char>((-value - 108) % 256);
            return true;
        }
        return false;
    }
    if (size == 1 && value >= -107 && value <= 107) {
        cff[at] = static_cast<char>(value + 139);
        return true;
    }
    return false;
}

constexpr unsigned kCharsetOp = 15;
constexpr unsigned kEncodingOp = 16;
constexpr unsigned kCharStringsOp = 17;
constexpr unsigned kPrivateOp = 18;
constexpr unsigned kFDArrayOp = 1236;
constexpr unsigned kFDSelectOp = 1237;
constexpr char kEndchar = 14;

// Moves back by `removed` every offset of the DICT that points past `after`
// (the structures that follow the CharStrings INDEX). Offsets 0 to 2 of
// charset and Encoding name predefined tables, not places.
bool ShiftOffsets(std::string& cff, const std::vector<DictEntry>& entries, std::size_t after, std::size_t removed)
{
    for (const auto& entry : entries) {
        const DictOperand* offset = nullptr;
        if (entry.op == kCharsetOp || entry.op == kEncodingOp || entry.op == kFDArrayOp || entry.op == kFDSelectOp
            || entry.op == kCharStringsOp) {
            if (entry.operands.size() == 1)
                offset = &entry.operands[0];
        } else if (entry.op == kPrivateOp && entry.operands.size() == 2) {
            offset = &entry.operands[1];
        }
        if (!offset)
            continue;
        if (!offset->integer)
            return false;
        if ((entry.op == kCharsetOp || entry.op == kEncodingOp) && offset->value <= 2)
            continue;
        if (offset->value < 0 || static_cast<std::size_t>(offset->value) < after)
            continue;
        if (!RewriteOperand(cff, *offset, offset->value - static_cast<long>(removed)))
            return false;
    }
    return true;
}

// The CFF table with every charstring that is a lone endchar made empty;
// empty when the table is not a CFF the rewrite understands, or nothing
// changes.
std::optional<std::string> EmptyUnusedCharstrings(std::string cff)
{
    CffReader reader(cff);
    unsigned major = 0, headerSize = 0;
    if (!reader.Byte(0, major) || major != 1 || !reader.Byte(2, headerSize))
        return std::nullopt;
    Span names, topDicts;
    std::vector<Span> elements, topDictElements;
    if (!reader.Index(headerSize, names, elements) || !reader.Index(names.end, topDicts, topDictElements)
        || topDictElements.size() != 1)
        return std::nullopt;
    std::vector<DictEntry> top;
    if (!ParseDict(cff, topDictElements[0], top))
        return std::nullopt;
    long charStringsAt = -1;
    long fdArrayAt = -1;
    for (const auto& entry : top) {
        if (entry.op == kCharStringsOp && entry.operands.size() == 1 && entry.operands[0].integer)
            charStringsAt = entry.operands[0].value;
        if (entry.op == kFDArrayOp && entry.operands.size() == 1 && entry.operands[0].integer)
            fdArrayAt = entry.operands[0].value;
    }
    Span charStrings;
    std::vector<Span> glyphs;
    if (charStringsAt <= 0 || !reader.Index(static_cast<std::size_t>(charStringsAt), charStrings, glyphs)
        || glyphs.empty())
        return std::nullopt;

    // The new INDEX: same count, empty charstrings where a lone endchar was.
    std::string data;
    std::vector<std::size_t> offsets{1};
    bool changed = false;
    for (const Span& glyph : glyphs) {
        const bool lone = glyph.end - glyph.begin == 1 && cff[glyph.begin] == kEndchar;
        changed |= lone;
        if (!lone)
            data.append(cff, glyph.begin, glyph.end - glyph.begin);
        offsets.push_back(data.size() + 1);
    }
    if (!changed)
        return std::nullopt;
    unsigned offSize = 1;
    while (offSize < 4 && offsets.back() >> (8 * offSize) != 0)
        ++offSize;
    std::string index;
    index += static_cast<char>(glyphs.size() >> 8);
    index += static_cast<char>(glyphs.size() & 0xFF);
    index += static_cast<char>(offSize);
    for (std::size_t offset : offsets) {
        for (unsigned i = offSize; i-- > 0;)
            index += static_cast<char>((offset >> (8 * i)) & 0xFF);
    }
    index += data;
    const std::size_t oldSize = charStrings.end - charStrings.begin;
    if (index.size() >= oldSize)
        return std::nullopt;
    const std::size_t removed = oldSize - index.size();

    // The offsets to what follows the INDEX move back: in the Top DICT and,
    // for a CID-keyed font, in each Font DICT (its Private DICT).
    if (!ShiftOffsets(cff, top, charStrings.end, removed))
        return std::nullopt;
    if (fdArrayAt > 0) {
        Span fdArray;
        std::vector<Span> fonts;
        if (!reader.Index(static_cast<std::size_t>(fdArrayAt), fdArray, fonts))
            return std::nullopt;
        for (const Span& font : fonts) {
            std::vector<DictEntry> entries;
            if (!ParseDict(cff, font, entries) || !ShiftOffsets(cff, entries, charStrings.end, removed))
                return std::nullopt;
        }
    }
    return cff.substr(0, charStrings.begin) + index + cff.substr(charStrings.end);
}

// The font program with its CFF table's unused charstrings emptied; the
// program unchanged when there is nothing to empty or the table is not
// understood.
std::string WithEmptyUnusedCharstrings(std::string program)
{
    Blob blob(hb_blob_create(program.data(), static_cast<unsigned>(program.size()), HB_MEMORY_MODE_READONLY, nullptr,
        nullptr));
    Face face(hb_face_create(blob.get(), 0));
    const hb_tag_t cffTag = HB_TAG('C', 'F', 'F', ' ');
    Blob table(hb_face_reference_table(face.get(), cffTag));
    unsigned length = 0;
    const char* bytes = hb_blob_get_data(table.get(), &length);
    if (!bytes || length == 0)
        return program;
    const std::optional<std::string> rewritten = EmptyUnusedCharstrings(std::string(bytes, length));
    if (!rewritten)
        return program;

    // The builder writes the table directory, the checksums and the head
    // table's checksum adjustment anew.
    Face built(hb_face_builder_create());
    std::vector<hb_tag_t> tags(hb_face_get_table_tags(face.get(), 0, nullptr, nullptr));
    unsigned count = static_cast<unsigned>(tags.size());
    hb_face_get_table_tags(face.get(), 0, &count, tags.data());
    for (unsigned i = 0; i < count; ++i) {
        Blob data(tags[i] == cffTag ? hb_blob_create(rewritten->data(), static_cast<unsigned>(rewritten->size()),
                      HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr)
                                    : hb_face_reference_table(face.get(), tags[i]));
        if (!hb_face_builder_add_table(built.get(), tags[i], data.get()))
            return program;
    }
    Blob result(hb_face_reference_blob(built.get()));
    const char* data = hb_blob_get_data(result.get(), &length);
    if (!data || length == 0)
        return program;
    return std::string(data, length);
}

} // namespace

namespace {

// The subset of the face holding glyph 0 and the given glyphs, or every glyph
// and every character the face maps when glyphs is null.
std::optional<std::string> Subset(const std::string& program, unsigned faceIndex, const std::set<std::uint32_t>* glyphs)
{
    if (program.empty() || program.size() > std::numeric_limits<unsigned>::max())
        return std::nullopt;
    // Read in place: the blob lives only during this call.
    Blob blob(hb_blob_create(program.data(), static_cast<unsigned>(program.size()), HB_MEMORY_MODE_READONLY, nullptr,
        nullptr));
    if (faceIndex >= hb_face_count(blob.get()))
        return std::nullopt;
    Face face(hb_face_create(blob.get(), faceIndex));
    const unsigned glyphCount = hb_face_get_glyph_count(face.get());
    if (glyphCount == 0)
        return std::nullopt;

    Input input(hb_subset_input_create_or_fail());
    if (!input)
        return std::nullopt;
    hb_set_t* kept = hb_subset_input_glyph_set(input.get());
    hb_set_add(kept, 0);
    if (glyphs) {
        for (std::uint32_t glyph : *glyphs) {
            if (glyph < glyphCount)
                hb_set_add(kept, glyph);
        }
    } else {
        hb_set_add_range(kept, 0, glyphCount - 1);
        // The character map stays whole too: the face is read by character.
        hb_face_collect_unicodes(face.get(), hb_subset_input_unicode_set(input.get()));
    }
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : kLayoutTables)
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);

    Face subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset)
        return std::nullopt;

    Blob result(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(result.get(), &length);
    if (!data || length == 0)
        return std::nullopt;
    if (glyphs)
        return WithEmptyUnusedCharstrings(std::string(data, length));
    return std::string(data, length);
}

} // namespace

std::optional<std::string> SubsetFontProgram(const std::string& program, unsigned faceIndex,
    const std::set<std::uint32_t>& glyphs)
{
    return Subset(program, faceIndex, &glyphs);
}

std::optional<std::string> ExtractFontFace(const std::string& program, unsigned faceIndex)
{
    return Subset(program, faceIndex, nullptr);
}

} // namespace Core
