/*
 * Works out the label of every page once, when the object is built, and then answers lookups in
 * both directions from that table. Load gathers the number tree's arrays, turns their key and
 * value pairs into ranges of zero-based page indices, and LoadRange appends one label per page, so
 * position in labels_ is what ties a label to its page. If Load finds nothing usable, GetLabel
 * returns an empty string and FindPageByLabel reads its argument as a page number. A malformed
 * range dictionary raises an exception out of the constructor.
 */
#include "pages/PDFPageLabels.h"

#include "base/Limits.h"
#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "cos/PDFObject.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>
#include <utility>

namespace Core {

namespace {

struct RomanDigit {
    int64_t value;
    const char* text;
};
// The values must stay in descending order, with the subtractive pairs as entries of their own:
// RomanNumeral takes the largest that fits, and without the IV entry 4 would come out as IIII.
constexpr RomanDigit kRomanDigits[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"},
    {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};

// Letters: 1..26 are A..Z, 27..52 AA..ZZ, and so on.
std::string Letters(int64_t number, char first)
{
    if (number < 1)
        return {};
    // For 28 the repeat is 27 / 26 + 1 = 2 and the letter offset is 27 % 26 = 1, which gives BB.
    // The length grows with the number, so beyond the limit the label falls back to decimal
    // digits.
    const int64_t repeat = (number - 1) / 26 + 1;
    if (repeat > Limits::kMaxPageLabelNumeralLength)
        return Int64ToString(number);
    return std::string(static_cast<size_t>(repeat), static_cast<char>(first + (number - 1) % 26));
}

std::string Roman(int64_t number, bool lower)
{
    // The quotient is the number of leading Ms, the only part of a Roman numeral that grows
    // without bound. Checking it first keeps a huge /St from building a huge string.
    std::string text =
        number / 1000 > Limits::kMaxPageLabelNumeralLength ? Int64ToString(number) : RomanNumeral(number);
    if (lower)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The /Nums arrays of a number tree in tree order: the root's own, then
// those of its /Kids, depth first (large documents keep their ranges in
// leaves under intermediate nodes with /Limits). A node met twice and nodes
// nested too deep are left out, and so is a leaf whose /Nums has an odd
// number of elements; such a /Nums on the root makes the whole tree
// unusable. False when no /Nums array was found.
bool CollectNumbers(const PDFObjectDictionary& root, IPDFFile* file, std::vector<PDFObjectArray*>& leaves)
{
    if (root.Get("Nums")) {
        auto* nums = PDFObjectCast<PDFObjectArray>(ResolveObject(root.Get("Nums"), file));
        if (!nums || nums->GetCount() % 2 != 0)
            return false;
        leaves.push_back(nums);
    }
    struct Level {
        PDFObjectArray* kids;
        size_t next;
    };
    std::vector<Level> levels;
    if (auto* kids = PDFObjectCast<PDFObjectArray>(ResolveObject(root.Get("Kids"), file)))
        levels.push_back({kids, 0});
    std::set<const PDFObjectDictionary*> visited{&root};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.kids->GetCount()) {
            levels.pop_back();
            continue;
        }
        // The position moves on before anything is pushed, because pushing to levels may
        // reallocate it and leave the level reference dangling.
        const PDFObjectDictionary* node = GetDictionaryObject(level.kids->Get(level.next++), file);
        // The root is in the set from the start, so a /Kids entry that leads back to it is skipped
        // like any other repeated node and the walk ends.
        if (!node || !visited.insert(node).second)
            continue;
        auto* nums = PDFObjectCast<PDFObjectArray>(ResolveObject(node->Get("Nums"), file));
        if (nums && nums->GetCount() % 2 == 0)
            leaves.push_back(nums);
        auto* kids = PDFObjectCast<PDFObjectArray>(ResolveObject(node->Get("Kids"), file));
        if (kids && levels.size() < Limits::kMaxNumberTreeDepth)
            levels.push_back({kids, 0});
    }
    return !leaves.empty();
}

} // namespace

// 1994 becomes M, CM, XC, IV, that is MCMXCIV. Zero and negative numbers give an empty string.
std::string RomanNumeral(int64_t number)
{
    std::string text;
    for (const RomanDigit& digit : kRomanDigits) {
        while (number >= digit.value) {
            text += digit.text;
            number -= digit.value;
        }
    }
    return text;
}

PDFPageLabels::PDFPageLabels(IPDFFile* file, const PDFObjectDictionary& labels, int32_t pageCount) : file_(file)
{
    loaded_ = Load(labels, pageCount);
}

bool PDFPageLabels::Load(const PDFObjectDictionary& labels, int32_t pageCount)
{
    if (labels.GetCount() == 0 || pageCount < 0)
        return false;
    std::vector<PDFObjectArray*> leaves;
    if (!CollectNumbers(labels, file_, leaves))
        return false;
    // LoadRange stops at this many labels. Keys out of order can make ranges overlap: 0, 5, 2, 5
    // in a document of 8 pages would otherwise yield 5 + 3 + 3 = 11 labels.
    limit_ = static_cast<size_t>(pageCount);

    std::vector<std::pair<int32_t, const PDFObjectDictionary*>> ranges;
    for (PDFObjectArray* nums : leaves) {
        for (size_t i = 0; i + 1 < nums->GetCount(); i += 2) {
            const PDFObject* key = nums->Get(i);
            if (!key || !key->IsNumber())
                continue;
            const int64_t start = GetIntegerValue(key);
            // A start equal to the page count passes but yields an empty range. The check also
            // makes the narrowing cast below lossless.
            if (start < 0 || start > pageCount)
                continue;
            const PDFObjectDictionary* range = GetDictionaryObject(nums->Get(i + 1), file_);
            if (!range)
                continue;
            ranges.emplace_back(static_cast<int32_t>(start), range);
        }
    }
    // This end marker closes the last real range. It also keeps ranges.front() valid when no key
    // was usable, in which case all pages get their plain numbers.
    ranges.emplace_back(pageCount, nullptr);

    if (ranges.front().first != 0)
        LoadRange(nullptr, 0, ranges.front().first);
    for (size_t i = 0; i + 1 < ranges.size(); ++i)
        LoadRange(ranges[i].second, ranges[i].first, ranges[i + 1].first);
    return true;
}

void PDFPageLabels::LoadRange(const PDFObjectDictionary* range, int32_t start, int32_t end)
{
    // Of two ranges with the same start, the earlier one is empty and is dropped here, so the
    // later one supplies the labels.
    if (start >= end)
        return;
    if (!range) {
        for (int32_t page = start + 1; page <= end && labels_.size() < limit_; ++page)
            labels_.push_back(AnsiToWString(Int64ToString(page)));
        return;
    }

    if (range->Get("Type")) {
        auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(range->Get("Type"), file_));
        if (!name)
            CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "Page Labels: Object type isn't name");
        if (name->GetValue() != "PageLabel")
            CORE_THROW(CObjects_Exception, ECE_WrongObjectValue, "Page Labels: Object value is not PageLabel");
    }
    const PDFObject* style = range->Get("S") ? ResolveObject(range->Get("S"), file_) : nullptr;
    std::u16string prefix;
    if (range->Get("P")) {
        const PDFObjectString* text = AsString(ResolveObject(range->Get("P"), file_));
        if (!text)
            CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "Page Labels: Object type isn't Literal or Hex_String");
        prefix = text->GetTextString();
    }
    int64_t first = 1;
    if (range->Get("St"))
        first = GetIntegerValue(ResolveObject(range->Get("St"), file_));

    // With start 4, end 7, prefix "A-", decimal style and /St 8, the pages 5 to 7 are labelled
    // A-8, A-9 and A-10.
    for (int32_t k = 0; k < end - start && labels_.size() < limit_; ++k) {
        std::u16string label = prefix;
        if (style)
            label += MakeNumberingStyledString(style, first + k);
        // A range that gives neither style nor prefix shows the page's own
        // number, not a count from the range's start.
        if (label.empty())
            label = AnsiToWString(Int64ToString(static_cast<int64_t>(start) + 1 + k));
        labels_.push_back(std::move(label));
    }
}

