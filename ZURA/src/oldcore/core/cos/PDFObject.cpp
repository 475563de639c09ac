/*
 * Writes PDF objects as file syntax, and compares, copies and edits them. Each Save is told
 * whether the text before it ended with a delimiter and answers the same about its own text, so
 * that containers put spaces only where two tokens would otherwise run together. Arrays and
 * dictionaries own their children through unique_ptr, and copying them clones the whole tree.
 * Dictionary entries are kept sorted by key without duplicates, which lookup, insertion and
 * comparison all rely on.
 */
#include "cos/PDFObject.h"

#include "base/Core_Exception.h"
#include "cos/NameTable.h"
#include "cos/OutputBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace Core {

namespace {

// Called first by the kinds whose text starts with a regular character, such as numbers, words and
// references. Kinds that open with a delimiter of their own skip it.
void WriteLeadingSpace(OutputBuffer& out, bool previousEndsWithDelimiter)
{
    if (!previousEndsWithDelimiter)
        out.WriteChar(' ');
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void WriteHexByte(OutputBuffer& out, uint8_t byte)
{
    out.WriteChar(kHexDigits[byte >> 4]);
    out.WriteChar(kHexDigits[byte & 0x0F]);
}

// Bytes written as they are inside a name: the printable ASCII range without
// the delimiters and '#'.
bool IsPlainNameByte(uint8_t byte)
{
    // Space, control bytes and everything from 0x7F up fall outside and are written as '#' and two
    // hex digits.
    if (byte < 0x21 || byte > 0x7E)
        return false;
    switch (byte) {
    case '%':
    case '#':
    case '/':
    case '(':
    case ')':
    case '<':
    case '>':
    case '{':
    case '}':
    case '[':
    case ']': return false;
    default: return true;
    }
}

} // namespace

// --- PDFObject -------------------------------------------------------------

bool PDFObject::CheckSameType(const PDFObject* other, const char* kindName, const char* function) const
{
    // A null other is merely unequal, but another type raises an exception. An IsEqual built on
    // this therefore does not answer false for an integer against a real: it throws, also from
    // deep inside an array or dictionary.
    if (!other)
        return false;
    if (other->GetType() != GetType())
        CORE_THROW(CObjects_Exception, ECE_WrongObjectType, std::string("Object type isn't ") + kindName);
    return true;
}

// An object that is neither an integer nor a real gives 0. The float result holds whole numbers
// exactly only up to 2^24 (16777217 comes back as 16777216), so object numbers and offsets belong
// in GetIntegerValue.
float GetNumberValue(const PDFObject* object)
{
    if (auto* integer = PDFObjectCast<PDFObjectInt>(object))
        return integer->GetRealValue();
    if (auto* real = PDFObjectCast<PDFObjectReal>(object))
        return real->GetRealValue();
    return 0;
}

// A real is cut towards zero, not rounded: 2.9 gives 2 and -2.9 gives -2. Anything that is not a
// number gives 0.
int64_t GetIntegerValue(const PDFObject* object)
{
    if (auto* integer = PDFObjectCast<PDFObjectInt>(object))
        return integer->GetIntValue();
    if (auto* real = PDFObjectCast<PDFObjectReal>(object))
        return real->GetIntValue();
    return 0;
}

// --- Scalars ---------------------------------------------------------------

bool PDFObjectBool::Save(OutputBuffer& out, bool previousEndsWithDelimiter)
{
    WriteLeadingSpace(out, previousEndsWithDelimiter);
    out.WriteString(value_ ? "true" : "false");
    // The word ends with a regular character, so the next token has to bring its own space.
    return false;
}

bool PDFObjectBool::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Bool", "Core::PDFObjectBool::IsEqual"))
        return false;
    return static_cast<const PDFObjectBool*>(other)->value_ == value_;
}

bool PDFObjectInt::Save(OutputBuffer& out, bool previousEndsWithDelimiter)
{
    WriteLeadingSpace(out, previousEndsWithDelimiter);
    out.WriteString(IntegerToString(value_));
    return false;
}

bool PDFObjectInt::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Int", "Core::PDFObjectInt::IsEqual"))
        return false;
    return static_cast<const PDFObjectInt*>(other)->value_ == value_;
}

bool PDFObjectReal::Save(OutputBuffer& out, bool previousEndsWithDelimiter)
{
    WriteLeadingSpace(out, previousEndsWithDelimiter);
    // The text shows the value the float really holds, to six decimals: 0.1f gives ".1", but
    // 123456.7f gives "123456.703125".
    out.WriteString(RealToString(static_cast<double>(value_)));
    return false;
}

