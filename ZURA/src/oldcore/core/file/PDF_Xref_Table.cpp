/*
 * Collects what the cross-reference sections of a PDF say into one table, with sections expected
 * newest first. Classic lines, decoded stream data and trailers all fill the same state, and a
 * number already in entries_ or freed_ is left alone, so older sections only fill gaps. No number
 * is in both maps at once. Classic free lines wait in sectionFree_ until Finish_Section, while
 * free entries of a stream count at once. Set_Entry and Merge work the other way round and
 * overwrite what is there.
 */
#include "file/PDF_Xref_Table.h"

#include "base/Core_Exception.h"
#include "cos/InputBuffer.h"
#include "file/PDFFile.h"
#include "cos/PDFObject.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Core {

namespace {

// The items of an array taken as integers (0 for items that are no number).
std::vector<int64_t> IntegersOf(const PDFObject* value)
{
    std::vector<int64_t> numbers;
    const auto* array = PDFObjectCast<PDFObjectArray>(value);
    // A value that is no array gives an empty list; the callers then use the default /Index, or
    // find fewer than three widths and read no entries.
    if (!array)
        return numbers;
    for (size_t i = 0; i < array->GetCount(); ++i)
        numbers.push_back(GetIntegerValue(array->Get(i)));
    return numbers;
}

// Parses the 10-digit offset field of a classic entry: leading spaces, an
// optional sign, then digits up to the first space. Anything else, or a value
// that does not fit, is a malformed entry.
bool ParseEntryNumber(const char* text, size_t length, int64_t& value)
{
    size_t i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    size_t digits = 0;
    int64_t result = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // Tested before multiplying, so that result * 10 + 9 still fits 64 bits. A ten-digit field
        // stays far below this limit.
        if (result > (std::numeric_limits<int64_t>::max() - 9) / 10)
            return false;
        result = result * 10 + (text[i] - '0');
    }
    // A field of spaces alone, or a sign without digits, is malformed rather than offset 0.
    if (digits == 0)
        return false;
    // Only padding may follow the digits: "15        " gives 15, while "12 4" is refused.
    for (; i < length; ++i)
        if (text[i] != ' ')
            return false;
    value = negative ? -result : result;
    return true;
}

// The generation field: the C integer conversion (digits after optional
// spaces, 0 when there are none), kept to 16 bits.
uint16_t ParseGeneration(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    // The 20-bit mask keeps the sum from overflowing whatever the length. Five digits reach at
    // most 99999 and pass it unchanged; the cast then keeps the low 16 bits, so 65535 stays 65535.
    uint32_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + static_cast<uint32_t>(text[i] - '0')) & 0xFFFFFu;
    return static_cast<uint16_t>(value);
}

} // namespace

CPDF_Xref_Table::CPDF_Xref_Table() = default;
CPDF_Xref_Table::~CPDF_Xref_Table() = default;

bool CPDF_Xref_Table::Has_Entry(int32_t number) const
{
    return entries_.count(number) != 0;
}

bool CPDF_Xref_Table::Is_Free(int32_t number) const
{
    return freed_.count(number) != 0;
}

bool CPDF_Xref_Table::Get_Entry(int32_t number, CPDF_Xref_Entry& entry) const
{
    const CPDF_Xref_Entry* found = entries_.Find(number);
    // On a miss the caller's entry keeps the values it had.
    if (!found)
        return false;
    entry = *found;
    return true;
}

// Replaces any entry and lifts a free mark, which keeps the two maps disjoint. The section readers
// do not use it, since they must not override newer data.
void CPDF_Xref_Table::Set_Entry(int32_t number, const CPDF_Xref_Entry& entry)
{
    entries_[number] = entry;
    freed_.erase(number);
}

int CPDF_Xref_Table::Count_Used() const
{
    int used = 0;
    for (const auto& [number, entry] : entries_)
        used += entry.kind != 0 ? 1 : 0;
    return used;
}

int32_t CPDF_Xref_Table::Largest_Number() const
{
    return entries_.LargestNumber();
}