std::u16string PDFPageLabels::MakeNumberingStyledString(const PDFObject* style, int64_t number)
{
    auto* name = PDFObjectCast<PDFObjectName>(style);
    if (!name)
        CORE_THROW(CObjects_Exception, ECE_WrongObjectType, "Page Labels: Object type isn't name");
    const std::string& kind = name->GetValue();
    std::string text;
    if (kind == "D")
        text = Int64ToString(number);
    else if (kind == "R" || kind == "r")
        text = Roman(number, kind == "r");
    else if (kind == "A")
        text = Letters(number, 'A');
    else if (kind == "a")
        text = Letters(number, 'a');
    // An unknown style name leaves the text empty, so the label is the prefix alone or, without a
    // prefix, the page's own number.
    return AnsiToWString(text);
}

std::u16string PDFPageLabels::GetLabel(int32_t pageNumber) const
{
    if (!loaded_)
        return {};
    if (pageNumber < 1 || static_cast<size_t>(pageNumber) > labels_.size())
        return AnsiToWString(Int64ToString(pageNumber));
    return labels_[static_cast<size_t>(pageNumber) - 1];
}

int32_t PDFPageLabels::FindPageByLabel(const std::u16string& label) const
{
    if (loaded_) {
        for (size_t i = 0; i < labels_.size(); ++i) {
            // Labels may repeat, for instance when two ranges both start at 1; the first page in
            // document order wins.
            if (labels_[i] == label)
                return static_cast<int32_t>(i + 1);
        }
        return -1;
    }
    // Without labels a page is named by its number.
    size_t i = 0;
    // The 0x80 test keeps the argument within what isspace accepts, as a UTF-16 unit may be larger
    // than an unsigned char.
    while (i < label.size() && label[i] < 0x80 && std::isspace(static_cast<unsigned char>(label[i])))
        ++i;
    bool negative = false;
    if (i < label.size() && (label[i] == u'+' || label[i] == u'-'))
        negative = label[i++] == u'-';
    int64_t value = 0;
    size_t digits = 0;
    // Reading stops at the first character that is not a digit and ignores the rest, so " +12abc"
    // gives 12.
    for (; i < label.size() && label[i] >= u'0' && label[i] <= u'9'; ++i, ++digits) {
        value = value * 10 + (label[i] - u'0');
        // One more than INT32_MAX is let through so that -2147483648 can still be read; the range
        // check after the sign is applied rejects the positive value. Stopping here also keeps a
        // long row of digits from overflowing the accumulator.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            return -1;
    }
    if (digits == 0)
        return -1;
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return -1;
    return static_cast<int32_t>(value);
}

} // namespace Core