bool PDFObjectReal::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Real", "Core::PDFObjectReal::IsEqual"))
        return false;
    // An exact comparison without tolerance. A NaN equals only the very same object, through the
    // pointer check above.
    return static_cast<const PDFObjectReal*>(other)->value_ == value_;
}

int64_t PDFObjectReal::GetIntValue() const
{
    // A float beyond the 64-bit range cannot be converted: clamp it rather
    // than leave the result undefined.
    if (std::isnan(value_))
        return 0;
    // The limit is exact as a float. 2^63 itself is one above the largest int64_t and is clamped,
    // while -2^63 is the smallest int64_t and may be converted, hence >= above and < below.
    constexpr float kLimit = 9.2233720368547758e18f; // 2^63
    if (value_ >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value_ < -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value_);
}

bool PDFObjectNull::Save(OutputBuffer& out, bool previousEndsWithDelimiter)
{
    WriteLeadingSpace(out, previousEndsWithDelimiter);
    out.WriteString("null");
    return false;
}

bool PDFObjectNull::IsEqual(const PDFObject* other) const
{
    // Unlike the other kinds, null compared with another type answers false and does not throw.
    return other && other->GetType() == EPOT_Null;
}

bool PDFObjectKeyword::Save(OutputBuffer&, bool)
{
    // A keyword left in an array or dictionary makes the Save of that container fail part way,
    // with its opening bytes already in the buffer.
    CORE_THROW(CCore_Exception, ECE_OperationNotPossible, "Object keyword save is not implemented yet");
}

bool PDFObjectKeyword::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Keyword", "Core::PDFObjectKeyword::IsEqual"))
        return false;
    return static_cast<const PDFObjectKeyword*>(other)->number_ == number_;
}

// --- Strings ---------------------------------------------------------------

bool PDFObjectString::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Literal", "Core::PDFObjectString::IsEqual"))
        return false;
    // The type check comes first, so a literal and a hex string holding the same bytes do not
    // compare equal: the comparison throws.
    return static_cast<const PDFObjectString*>(other)->bytes_ == bytes_;
}

PDFObjectLiteral::PDFObjectLiteral(const char* text) : PDFObjectString(kType, text ? std::string(text) : std::string())
{
}

PDFObjectLiteral::PDFObjectLiteral(const std::u16string& text) : PDFObjectString(kType, std::string())
{
    // The base starts with empty bytes, and SetTextString puts in the encoded text.
    SetTextString(text);
}

bool PDFObjectLiteral::Save(OutputBuffer& out, bool)
{
    // The opening parenthesis separates the string from whatever stands before it, so the flag is
    // ignored and no space is written.
    out.WriteChar('(');
    for (char c : GetBytes()) {
        switch (c) {
        // Line ends must be escaped: a reader takes a raw carriage return, alone or with a line
        // feed, as a single line feed, which would change the bytes of the string.
        case '\n': out.WriteString("\\n"); break;
        case '\r': out.WriteString("\\r"); break;
        // Every parenthesis is escaped, balanced or not, so the string ends only at the one
        // written last: a(b gives (a\(b).
        case '(':
        case ')':
        case '\\':
            out.WriteChar('\\');
            out.WriteChar(c);
            break;
        default: out.WriteChar(c); break;
        }
    }
    out.WriteChar(')');
    return true;
}

PDFObjectHexString::PDFObjectHexString(const uint8_t* data, size_t length)
    : PDFObjectString(kType, data && length ? std::string(reinterpret_cast<const char*>(data), length) : std::string())
{
}

bool PDFObjectHexString::Save(OutputBuffer& out, bool)
{
    out.WriteChar('<');
    // Each byte takes two digits, so the count is always even and a reader never has to fill up a
    // last digit: the bytes 10 and 255 give <0AFF>.
    for (char c : GetBytes())
        WriteHexByte(out, static_cast<uint8_t>(c));
    out.WriteChar('>');
    return true;
}

std::unique_ptr<PDFObjectString> MakeStringObject(std::string bytes, PDFObjectType type)
{
    // Every type other than the hex string yields a literal; no type is rejected.
    if (type == EPOT_Hex_String)
        return std::make_unique<PDFObjectHexString>(std::move(bytes));
    return std::make_unique<PDFObjectLiteral>(std::move(bytes));
}

