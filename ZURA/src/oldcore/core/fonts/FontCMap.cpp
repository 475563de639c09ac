#include "fonts/FontCMap.h"

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "base/File.h"
#include "platform/IgnoreError.h"
#include "base/ResourcePaths.h"
#include "cos/InputBuffer.h"
#include "cos/PDFObject.h"
#include "fonts/FontCMapParser.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace Core {

namespace {

// Steps a code of a range like a counter whose every byte position runs on
// its own from low[i] to high[i]. False when the carry leaves the first byte:
// the range is finished. A position whose high byte is below its low byte
// holds its low byte only.
bool StepCode(std::string& code, const std::string& low, const std::string& high)
{
    for (size_t i = code.size(); i-- > 0;) {
        const auto byte = static_cast<uint8_t>(static_cast<uint8_t>(code[i]) + 1);
        if (byte != 0 && byte <= static_cast<uint8_t>(high[i])) {
            code[i] = static_cast<char>(byte);
            return true;
        }
        code[i] = low[i];
    }
    return false;
}

// Adds 1 to the last UTF-16 unit, carrying into the unit before it when one
// wraps to 0. False when every unit wrapped.
bool StepText(std::u16string& text)
{
    for (size_t i = text.size(); i-- > 0;) {
        text[i] = static_cast<char16_t>(text[i] + 1);
        if (text[i] != 0)
            return true;
    }
    return false;
}

// The number of codes a range enumerates, saturated at the largest value.
uint64_t RangeSize(const std::string& low, const std::string& high)
{
    uint64_t size = 1;
    for (size_t i = 0; i < low.size(); ++i) {
        const auto lo = static_cast<uint8_t>(low[i]);
        const auto hi = static_cast<uint8_t>(high[i]);
        const uint64_t span = hi >= lo ? uint64_t{hi} - lo + 1 : 1;
        if (size > std::numeric_limits<uint64_t>::max() / 256)
            return std::numeric_limits<uint64_t>::max();
        size *= span;
    }
    return size;
}

// A predefined CMap is a file named exactly like the CMap in one folder: a
// name that holds a path separator or a NUL, or that names the folder
// itself or its parent, can be no such file.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Keeps the load depth of one CMap for the duration of a nested load.
class LoadDepthGuard {
public:
    explicit LoadDepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~LoadDepthGuard() { --depth_; }
    LoadDepthGuard(const LoadDepthGuard&) = delete;
    LoadDepthGuard& operator=(const LoadDepthGuard&) = delete;

private:
    int& depth_;
};

// Frees a stream's decoded data when the parse ends, however it ends.
class StreamDataRelease {
public:
    explicit StreamDataRelease(PDFObjectStream& stream) : stream_(stream) {}
    ~StreamDataRelease() { stream_.FreeData(); }
    StreamDataRelease(const StreamDataRelease&) = delete;
    StreamDataRelease& operator=(const StreamDataRelease&) = delete;

private:
    PDFObjectStream& stream_;
};

} // namespace

bool FontCMap::Load(PDFObject* object, IPDFFile* file, bool asUsedCMap)
{
    if (loadDepth_ >= kMaxUseCMapDepth)
        return false;
    LoadDepthGuard depth(loadDepth_);
    object = ResolveObject(object, file);
    if (const auto* name = PDFObjectCast<PDFObjectName>(object))
        return LoadNamed(name->GetValue(), file, asUsedCMap);

    auto* stream = PDFObjectCast<PDFObjectStream>(object);
    if (!stream || !file)
        return false;
    if (!asUsedCMap) {
        if (const auto* cmapName = PDFObjectCast<PDFObjectName>(ResolveObject(stream->GetEntry("CMapName"), file)))
            cmapName_ = cmapName->GetValue();
        if (PDFObject* info = stream->GetEntry("CIDSystemInfo"))
            ReadCIDSystemInfo(info, file);
        if (const auto* mode = PDFObjectCast<PDFObjectInt>(ResolveObject(stream->GetEntry("WMode"), file)))
            writingMode_ = static_cast<int32_t>(GetIntegerValue(mode));
    }
    if (PDFObject* parent = stream->GetEntry("UseCMap"))
        Load(parent, file, true);
    if (!file->Decode_Stream(*stream))
        return false;
    StreamDataRelease release(*stream);
    MemoryInputBuffer input(stream->GetData(), stream->GetDataLength(), MemoryInputBuffer::Borrowed{});
    return Parse(input, file, asUsedCMap);
}