int32_t CPDF_Xref_Table::Size_Covering_Entries() const
{
    // Added in 64 bits because the largest number may already be the int maximum.
    const int64_t size = int64_t(Largest_Number()) + 1;
    return static_cast<int32_t>(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
}

void CPDF_Xref_Table::Read_Subsection(InputBuffer& buffer, int32_t first, int32_t count)
{
    if (buffer.AtEnd() || count <= 0 || first < 0)
        return;
    for (int64_t i = 0; i < count; ++i) {
        // Skipped before each line, not after, so the 18 bytes read next start at the offset
        // field: offset in 0-9, generation in 11-15, kind letter in 17.
        buffer.SkipLineEnd();
        char line[18];
        // A count larger than the lines present stops at the end of the data.
        if (buffer.Read(reinterpret_cast<uint8_t*>(line), sizeof line) != static_cast<int32_t>(sizeof line))
            return;
        const int64_t number = first + i;
        if (number > std::numeric_limits<int32_t>::max())
            return;
        // The line is already consumed, so skipping it keeps the following numbers in step.
        // Numbers waiting in sectionFree_ are not tested: an 'n' line later in the same section
        // still gives its entry.
        if (Has_Entry(static_cast<int32_t>(number)) || Is_Free(static_cast<int32_t>(number)))
            continue;
        if (line[17] != 'n') {
            // Generation 65535 marks the head of the free list (or a number
            // never to be used again), never an object deleted by this
            // section; in a damaged table it is the head shifted onto a
            // number in use, which must not hide that object.
            if (line[17] == 'f' && ParseGeneration(line + 11, 5) != 65535)
                sectionFree_.push_back(static_cast<int32_t>(number));
            continue;
        }
        CPDF_Xref_Entry entry;
        if (!ParseEntryNumber(line, 10, entry.offset))
            CORE_THROW(CToken_Exception, ECE_NumberExpected, "Type other than Int");
        entry.generation = ParseGeneration(line + 11, 5);
        entry.kind = 1;
        entries_[static_cast<int32_t>(number)] = entry;
    }
}

void CPDF_Xref_Table::Finish_Section()
{
    for (int32_t number : sectionFree_) {
        // In a hybrid file, object 12 may be 'f' in the classic table and have its entry in the
        // stream; that entry exists by now and must not be hidden.
        if (!Has_Entry(number))
            freed_[number] = 1;
    }
    sectionFree_.clear();
}

template <class Lookup>
void CPDF_Xref_Table::Read_Trailer_Values(const Lookup& get)
{
    if (const PDFObject* prev = get("Prev"); prev && prev->GetType() == EPOT_Int)
        prev_ = GetIntegerValue(prev);
    // Each value is tested by itself, so one the newest trailer lacks can still come from an older
    // one.
    if (!root_)
        root_ = CloneOf(get("Root"));
    if (!encrypt_)
        encrypt_ = CloneOf(get("Encrypt"));
    if (!info_)
        info_ = CloneOf(get("Info"));
    if (!id_) {
        const PDFObject* id = get("ID");
        // An /ID of another type is passed over, leaving the place open for an older trailer's
        // array.
        if (id && id->GetType() == EPOT_Array)
            id_ = CloneOf(id);
    }
}

void CPDF_Xref_Table::Read_Trailer(const PDFObjectDictionary& trailer)
{
    // Both spellings of the key are accepted; the second is tried only when the first is absent.
    const PDFObject* xrefstm = trailer.Get("XrefStm");
    if (!xrefstm)
        xrefstm = trailer.Get("XRefStm");
    if (xrefstm && xrefstm->GetType() == EPOT_Int)
        xrefstm_ = GetIntegerValue(xrefstm);

    if (size_ == 0) {
        const int64_t size = GetIntegerValue(trailer.Get("Size"));
        size_ = static_cast<int32_t>(std::clamp<int64_t>(size, 0, std::numeric_limits<int32_t>::max()));
        // Relies on the subsections being read before the trailer. With entries up to 9, a /Size
        // of 5 becomes 10. Skipped when a stream offset is known.
        if (xrefstm_ == 0 && !entries_.empty() && size_ <= Largest_Number())
            size_ = Size_Covering_Entries();
    }
    Read_Trailer_Values([&trailer](const char* key) { return trailer.Get(key); });
}

void CPDF_Xref_Table::Read_Xref_Stream(PDFObjectStream& stream, PDFFile& file)
{
    index_.clear();
    widths_.clear();

    const int64_t size =
        std::clamp<int64_t>(GetIntegerValue(stream.GetEntry("Size")), 0, std::numeric_limits<int32_t>::max());
    // Taken before decoding, so a stream that cannot be decoded still supplies /Prev, /Root and
    // the other trailer values.
    Read_Trailer_Values([&stream](const char* key) { return stream.GetEntry(key); });
    index_ = IntegersOf(stream.GetEntry("Index"));
    widths_ = IntegersOf(stream.GetEntry("W"));
    if (size_ == 0)
        size_ = static_cast<int32_t>(size);
    // Without /Index the stream describes the numbers from 0 up to its own /Size, not the size_
    // kept from a newer section.
    if (index_.empty())
        index_ = {0, size};

    if (!file.Decode_Stream(stream))
        return;
    Read_Xref_Stream_Data(stream.GetData(), static_cast<size_t>(stream.GetDataLength()), widths_, index_);
    stream.FreeData();
}

void CPDF_Xref_Table::Read_Xref_Stream_Data(const uint8_t* data, size_t length, const std::vector<int64_t>& widths,
    const std::vector<int64_t>& index)
{
    // Three widths, each a small non-negative byte count; anything else is an
    // unusable stream.
    if (widths.size() < 3 || !data)
        return;
    int64_t entrySize = 0;
    for (size_t i = 0; i < 3; ++i) {
        // At most 8 bytes per field, so each fits the 64-bit value readField builds.
        if (widths[i] < 0 || widths[i] > 8)
            return;
        entrySize += widths[i];
    }
    if (entrySize == 0)
        return;

    size_t position = 0;
    // Reads big-endian and moves position on: bytes 02 10 give 528. A width of 0 reads nothing and
    // gives 0.
    auto readField = [&](int64_t width) {
        uint64_t value = 0;
        for (int64_t k = 0; k < width; ++k)
            value = (value << 8) | data[position++];
        return value;
    };

    // The entries the data holds, and the numbers they reach, size the
    // table once instead of growing it entry by entry.
    size_t held = 0;
    int64_t end = 0;
    // Counts from /Index are capped by the entries the data can hold, so a huge count cannot force
    // a huge reservation. With 40 bytes, 4 per entry and /Index 0 3 100 50, the pairs take 3 and
    // 7: held is 10 and end is 107.
    size_t room = length / static_cast<size_t>(entrySize);
    for (size_t pair = 0; pair + 1 < index.size() && room > 0; pair += 2) {
        const int64_t first = index[pair];
        const int64_t count = index[pair + 1];
        if (count <= 0 || first < 0 || first > std::numeric_limits<int32_t>::max())
            continue;
        const size_t taken = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), room));
        held += taken;
        room -= taken;
        end = std::max<int64_t>(end, first + static_cast<int64_t>(taken));
    }
    Reserve_Entries(static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max())), held);

    for (size_t pair = 0; pair + 1 < index.size(); pair += 2) {
        const int64_t first = index[pair];
        const int64_t count = index[pair + 1];
        if (count <= 0 || first < 0)
            continue;
        for (int64_t i = 0; i < count; ++i) {
            // /Index may promise more entries than the data holds.
            if (length - position < static_cast<size_t>(entrySize))
                return;
            // An absent type field means type 1. All three fields are read before the entry can be
            // skipped, since position must advance either way. With widths 1 2 1, bytes 02 00 0F
            // 03 mean index 3 in object stream 15.
            const uint64_t type = widths[0] == 0 ? 1 : readField(widths[0]);
            const uint32_t field2 = static_cast<uint32_t>(readField(widths[1]));
            const uint16_t field3 = static_cast<uint16_t>(readField(widths[2]));
            const int64_t number = first + i;
            if (number > std::numeric_limits<int32_t>::max())
                return;
            // Unknown types are kept: they shadow older entries and resolve
            // to null like free ones.
            if (Has_Entry(static_cast<int32_t>(number)) || Is_Free(static_cast<int32_t>(number)))
                continue;
            if (type == 0) {
                freed_[static_cast<int32_t>(number)] = 1;
                continue;
            }
            CPDF_Xref_Entry entry;
            entry.offset = field2;
            entry.generation = field3;
            // Capped before narrowing, so that a large unknown type cannot turn into 0, 1, 2 or a
            // negative kind.
            entry.kind = static_cast<int32_t>(std::min<uint64_t>(type, 0x7FFFFFFF));
            entries_[static_cast<int32_t>(number)] = entry;
        }
    }
}