PDFObjectHexSignature::PDFObjectHexSignature(std::string bytes)
    : PDFObjectHexString(std::move(bytes)), position_(std::make_shared<SignaturePosition>())
{
}

bool PDFObjectHexSignature::Save(OutputBuffer& out, bool previousEndsWithDelimiter)
{
    // Taken before anything is written. The hex string writes no leading space, so this is exactly
    // the offset of its '<'. The position is held by a shared_ptr, so whoever shares it can read
    // the offset after the save.
    position_->offset = out.GetSize();
    return PDFObjectHexString::Save(out, previousEndsWithDelimiter);
}

// --- Names -----------------------------------------------------------------

PDFObjectName::PDFObjectName(std::string_view name) : PDFObject(kType), value_(NameTable::Find(name))
{
    // The table gives null for a name longer than 64 bytes, or for a new one once it is full. The
    // name then holds a private copy, and owned_ records that the destructor must free it.
    if (!value_) {
        value_ = new std::string(name);
        owned_ = true;
    }
}

// A shared text is just pointed to again, while a private one is duplicated, so that two
// destructors never free the same string.
PDFObjectName::PDFObjectName(const PDFObjectName& other)
    : PDFObject(other), owned_(other.owned_), value_(other.owned_ ? new std::string(*other.value_) : other.value_)
{
}

PDFObjectName::~PDFObjectName()
{
    // A shared text belongs to the table and serves other names, so it must not be deleted here.
    if (owned_)
        delete value_;
}

bool PDFObjectName::Save(OutputBuffer& out, bool)
{
    // The '/' separates the name from what stands before it, so no space is needed, but the end is
    // open: false makes a following number or word write one.
    Write(out, *value_);
    return false;
}

void PDFObjectName::Write(OutputBuffer& out, std::string_view name)
{
    out.WriteChar('/');
    if (name.empty()) {
        // "/" alone would run into whatever follows.
        out.WriteChar(' ');
        return;
    }
    // Runs of plain bytes go out in one write each.
    size_t plainStart = 0;
    // For the name "A B", the space at index 1 sends out "A" and then "#20", plainStart moves to
    // 2, and the write after the loop adds "B", giving /A#20B. Neighbouring special bytes leave an
    // empty run, for which Write does nothing.
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<uint8_t>(name[i]);
        if (IsPlainNameByte(byte))
            continue;
        out.Write(name.data() + plainStart, static_cast<int64_t>(i - plainStart));
        out.WriteChar('#');
        WriteHexByte(out, byte);
        plainStart = i + 1;
    }
    out.Write(name.data() + plainStart, static_cast<int64_t>(name.size() - plainStart));
}

bool PDFObjectName::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Name", "Core::PDFObjectName::IsEqual"))
        return false;
    // The texts are compared, not the pointers: two names too long for the table each hold their
    // own copy of the same text.
    return *static_cast<const PDFObjectName*>(other)->value_ == *value_;
}

// --- References ------------------------------------------------------------

bool PDFObjectReference::Save(OutputBuffer& out, bool previousEndsWithDelimiter)
{
    WriteLeadingSpace(out, previousEndsWithDelimiter);
    out.WriteString(IntegerToString(number_));
    out.WriteChar(' ');
    out.WriteString(IntegerToString(generation_));
    // The "R" is a regular character, so the result is false and a following number gets its
    // space, as in "12 0 R 5".
    out.WriteString(" R");
    return false;
}

bool PDFObjectReference::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Reference", "Core::PDFObjectReference::IsEqual"))
        return false;
    const auto* reference = static_cast<const PDFObjectReference*>(other);
    return reference->generation_ == generation_ && reference->number_ == number_;
}

// Orders by generation first and by number within it, so object 5 of generation 0 comes before
// object 3 of generation 1. Two references are equivalent in this order exactly when IsEqual
// holds.
bool PDFObjectReferenceLess::operator()(const PDFObjectReference& a, const PDFObjectReference& b) const
{
    if (a.GetGeneration() != b.GetGeneration())
        return a.GetGeneration() < b.GetGeneration();
    return a.GetNumber() < b.GetNumber();
}

// --- Arrays ----------------------------------------------------------------

PDFObjectArray::PDFObjectArray(const Math::Rectangle& rectangle) : PDFObject(kType)
{
    // The corners are stored in the order given; they are not swapped when x1 is greater than x2.
    for (float value : {rectangle.x1, rectangle.y1, rectangle.x2, rectangle.y2})
        elements_.push_back(std::make_unique<PDFObjectReal>(value));
}