bool FontCMap::LoadNamed(const std::string& name, IPDFFile* file, bool asUsedCMap)
{
    if (!asUsedCMap)
        cmapName_ = name;
    if (name == "Identity-H" || name == "Identity-V") {
        isIdentity_ = true;
        if (name == "Identity-V")
            writingMode_ = 1;
        return true;
    }

    const std::u16string path = GetResourcePath(ResourceRootPath) + u"/CMap/" + AnsiToWString(name);
    std::string osPath;
    std::error_code error;
    if (!IsPlainFileName(name) || !WStringToUtf8Strict(path, osPath)
        || !std::filesystem::is_regular_file(osPath, error))
        throw CCore_Exception(ECE_CMapMissing, "");
    Common::File cmapFile;
    if (!cmapFile.Open(path, true))
        return false;
    FileInputBuffer input(&cmapFile, 0, 4096);
    return Parse(input, file, asUsedCMap);
}

bool FontCMap::Parse(InputBuffer& input, IPDFFile* file, bool asUsedCMap)
{
    try {
        FontCMapParser parser(input, *this, file, asUsedCMap);
        parser.Run();
        return true;
    } catch (const CToken_Exception&) {
        platform::IgnoreError("the caller takes a CMap that cannot be parsed as missing");
        return false;
    }
}

void FontCMap::Clear()
{
    isIdentity_ = false;
    cmapName_.clear();
    systemInfo_ = CIDSystemInfo();
    writingMode_ = 0;
    codespaceRanges_.clear();
    cidTable_.clear();
    unicodeTable_.clear();
    codeIndex_.Invalidate();
    mappedCodes_ = 0;
}

void FontCMap::ReadCIDSystemInfo(PDFObject* object, IPDFFile* file)
{
    const PDFObjectDictionary* info = GetDictionaryObject(object, file);
    if (!info)
        return;
    if (const PDFObjectString* registry = AsString(ResolveObject(info->Get("Registry"), file)))
        systemInfo_.Registry = registry->GetBytes();
    if (const PDFObjectString* ordering = AsString(ResolveObject(info->Get("Ordering"), file)))
        systemInfo_.Ordering = ordering->GetBytes();
    const PDFObject* supplement = ResolveObject(info->Get("Supplement"), file);
    if (supplement && supplement->IsNumber())
        systemInfo_.Supplement = static_cast<int32_t>(GetIntegerValue(supplement));
}

std::size_t FontCMap::CodeLengthAt(const std::string& bytes, std::size_t p) const
{
    const size_t n = bytes.size();
    // The candidates are a run of ranges in set order, narrowed byte by
    // byte to those that still accept the code read so far.
    auto first = codespaceRanges_.begin();
    auto last = codespaceRanges_.end();
    size_t k = 0;
    for (; p + k < n; ++k) {
        const auto byte = static_cast<uint8_t>(bytes[p + k]);
        // A range whose high bound is shorter than its low one has no
        // upper byte at k and accepts nothing there.
        auto matches = [k, byte](const std::pair<std::string, std::string>& range) {
            return range.first.size() > k && range.second.size() > k && static_cast<uint8_t>(range.first[k]) <= byte
                && byte <= static_cast<uint8_t>(range.second[k]);
        };
        auto newFirst = first;
        while (newFirst != last && !matches(*newFirst))
            ++newFirst;
        if (newFirst == last)
            break;
        auto newLast = std::next(newFirst);
        while (newLast != last && matches(*newLast))
            ++newLast;
        first = newFirst;
        last = newLast;
    }
    return k;
}

std::vector<CodeAndCID> FontCMap::Decode(const std::string& bytes) const
{
    std::vector<CodeAndCID> result;
    const size_t n = bytes.size();
    if (isIdentity_) {
        for (size_t i = 0; 2 * i + 1 < n; ++i) {
            const auto high = static_cast<uint8_t>(bytes[2 * i]);
            const auto low = static_cast<uint8_t>(bytes[2 * i + 1]);
            result.push_back({bytes.substr(2 * i, 2), high * 256 + low});
        }
        return result;
    }

    size_t p = 0;
    while (p < n) {
        const size_t k = CodeLengthAt(bytes, p);
        if (k == 0) {
            result.push_back({bytes.substr(p, 1), 0});
            ++p;
            continue;
        }
        CodeAndCID entry{bytes.substr(p, k), 0};
        if (auto found = cidTable_.find(entry.code); found != cidTable_.end())
            entry.cid = found->second;
        result.push_back(std::move(entry));
        p += k;
    }
    return result;
}

bool FontCMap::FirstCID(const std::string& bytes, int32_t& cid) const
{
    if (isIdentity_) {
        if (bytes.size() < 2)
            return false;
        cid = static_cast<uint8_t>(bytes[0]) * 256 + static_cast<uint8_t>(bytes[1]);
        return true;
    }
    if (bytes.empty())
        return false;
    const size_t k = CodeLengthAt(bytes, 0);
    cid = 0;
    if (k == 0)
        return true;
    const auto found = k == bytes.size() ? cidTable_.find(bytes) : cidTable_.find(bytes.substr(0, k));
    if (found != cidTable_.end())
        cid = found->second;
    return true;
}

std::string FontCMap::CodeForCID(int32_t cid) const
{
    if (isIdentity_)
        return {static_cast<char>((cid >> 8) & 0xFF), static_cast<char>(cid & 0xFF)};
    for (const auto& [code, mapped] : cidTable_) {
        if (mapped == cid)
            return code;
    }
    return {};
}