void CPDF_Xref_Table::Merge(const CPDF_Xref_Table& newer)
{
    for (const auto& [number, entry] : newer.entries_)
        Set_Entry(number, entry);
    // Runs after the entries, so a number the newer table freed loses its older entry here.
    for (const auto& [number, freed] : newer.freed_) {
        freed_[number] = 1;
        entries_.erase(number);
    }
    size_ = newer.size_;
    prev_ = newer.prev_;
    root_ = CloneOf(newer.root_.get());
    // /Encrypt and /Info survive when the newer table has none, unlike the root above, which is
    // replaced in any case.
    if (newer.encrypt_)
        encrypt_ = CloneOf(newer.encrypt_.get());
    if (newer.info_)
        info_ = CloneOf(newer.info_.get());
    if (id_ && newer.id_)
        id_ = CloneOf(newer.id_.get());
    if (xrefstm_ != 0)
        xrefstm_ = newer.xrefstm_;
}

void CPDF_Xref_Table::Set_Root(const PDFObject* value)
{
    root_ = CloneOf(value);
}
void CPDF_Xref_Table::Set_Encrypt(const PDFObject* value)
{
    encrypt_ = CloneOf(value);
}
void CPDF_Xref_Table::Set_Info(const PDFObject* value)
{
    info_ = CloneOf(value);
}
void CPDF_Xref_Table::Set_ID(const PDFObject* value)
{
    id_ = CloneOf(value);
}

} // namespace Core