PDFObjectArray::PDFObjectArray(const PDFObjectArray& other) : PDFObject(other)
{
    // With the room reserved up front, the list does not have to grow while a fresh clone is still
    // a bare pointer.
    elements_.reserve(other.elements_.size());
    for (const auto& element : other.elements_)
        elements_.emplace_back(element->Clone());
}

void PDFObjectArray::ReleaseElements()
{
    // Lets go of the elements without deleting them. This is right only when something else owns
    // them; otherwise they leak.
    for (auto& element : elements_)
        (void)element.release();
    elements_.clear();
}

bool PDFObjectArray::Save(OutputBuffer& out, bool)
{
    out.WriteChar('[');
    // The '[' counts as a delimiter, so the first element needs no space. The elements 1, 2, (a),
    // 3 give [1 2(a)3]: only the 2 follows a regular character.
    bool endsWithDelimiter = true;
    for (auto& element : elements_)
        endsWithDelimiter = element->Save(out, endsWithDelimiter);
    out.WriteChar(']');
    return true;
}

bool PDFObjectArray::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Array", "Core::PDFObjectArray::IsEqual"))
        return false;
    const auto& elements = static_cast<const PDFObjectArray*>(other)->elements_;
    if (elements.size() != elements_.size())
        return false;
    for (size_t i = 0; i < elements_.size(); ++i) {
        // Elements are compared in order. A pair of different types makes the check throw, while a
        // pair of the same type with different values ends it with false.
        if (!elements_[i]->IsEqual(elements[i].get()))
            return false;
    }
    return true;
}

void PDFObjectArray::Add(const PDFObject& object)
{
    // Stores a clone, so the caller keeps its own object, unlike Adopt, which takes the pointer
    // over.
    elements_.emplace_back(object.Clone());
}

void PDFObjectArray::Adopt(PDFObject* object)
{
    // A null pointer is ignored, because Save, IsEqual and copying use every element without a
    // check. A Null object is kept, since dropping it would shift the elements behind it.
    if (object)
        elements_.emplace_back(object);
}

void PDFObjectArray::AdoptAll(std::vector<std::unique_ptr<PDFObject>>& elements)
{
    // The reserved room is an upper bound, as null pointers are skipped. The source vector ends up
    // empty in any case.
    elements_.reserve(elements_.size() + elements.size());
    for (auto& element : elements) {
        if (element)
            elements_.push_back(std::move(element));
    }
    elements.clear();
}

bool PDFObjectArray::Remove(size_t index)
{
    if (index >= elements_.size())
        return false;
    // The element is deleted and those behind it move down by one, so a loop that removes while
    // counting up has to stay at the same index.
    elements_.erase(elements_.begin() + static_cast<ptrdiff_t>(index));
    return true;
}

PDFObjectArraySignature::PDFObjectArraySignature() : position_(std::make_shared<SignaturePosition>()) {}

bool PDFObjectArraySignature::Save(OutputBuffer& out, bool previousEndsWithDelimiter)
{
    // The array writes no leading space, so this is the offset of its '['.
    position_->offset = out.GetSize();
    return PDFObjectArray::Save(out, previousEndsWithDelimiter);
}

// --- Dictionaries ----------------------------------------------------------