std::u16string FontCMap::UnicodeForCode(const std::string& code) const
{
    if (isIdentity_) {
        // Every code is its own character: a two-byte code read big-endian,
        // a one-byte code (a simple font's) as it is.
        unsigned value = 0;
        for (size_t i = 0; i < std::min<size_t>(code.size(), 2); ++i)
            value = value * 256 + static_cast<uint8_t>(code[i]);
        return std::u16string(1, static_cast<char16_t>(value));
    }
    auto found = unicodeTable_.find(code);
    return found == unicodeTable_.end() ? std::u16string() : found->second;
}

std::string FontCMap::CodeForUnicode(char16_t unicode) const
{
    if (isIdentity_)
        return {static_cast<char>(unicode >> 8), static_cast<char>(unicode & 0xFF)};
    std::lock_guard<std::mutex> guard(codeIndex_.lock);
    if (!codeIndex_.built) {
        for (const auto& [code, text] : unicodeTable_) {
            if (text.size() == 1)
                codeIndex_.codes.emplace(text[0], code);
        }
        codeIndex_.built = true;
    }
    const auto found = codeIndex_.codes.find(unicode);
    return found == codeIndex_.codes.end() ? std::string() : found->second;
}

char16_t FontCMap::UnicodeForCID(int32_t cid) const
{
    // The codes whose number is the CID are its big-endian forms of one to
    // four bytes; in code order the longer forms (more leading zeros) come
    // first.
    const auto value = static_cast<uint32_t>(cid);
    for (size_t length = 4; length >= 1; --length) {
        if (length < 4 && (value >> (8 * length)) != 0)
            break;
        std::string code(length, '\0');
        for (size_t i = 0; i < length; ++i)
            code[length - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        if (auto found = unicodeTable_.find(code); found != unicodeTable_.end())
            return found->second.empty() ? 0 : found->second[0];
    }
    return 0;
}

std::string FontCMap::GetSampleCode() const
{
    if (isIdentity_)
        return std::string(2, '\0');
    return cidTable_.empty() ? std::string() : cidTable_.begin()->first;
}

uint32_t FontCMap::CodeToNumber(const std::string& code)
{
    if (code.size() > 4)
        throw CFont_Exception(ECE_WrongObjectValue, "cid value too big");
    uint32_t value = 0;
    for (char byte : code)
        value = value * 256 + static_cast<uint8_t>(byte);
    return value;
}

void FontCMap::CountMappings(uint64_t count)
{
    if (count > kMaxMappedCodes - mappedCodes_)
        CORE_THROW(CToken_Exception, ECE_SyntaxError, "CMap maps too many codes");
    mappedCodes_ += count;
}

bool FontCMap::ReserveRange(const std::string& low, const std::string& high)
{
    if (low.empty() || low.size() != high.size())
        return false;
    CountMappings(RangeSize(low, high));
    return true;
}

void FontCMap::AddCodespaceRange(const std::string& low, const std::string& high)
{
    codespaceRanges_.emplace(low, high);
}

void FontCMap::AddCIDChar(const std::string& code, int32_t cid)
{
    CountMappings(1);
    cidTable_.emplace(code, cid);
}

void FontCMap::AddCIDRange(const std::string& low, const std::string& high, int32_t firstCid)
{
    if (!ReserveRange(low, high))
        return;
    // CIDs count on modulo 2^32, so that a first CID near the top of the
    // int range cannot overflow.
    auto cid = static_cast<uint32_t>(firstCid);
    std::string code = low;
    do {
        cidTable_.emplace(code, static_cast<int32_t>(cid++));
    } while (StepCode(code, low, high));
}

void FontCMap::AddBFChar(const std::string& code, const std::u16string& text)
{
    CountMappings(1);
    unicodeTable_.emplace(code, text);
    codeIndex_.Invalidate();
}

void FontCMap::AddBFRange(const std::string& low, const std::string& high, const std::u16string& firstText)
{
    if (!ReserveRange(low, high))
        return;
    codeIndex_.Invalidate();
    std::u16string text = firstText;
    std::string code = low;
    do {
        unicodeTable_.emplace(code, text);
        if (!StepText(text))
            return;
    } while (StepCode(code, low, high));
}

void FontCMap::AddBFRangeArray(const std::string& low, const std::string& high, const PDFObjectArray& array)
{
    if (array.GetCount() == 0 || !ReserveRange(low, high))
        return;
    codeIndex_.Invalidate();
    std::string code = low;
    size_t index = 0;
    do {
        const PDFObjectString* text = AsString(array.Get(std::min(index, array.GetCount() - 1)));
        if (text)
            unicodeTable_.emplace(code, CMapBytesToUtf16(text->GetBytes()));
        ++index;
    } while (StepCode(code, low, high));
}

} // namespace Core
