// Core::FontCMap: how the bytes of a shown string split into character codes
// and what each code stands for. One class serves the encoding of a Type 0
// font (codes to CIDs), the ToUnicode map of any font (codes to Unicode
// text) and the Unicode map of a CID ordering (CIDs to Unicode). A CMap is
// loaded once, from a name (the built-in identity CMaps or a predefined file
// under the resource root's "CMap" folder) or from an embedded stream, and
// is only read afterwards. It has no lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Core {

class IPDFFile;
class InputBuffer;
class PDFObject;
class PDFObjectArray;

struct CIDSystemInfo {
    std::string Registry;
    std::string Ordering;
    int32_t Supplement = 0;
};

// One decoded code: its bytes and its CID.
struct CodeAndCID {
    std::string code;
    int32_t cid = 0;
};

class FontCMap {
public:
    // Ranges are expanded into one table entry per code. The largest
    // predefined CMap maps about 124 000 codes and an identity ToUnicode
    // range 65 536, so a CMap that asks for more than this many mappings in
    // all is damaged or hostile; its text fails to parse instead of growing
    // the tables without end (a range <00000000> <FFFFFFFF> alone asks for
    // 2^32 codes).
    static constexpr uint64_t kMaxMappedCodes = uint64_t{1} << 19;
    // How deep UseCMap entries and "usecmap" statements may nest; a CMap
    // stream that names itself as its parent would otherwise recurse until
    // the stack runs out.
    static constexpr int kMaxUseCMapDepth = 8;

    FontCMap() = default;

    // Fills the CMap from a name or a stream (a reference is resolved).
    // asUsedCMap is true when the CMap is loaded as the parent of another:
    // the parent's name, system info and writing mode are then not taken
    // over (except the vertical mode of "Identity-V"). A predefined name
    // without a file raises CCore_Exception ECE_CMapMissing; other failures answer false.
    bool Load(PDFObject* object, IPDFFile* file, bool asUsedCMap);
    void Clear();

    std::vector<CodeAndCID> Decode(const std::string& bytes) const;
    // The CID of the first code of the bytes, as Decode would give it,
    // without making the list; false when Decode gives none.
    bool FirstCID(const std::string& bytes, int32_t& cid) const;
    // Empty when no code maps to the CID.
    std::string CodeForCID(int32_t cid) const;
    // Empty when the code has no Unicode mapping.
    std::u16string UnicodeForCode(const std::string& code) const;
    // The first code in code order whose text is exactly the one character.
    std::string CodeForUnicode(char16_t unicode) const;
    // For the Unicode map of an ordering, whose codes are CIDs: the first
    // UTF-16 unit of the CID's text, 0 when there is none.
    char16_t UnicodeForCID(int32_t cid) const;
    // A code the CMap knows; empty when it maps no code to a CID.
    std::string GetSampleCode() const;
    // The bytes as a big-endian number; more than 4 bytes raise
    // CFont_Exception ECE_WrongObjectValue "cid value too big".
    static uint32_t CodeToNumber(const std::string& code);

    // A ToUnicode map reads the entries of its CID blocks as Unicode values;
    // set before Load.
    void MarkAsToUnicode() { isToUnicode_ = true; }
    bool IsToUnicode() const { return isToUnicode_; }

    bool IsIdentity() const { return isIdentity_; }
    const std::string& GetName() const { return cmapName_; }
    const CIDSystemInfo& GetCIDSystemInfo() const { return systemInfo_; }
    int32_t GetWritingMode() const { return writingMode_; }
    bool IsVertical() const { return writingMode_ != 0; }

    using CodespaceRanges = std::set<std::pair<std::string, std::string>>;
    const CodespaceRanges& GetCodespaceRanges() const { return codespaceRanges_; }
    const std::map<std::string, int32_t>& GetCIDTable() const { return cidTable_; }
    const std::map<std::string, std::u16string>& GetUnicodeTable() const { return unicodeTable_; }

    // Building operations, called by the CMap parser. Each keeps the first
    // mapping made for a code. A range whose bounds differ in length, or are
    // empty, adds nothing. A range that would take the CMap past
    // kMaxMappedCodes raises CToken_Exception ECE_SyntaxError before it adds anything.
    void AddCodespaceRange(const std::string& low, const std::string& high);
    void AddCIDChar(const std::string& code, int32_t cid);
    void AddCIDRange(const std::string& low, const std::string& high, int32_t firstCid);
    void AddBFChar(const std::string& code, const std::u16string& text);
    void AddBFRange(const std::string& low, const std::string& high, const std::u16string& firstText);
    // The i-th code gets the i-th string of the array, the codes beyond its
    // end the last one. An element that is not a string maps its code to
    // nothing.
    void AddBFRangeArray(const std::string& low, const std::string& high, const PDFObjectArray& array);
    void ReadCIDSystemInfo(PDFObject* object, IPDFFile* file);
    void SetName(const std::string& name) { cmapName_ = name; }
    void SetWritingMode(int32_t mode) { writingMode_ = mode; }

    // Runs the CMap parser over the text with this CMap as the target;
    // false when the text is not accepted (the mappings added before the
    // error stay).
    bool Parse(InputBuffer& input, IPDFFile* file, bool asUsedCMap);

private:
    bool LoadNamed(const std::string& name, IPDFFile* file, bool asUsedCMap);
    // Counts the codes of a range against kMaxMappedCodes; false for a range
    // whose bounds cannot be enumerated.
    bool ReserveRange(const std::string& low, const std::string& high);
    void CountMappings(uint64_t count);

    bool isIdentity_ = false;
    bool isToUnicode_ = false;
    std::string cmapName_;
    CIDSystemInfo systemInfo_;
    int32_t writingMode_ = 0;
    // The bytes of the code that starts at p: as many as the codespace
    // ranges accept (0 when none accepts the first).
    std::size_t CodeLengthAt(const std::string& bytes, std::size_t p) const;

    CodespaceRanges codespaceRanges_;
    std::map<std::string, int32_t> cidTable_;
    std::map<std::string, std::u16string> unicodeTable_;
    uint64_t mappedCodes_ = 0;
    int loadDepth_ = 0;

    // The first code (in code order) of every one-character text, built on
    // the first CodeForUnicode after a change: text editing asks it for
    // every character typed, and a font's table holds thousands of codes.
    // A copy starts without it.
    struct CodeIndex {
        CodeIndex() = default;
        CodeIndex(const CodeIndex&) {}
        CodeIndex& operator=(const CodeIndex&)
        {
            Invalidate();
            return *this;
        }
        void Invalidate()
        {
            std::lock_guard<std::mutex> guard(lock);
            built = false;
            codes.clear();
        }
        std::mutex lock;
        bool built = false;
        std::unordered_map<char16_t, std::string> codes;
    };
    mutable CodeIndex codeIndex_;
};

} // namespace Core