namespace DictionaryEntries {

namespace {

// Compares the bytes of the key without building a DictionaryKey for the lookup. The order must
// agree with the one SortReadEntries sorts by, or the binary searches would miss entries.
bool KeyLess(const PDFDictionaryEntries::value_type& entry, std::string_view key)
{
    return std::string_view(entry.first) < key;
}

} // namespace

PDFDictionaryEntries::iterator Find(PDFDictionaryEntries& entries, std::string_view key)
{
    // The search stops at the first key not less than the one asked for, which may be another:
    // with the keys B and D, looking for C lands on D. Hence the check for equality.
    auto it = std::lower_bound(entries.begin(), entries.end(), key, KeyLess);
    return it != entries.end() && it->first == key ? it : entries.end();
}

PDFDictionaryEntries::const_iterator Find(const PDFDictionaryEntries& entries, std::string_view key)
{
    auto it = std::lower_bound(entries.begin(), entries.end(), key, KeyLess);
    return it != entries.end() && it->first == key ? it : entries.end();
}

// Answers the place for the key's value, making an empty one when the key is new. The caller must
// fill it, because Save, IsEqual and copying use every value without a check. The reference holds
// only until entries are next added or removed.
std::unique_ptr<PDFObject>& Slot(PDFDictionaryEntries& entries, std::string_view key)
{
    // Keys mostly come in order: a key past the last one is appended.
    if (entries.empty() || std::string_view(entries.back().first) < key)
        return entries.emplace_back(DictionaryKey(key), nullptr).second;
    auto it = std::lower_bound(entries.begin(), entries.end(), key, KeyLess);
    if (it != entries.end() && it->first == key)
        return it->second;
    // The search has stopped at the first greater key, and inserting in front of it keeps the
    // order: B goes between A and C.
    return entries.emplace(it, DictionaryKey(key), nullptr)->second;
}

void SortReadEntries(PDFDictionaryEntries& entries)
{
    // Entries without a value go before duplicates are settled, so that a later empty entry cannot
    // push out an earlier one of the same key that has a value.
    std::erase_if(entries, [](const auto& entry) { return !entry.second; });
    // The sort check alone lets equal neighbours pass, so duplicates are looked for separately. A
    // list that is sorted and free of them needs no moves.
    if (std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; })
        && std::adjacent_find(entries.begin(), entries.end(),
               [](const auto& a, const auto& b) { return a.first == b.first; })
            == entries.end())
        return;
    // Stable: of equal keys the one read last stands last and is kept.
    // Dictionaries are small: an insertion sort needs no buffer.
    constexpr size_t kInsertionSortLimit = 32;
    if (entries.size() <= kInsertionSortLimit) {
        for (size_t i = 1; i < entries.size(); ++i) {
            size_t j = i;
            // Only a strictly smaller key moves. An entry equal to its neighbour stays behind it,
            // which keeps the sort stable.
            if (!(entries[i].first < entries[j - 1].first))
                continue;
            auto entry = std::move(entries[i]);
            // Greater entries move up one place each until the gap fits. For the keys B, C, A, the
            // A is taken out, C and B move up, and A lands at index 0.
            do {
                entries[j] = std::move(entries[j - 1]);
                --j;
            } while (j > 0 && entry.first < entries[j - 1].first);
            entries[j] = std::move(entry);
        }
    } else {
        std::stable_sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // Of a run of equal keys only the last is kept and moved down. For A=1, A=2, B=3, the first is
    // skipped, A=2 goes to index 0 and B=3 to index 1, and the list is cut to two.
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first)
            continue;
        // An entry already in its place is left alone, as moving it onto itself could empty it.
        if (kept != i)
            entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
}

} // namespace DictionaryEntries

PDFObjectDictionary::PDFObjectDictionary(const PDFObjectDictionary& other) : PDFObject(other)
{
    // The source is already sorted and without duplicates, so copying in order keeps both rules
    // and needs no search.
    entries_.reserve(other.entries_.size());
    for (const auto& [key, value] : other.entries_)
        entries_.emplace_back(key, value->Clone());
}

void PDFObjectDictionary::AdoptReadEntries(Entries entries)
{
    // The entries must be sorted before they are installed, since Get and Store search them by
    // halves. What the dictionary held before is deleted by the assignment.
    DictionaryEntries::SortReadEntries(entries);
    entries_ = std::move(entries);
}

void PDFObjectDictionary::ReleaseEntries()
{
    // Gives up the values without deleting them, for a dictionary whose values belong to something
    // else.
    for (auto& entry : entries_)
        (void)entry.second.release();
    entries_.clear();
}

bool PDFObjectDictionary::Save(OutputBuffer& out, bool)
{
    out.WriteString("<<");
    // Entries come out in key order, whatever order they were added in.
    for (auto& [key, value] : entries_) {
        PDFObjectName::Write(out, key);
        // A key ends with a regular character, so the value is told to separate itself: a number
        // writes a space and a name does not, as in <</Count 3/Type/Page>>.
        value->Save(out, false);
    }
    out.WriteString(">>");
    return true;
}

bool PDFObjectDictionary::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Dictionary", "Core::PDFObjectDictionary::IsEqual"))
        return false;
    const auto& entries = static_cast<const PDFObjectDictionary*>(other)->entries_;
    if (entries.size() != entries_.size())
        return false;
    // Walking both lists side by side is enough, because both are sorted by key and hold each key
    // once.
    for (auto a = entries_.begin(), b = entries.begin(); a != entries_.end(); ++a, ++b) {
        if (a->first != b->first || !a->second->IsEqual(b->second.get()))
            return false;
    }
    return true;
}

PDFObject* PDFObjectDictionary::Get(std::string_view key) const
{
    // The value stays owned by the dictionary. A reference is returned as it is, not followed to
    // its object.
    auto it = DictionaryEntries::Find(entries_, key);
    return it == entries_.end() ? nullptr : it->second.get();
}

void PDFObjectDictionary::Store(std::string_view key, PDFObject* value, bool deleteReplaced)
{
    std::unique_ptr<PDFObject>& slot = DictionaryEntries::Slot(entries_, key);
    // Releasing first leaves the slot empty, so the reset below deletes nothing. Otherwise the
    // reset deletes the old value, and the new one must therefore not be the object already stored
    // under this key.
    if (!deleteReplaced)
        (void)slot.release();
    slot.reset(value);
}

void PDFObjectDictionary::Set(std::string_view key, const PDFObject& value)
{
    // The clone is made before the old value is deleted, so the argument may be the value now
    // stored under the key, or a part of it.
    Store(key, value.Clone(), true);
}

void PDFObjectDictionary::Adopt(std::string_view key, PDFObject* value)
{
    // Ownership passed to the dictionary: what it does not keep, it deletes.
    if (!value)
        return;
    // In PDF a null value means the same as a missing entry, so it is not stored. A value already
    // held under the key stays as it was; Remove is the way to drop it.
    if (value->GetType() == EPOT_Null) {
        delete value;
        return;
    }
    Store(key, value, true);
}

void PDFObjectDictionary::Put(std::string_view key, std::unique_ptr<PDFObject> value)
{
    // Unlike Adopt, this stores a Null object too. An empty pointer leaves the entry unchanged.
    if (value)
        Store(key, value.release(), true);
}

PDFObject* PDFObjectDictionary::Remove(std::string_view key)
{
    auto it = DictionaryEntries::Find(entries_, key);
    if (it == entries_.end())
        return nullptr;
    // Ownership passes to the caller, who has to delete the value. It is released before the
    // erase, which would otherwise delete it.
    PDFObject* value = it->second.release();
    entries_.erase(it);
    return value;
}

// --- Indirect objects ------------------------------------------------------

bool PDFObjectIndirect::Save(OutputBuffer& out, bool)
{
    out.WriteString(IntegerToString(GetNumber()));
    out.WriteChar(' ');
    out.WriteString(IntegerToString(GetGeneration()));
    out.WriteString(" obj\r\n");
    // The line end after "obj" already separates the value, so it is told that no space is needed.
    // An object without a value is written as null, because something must stand between "obj" and
    // "endobj".
    if (value_)
        value_->Save(out, true);
    else
        PDFObjectNull().Save(out, true);
    out.WriteString("\r\nendobj\r\n");
    return true;
}

PDFObjectIndirect* PDFObjectIndirect::Clone() const
{
    // Set and Add clone their argument, so they throw for an indirect object, as does copying a
    // container that holds one directly.
    CORE_THROW(CCore_Exception, ECE_OperationNotPossible, "Indirect objects can not be cloned");
}

bool PDFObjectIndirect::IsEqual(const PDFObject* other) const
{
    if (other == this)
        return true;
    if (!CheckSameType(other, "Indirect", "Core::PDFObjectIndirect::IsEqual"))
        return false;
    const auto* indirect = static_cast<const PDFObjectIndirect*>(other);
    if (indirect->GetGeneration() != GetGeneration() || indirect->GetNumber() != GetNumber())
        return false;
    // With a value missing on either side the two pointers are compared, and they are equal only
    // when both are null.
    if (!value_ || !indirect->value_)
        return value_ == indirect->value_;
    return value_->IsEqual(indirect->value_.get());
}

bool IsSignatureDictionary(const PDFObjectDictionary& dictionary)
{
    // The presence of ByteRange is enough, whatever its value. Without it, Type must be a name
    // given directly in the dictionary.
    if (dictionary.Get("ByteRange"))
        return true;
    const auto* type = PDFObjectCast<PDFObjectName>(dictionary.Get("Type"));
    return type && (type->GetValue() == "Sig" || type->GetValue() == "DocTimeStamp");
}

} // namespace Core

namespace ContentStream {

void PDFObjectDictionary_PoolFriendly::Adopt(std::string_view key, Core::PDFObject* value)
{
    // The pool owns every value: nothing is deleted here.
    if (!value || value->GetType() == Core::EPOT_Null)
        return;
    // A replaced value is released, not deleted, as the pool still owns it. The entries are
    // unique_ptrs all the same, so they must be let go through ReleaseEntries before the
    // dictionary is destroyed.
    Store(key, value, false);
}

} // namespace ContentStream
