/*
 * Builds PDF objects from the tokens of an input buffer by recursive descent: a token is turned
 * into an object, and an array or dictionary token starts a loop that calls back into the same
 * conversion for its members. A dictionary followed by the stream keyword becomes a stream, whose
 * declared length is tested against the data and recovered by a scan when it does not fit. Strict
 * loops throw at the first damage, while lenient ones drop the damaged part and go on. The nesting
 * depth links these methods: it bounds the recursion and picks the scratch level where a container
 * gathers its members. The optional file decrypts strings, loads a referenced stream length and
 * receives diagnostics.
 */
#include "cos/PDFObjectParser.h"

#include "platform/IgnoreError.h"
#include "base/Limits.h"
#include "base/Core_Exception.h"
#include "base/PDFDiagnostics.h"
#include "cos/InputBuffer.h"
#include "cos/Token.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <string>

namespace Core {

namespace {

constexpr char kEndstream[] = "endstream";

// Being noreturn, it can end a branch that has no value to return, as in the default case of
// ObjectFromToken.
[[noreturn]] void Fail(CoreErrorCode code, const char* function, const char* message)
{
    CORE_THROW(CToken_Exception, code, message);
}

// The value of a token object, for the callers that built one.
TokenValue ValueOf(CToken& token)
{
    // Kinds without a case below, such as brackets, carry nothing but their kind.
    TokenValue value;
    value.kind = token.GetKind();
    switch (value.kind) {
    case ETK_Bool: value.integer = static_cast<const CToken_Bool&>(token).GetValue() ? 1 : 0; break;
    case ETK_Int: value.integer = static_cast<const CToken_Int&>(token).GetValue(); break;
    case ETK_Real: value.real = static_cast<const CToken_Real&>(token).GetValue(); break;
    case ETK_Name: value.bytes = static_cast<const CToken_Name&>(token).GetValue(); break;
    case ETK_Keyword: value.integer = static_cast<const CToken_Keyword&>(token).GetValue(); break;
    case ETK_Literal_String: value.bytes = static_cast<CToken_Literal_String&>(token).TakeValue(); break;
    case ETK_Hex_String: value.bytes = static_cast<CToken_Hex_String&>(token).TakeValue(); break;
    default: break;
    }
    return value;
}

// Keeps the value modulo 2^32 and never fails on an object number out of range: 4294967297 becomes
// 1, and -1 becomes 4294967295.
uint32_t Low32(int64_t value)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

// Keeps the value modulo 65536, so a generation of 65537 becomes 1.
uint16_t Low16(int64_t value)
{
    return static_cast<uint16_t>(static_cast<uint64_t>(value));
}

} // namespace

// Counts one level of array or dictionary nesting while it is read.
class PDFObjectParser::NestingGuard {
public:
    // The limit is tested before the count goes up. A constructor that throws gets no destructor
    // call, so counting first would leave the depth one too high for the rest of the parser's
    // life.
    NestingGuard(int& depth, const char* function) : depth_(depth)
    {
        if (depth_ >= Limits::kMaxObjectNesting)
            Fail(ECE_UnexpectedToken, function, "Objects nested too deep");
        ++depth_;
    }
    // Runs on exceptions too, so a parser whose object failed is back at its earlier depth and can
    // read another one.
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    // Refers to the parser's own counter, so that guards in nested calls add up.
    int& depth_;
};

std::unique_ptr<PDFObject> PDFObjectParser::Get_Obj_From_Token(
    std::unique_ptr<CToken> token, uint32_t number, uint16_t generation, std::string_view key)
{
    if (!token)
        return nullptr;
    TokenValue value = ValueOf(*token);
    return ObjectFromToken(value, number, generation, key);
}

// Scalars are made from the token alone; an array or dictionary token makes it read on from the
// buffer up to the closing token. The bytes of names and strings are moved out, so the caller must
// not use them afterwards. Number and generation are those of the enclosing indirect object,
// handed down through all nesting because string decryption needs them.
std::unique_ptr<PDFObject> PDFObjectParser::ObjectFromToken(TokenValue& token, uint32_t number, uint16_t generation,
    std::string_view key)
{
    switch (token.kind) {
    case ETK_Bool: return std::make_unique<PDFObjectBool>(token.integer != 0);
    case ETK_Int: return std::make_unique<PDFObjectInt>(token.integer);
    case ETK_Real: return std::make_unique<PDFObjectReal>(token.real);
    case ETK_Name: return std::make_unique<PDFObjectName>(std::move(token.bytes));
    case ETK_Null: return std::make_unique<PDFObjectNull>();
    case ETK_Keyword: return std::make_unique<PDFObjectKeyword>(static_cast<int32_t>(token.integer));
    case ETK_Literal_String:
    case ETK_Hex_String: {
        std::unique_ptr<PDFObjectString> string =
            MakeStringObject(std::move(token.bytes), token.kind == ETK_Hex_String ? EPOT_Hex_String : EPOT_Literal);
        // A /Contents waits for the end of its dictionary, which tells
        // whether it is a signature's (never encrypted).
        if (file_ && key != "Contents")
            file_->DecryptString(*string, number, generation);
        return string;
    }
    // The key is not handed down, so an array under /Contents does not hold back the strings
    // inside it.
    case ETK_Array_Begin: return Load_Array(number, generation);
    case ETK_Dictionary_Begin: {
        std::unique_ptr<PDFObjectDictionary> dictionary = Load_Dictionary(number, generation);
        // The keyword is only peeked at here; Load_Stream_Description consumes it. A dictionary
        // without it is returned as it is, with the cursor just after it.
        if (CToken::Peek_Token_Kind(buffer_, ETK_Keyword, EKW_stream)) {
            // Remembered for the diagnostic of RecoverStreamLength, which is not given the number.
            object_ = number;
            return Load_Stream_Description(*dictionary);
        }
        return dictionary;
    }
    default: Fail(ECE_NoObjectFromToken, "Core::PDFFile::Get_Obj_From_Token", "Cannot make object from token");
    }
}

// Expects the opening token to have been read already and consumes everything through the closing
// one. In strict mode a key that is no name, or data that ends early, throws, and the entries read
// so far are given up.
std::unique_ptr<PDFObjectDictionary> PDFObjectParser::Load_Dictionary(uint32_t number, uint16_t generation)
{
    if (lenient_)
        return LoadDictionaryLeniently(number, generation);
    constexpr const char* kFunction = "Core::PDFFile::Load_Dictionary";
    NestingGuard guard(depth_, kFunction);
    // Stays valid while nested dictionaries are read: they work on deeper levels, and adding a
    // level to a deque does not move the ones already there.
    PDFDictionaryEntries& entries = EntriesAtDepth();
    TokenValue keyToken;
    TokenValue valueToken;
    for (;;) {
        buffer_.Peek();
        if (buffer_.AtEnd())
            Fail(ECE_EndOfData, kFunction, "Unexpected end of token dictionary");
        if (!CToken::Read_Token(buffer_, keyToken))
            Fail(ECE_EndOfData, kFunction, "Dictionary end not found");
        if (keyToken.kind == ETK_Dictionary_End) {
            auto dictionary = std::make_unique<PDFObjectDictionary>();
            // The entries are moved into a new container instead of handing over the scratch one,
            // which keeps its capacity for the next dictionary at this depth.
            dictionary->AdoptReadEntries(PDFDictionaryEntries(std::make_move_iterator(entries.begin()),
                std::make_move_iterator(entries.end())));
            entries.clear();
            // Has to wait until the entries are adopted, since the signature test looks at the
            // whole dictionary.
            DecryptContents(*dictionary, number, generation);
            return dictionary;
        }
        if (keyToken.kind != ETK_Name)
            Fail(ECE_EndOfData, kFunction, "Dictionary Name no found");
        // Refers into this call's own keyToken, so reading a nested dictionary as the value cannot
        // change it.
        const std::string& key = keyToken.bytes;

        if (!CToken::Read_Token(buffer_, valueToken))
            Fail(ECE_EndOfData, kFunction, "Cannot load token");
        // For "/Parent 12 0 R" the value token holds 12, this one receives 0, and the R is read
        // below. For "/Count 12 /Kids" no integer follows, the cursor goes back behind 12, and 12
        // becomes a plain number.
        TokenValue generationToken;
        if (valueToken.kind == ETK_Int && ReadIntegerIfNext(generationToken)) {
            // Two integers in a dictionary value can only be a reference.
            TokenValue r;
            CToken::Read_Token(buffer_, r, ETK_R);
            entries.emplace_back(key,
                std::make_unique<PDFObjectReference>(Low32(valueToken.integer), Low16(generationToken.integer)));
            continue;
        }
        // The last occurrence of a key wins.
        std::unique_ptr<PDFObject> value = ObjectFromToken(valueToken, number, generation, key);
        entries.emplace_back(key, std::move(value));
    }
}

// Does nothing without a file, when /Contents is missing or no string, or when the dictionary is a
// signature's.
void PDFObjectParser::DecryptContents(PDFObjectDictionary& dictionary, uint32_t number, uint16_t generation)
{
    // A string standing directly under /Contents was parsed without
    // decryption (see Get_Obj_From_Token).
    PDFObjectString* contents = AsString(dictionary.Get("Contents"));
    if (file_ && contents && !IsSignatureDictionary(dictionary))
        file_->DecryptString(*contents, number, generation);
}

// Expects the opening bracket to have been read already and consumes everything through the
// closing one, or throws in strict mode when the data ends first.
std::unique_ptr<PDFObjectArray> PDFObjectParser::Load_Array(uint32_t number, uint16_t generation)
{
    if (lenient_)
        return LoadArrayLeniently(number, generation);
    constexpr const char* kFunction = "Core::PDFFile::Load_Array";
    NestingGuard guard(depth_, kFunction);
    std::vector<std::unique_ptr<PDFObject>>& elements = ElementsAtDepth();
    auto finish = [&] {
        auto array = std::make_unique<PDFObjectArray>();
        array->AdoptAll(elements);
        return array;
    };
    TokenValue token;
    for (;;) {
        // Tested before the next token is read, so an array with exactly the permitted number of
        // elements also comes here. Its tail is then just the closing bracket, nothing counts as
        // skipped, and no diagnostic is made.
        if (elements.size() >= arrayElementLimit_) {
            DropArrayTail(number);
            return finish();
        }
        buffer_.Peek();
        if (buffer_.AtEnd())
            Fail(ECE_EndOfData, kFunction, "Unfinished array token");
        if (!CToken::Read_Token(buffer_, token))
            Fail(ECE_EndOfData, kFunction, "Load Token");
        if (token.kind == ETK_Array_End)
            return finish();
        // Unlike in a dictionary, two integers in a row may be plain numbers here, so an integer
        // needs the longer look ahead of IntegerOrReference.
        std::unique_ptr<PDFObject> element =
            token.kind == ETK_Int ? IntegerOrReference(token.integer) : ObjectFromToken(token, number, generation);
        if (element)
            elements.push_back(std::move(element));
    }
}

// Working storage of one parser, with one container per nesting level. Reusing the containers
// saves growing a new one for each array and dictionary.
struct PDFObjectParser::Scratch {
    // A deque, because a caller holds a reference to its level while deeper levels are added at
    // the end; a vector would move its elements when it grows and leave that reference dangling.
    std::deque<PDFDictionaryEntries> entries;
    std::deque<std::vector<std::unique_ptr<PDFObject>>> elements;

    // Empties every level. What a scratch keeps for the thread's life stays
    // small whatever the objects were: the levels past the first few go,
    // and a level grown beyond what ordinary objects need (a huge array)
    // gives its memory back.
    void Clear()
    {
        constexpr size_t kKeptLevels = 16;
        constexpr size_t kKeptCapacity = 256;
        if (entries.size() > kKeptLevels)
            entries.resize(kKeptLevels);
        if (elements.size() > kKeptLevels)
            elements.resize(kKeptLevels);
        for (auto& level : entries) {
            level.clear();
            // Clearing a vector keeps its capacity; swapping it with a temporary one is what
            // releases the memory.
            if (level.capacity() > kKeptCapacity)
                PDFDictionaryEntries().swap(level);
        }
        for (auto& level : elements) {
            level.clear();
            if (level.capacity() > kKeptCapacity)
                std::vector<std::unique_ptr<PDFObject>>().swap(level);
        }
    }
};

namespace {

// The scratch of the parsers that ended on this thread, for the next ones.
// A parser may start while another is open (a /Length reference read in
// the middle of a dictionary), so each takes a scratch of its own.
class ParserScratchShelf {
public:
    // Scratches beyond this number are not shelved and go away with their parser.
    static constexpr size_t kMaxShelved = 8;
    // Room for every scratch it keeps: shelving (in a parser's destructor)
    // never allocates.
    ParserScratchShelf() { shelved.reserve(kMaxShelved); }
    std::vector<std::unique_ptr<PDFObjectParser::Scratch>> shelved;
};

ParserScratchShelf& ThreadScratchShelf()
{
    // One shelf per thread, so taking and returning a scratch needs no lock.
    thread_local ParserScratchShelf shelf;
    return shelf;
}

} // namespace

// Takes the scratch shelved last, or makes a new one when the shelf is empty. It leaves the shelf
// while in use, so two open parsers cannot share levels.
PDFObjectParser::PDFObjectParser(InputBuffer& buffer, IPDFFile* file) : buffer_(buffer), file_(file)
{
    auto& shelved = ThreadScratchShelf().shelved;
    if (shelved.empty()) {
        scratch_ = std::make_unique<Scratch>();
    } else {
        scratch_ = std::move(shelved.back());
        shelved.pop_back();
    }
}

PDFObjectParser::~PDFObjectParser()
{
    // Done before shelving, so that objects left behind by a failed read are freed now and not
    // held until another parser starts.
    scratch_->Clear();
    auto& shelved = ThreadScratchShelf().shelved;
    if (shelved.size() < ParserScratchShelf::kMaxShelved)
        shelved.push_back(std::move(scratch_));
}

// Depth 1, the outermost container, uses level 0. The depth must be at least 1: at 0 the
// subtraction gives -1, which turns into a huge index.
PDFDictionaryEntries& PDFObjectParser::EntriesAtDepth()
{
    // Called right after the nesting guard counted this level.
    const auto level = static_cast<size_t>(depth_ - 1);
    auto& entries = scratch_->entries;
    while (entries.size() <= level)
        entries.emplace_back();
    // Left over when an error ended an earlier object at this depth.
    entries[level].clear();
    return entries[level];
}

// Arrays have levels apart from those of dictionaries but share the depth count: an array directly
// inside an outermost dictionary uses level 1 here, and level 0 stays empty.
std::vector<std::unique_ptr<PDFObject>>& PDFObjectParser::ElementsAtDepth()
{
    const auto level = static_cast<size_t>(depth_ - 1);
    auto& elements = scratch_->elements;
    while (elements.size() <= level)
        elements.emplace_back();
    elements[level].clear();
    return elements[level];
}

// Called with the cursor behind the last element kept. The start is noted before skipping, because
// the diagnostic gives both that place and the number of bytes passed over. An object number of 0
// is reported as -1.
void PDFObjectParser::DropArrayTail(uint32_t number)
{
    const int64_t start = buffer_.GetPosition();
    if (SkipArrayTail() && file_) {
        file_->ReportDiagnostic(EDK_Damaged, number > 0 ? static_cast<int64_t>(number) : -1, start,
            "array of more than " + std::to_string(arrayElementLimit_) + " elements; the "
                + std::to_string(buffer_.GetPosition() - start) + " bytes of elements after them are left out");
    }
}

namespace {

bool IsRegular(uint8_t c)
{
    return !CToken::Is_White(c) && !CToken::Is_Delimiter(c);
}

} // namespace

// Moves past the rest of an array byte by byte without building objects, so a huge tail costs no
// memory. The result tells whether anything was left out. The cursor ends behind the array's own
// bracket or, leniently, at the end of the data or before the keyword or ">>" that closes the
// array in its place.
bool PDFObjectParser::SkipArrayTail()
{
    // Peek answers 0xFF at the end of the data; only then is the end asked
    // for, which keeps the scan of a long tail fast.
    const auto atEnd = [this](uint8_t c) { return c == 0xFF && buffer_.AtEnd(); };
    // Strict reading throws here, as Load_Array does when the data ends; lenient reading takes the
    // end of the data as the end of the array.
    const auto endOfData = [this](bool skipped) {
        if (!lenient_)
            Fail(ECE_EndOfData, "Core::PDFFile::Load_Array", "Unfinished array token");
        return skipped;
    };
    const auto skipRegular = [&]() {
        for (uint8_t c = buffer_.Peek(); IsRegular(c) && !atEnd(c); c = buffer_.Peek())
            buffer_.GetChar();
    };
    bool skipped = false;
    int depth = 0; // arrays and dictionaries open inside the tail
    for (;;) {
        const uint8_t c = buffer_.Peek();
        if (atEnd(c))
            return endOfData(skipped);
        if (CToken::Is_White(c)) {
            buffer_.GetChar();
            continue;
        }
        // Brackets of inner arrays are met at a depth above 0 and fall through to the switch
        // below.
        if (c == ']' && depth == 0) {
            buffer_.GetChar();
            return skipped;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (IsRegular(c) && !(lenient_ && letter)) {
            skipRegular(); // a number, or a keyword read strictly
            skipped = true;
            continue;
        }
        // Taken before the token, so that a keyword or ">>" closing the array leniently can be put
        // back for the enclosing reader.
        InputMark mark(buffer_);
        if (IsRegular(c)) {
            // Leniently, a keyword other than true, false, null and R closes
            // every open array and dictionary.
            std::string word;
            // Eight bytes are enough to tell the accepted words apart, the longest having five:
            // "falsehood" is kept as "falsehoo" and does not match "false". What remains of the
            // word is skipped afterwards.
            for (uint8_t b = buffer_.Peek(); IsRegular(b) && !atEnd(b) && word.size() < 8; b = buffer_.Peek())
                word += char(buffer_.GetChar());
            skipRegular();
            if (word != "true" && word != "false" && word != "null" && word != "R") {
                mark.Restore();
                return skipped;
            }
            skipped = true;
            continue;
        }
        buffer_.GetChar();
        if (c == '>' && buffer_.Peek() == '>') {
            // Leniently, ">>" at the array's own level closes it.
            if (lenient_ && depth == 0) {
                mark.Restore();
                return skipped;
            }
            buffer_.GetChar();
            // Held at 0, so that in strict mode a stray ">>" at the array's own level cannot make
            // the count negative and hide the closing bracket.
            depth = std::max(depth - 1, 0);
            continue;
        }
        skipped = true;
        switch (c) {
        // Skipped as a whole, so a name such as /endobj is not taken for a keyword.
        case '/': skipRegular(); break;
        case '[': ++depth; break;
        // Cannot go below 0, since a bracket at depth 0 has already returned above.
        case ']': --depth; break;
        // A comment is passed up to its line end, so brackets inside it do not count.
        case '%':
            for (uint8_t b = buffer_.Peek(); b != '\r' && b != '\n' && !atEnd(b); b = buffer_.Peek())
                buffer_.GetChar();
            break;
        case '(':
            // Follows balanced and escaped parentheses. In "(a\)b(c))" the escaped one is skipped,
            // the inner pair takes the count from 1 to 2 and back, and the last one brings it to
            // 0.
            for (int open = 1; open > 0;) {
                if (atEnd(buffer_.Peek()))
                    return endOfData(skipped);
                const uint8_t b = buffer_.GetChar();
                if (b == '\\')
                    buffer_.GetChar();
                else if (b == '(')
                    ++open;
                else if (b == ')')
                    --open;
            }
            break;
        case '<':
            if (buffer_.Peek() == '<') {
                buffer_.GetChar();
                ++depth;
                break;
            }
            // Consumes the string's own ">", so that in "<AB>>>" the two left over are seen as the
            // end of a dictionary.
            for (uint8_t b = buffer_.Peek(); b != '>'; b = buffer_.Peek()) {
                if (atEnd(b))
                    return endOfData(skipped);
                buffer_.GetChar();
            }
            buffer_.GetChar();
            break;
        default: break; // "{", "}" and stray ")" or ">"
        }
    }
}

// On true the cursor is behind the integer. On false it is back where it was, but the token may
// have been overwritten, so its content must not be used.
bool PDFObjectParser::ReadIntegerIfNext(TokenValue& token)
{
    // At the end of the data nothing is marked: a memory buffer at its end
    // reports position 0, and restoring a mark taken there would rewind it.
    if (buffer_.GetLength() == 0)
        return false;
    InputMark mark(buffer_);
    try {
        if (CToken::Read_Token(buffer_, token) && token.kind == ETK_Int) {
            mark.Drop();
            return true;
        }
    } catch (const CCore_Exception&) {
        platform::IgnoreError("not an integer: whoever comes next reads it again");
    }
    mark.Restore();
    return false;
}

// Reads up to two tokens ahead. In "[1 2 3 0 R]" the 1 is followed by 2 and 3, so the cursor
// returns to just behind the 1 and it becomes a number; the 2 fares the same; the 3 is followed by
// 0 and R and becomes a reference to object 3.
std::unique_ptr<PDFObject> PDFObjectParser::IntegerOrReference(int64_t value)
{
    // "n g R" is a reference; otherwise the integers are numbers.
    TokenValue next;
    if (buffer_.GetLength() != 0) {
        // Lies before the generation, so a failed attempt puts back both tokens, also when the
        // second one was already accepted as an integer.
        InputMark mark(buffer_);
        if (ReadIntegerIfNext(next) && buffer_.GetLength() != 0) {
            const int64_t generation = next.integer;
            bool reference = false;
            try {
                reference = CToken::Read_Token(buffer_, next) && next.kind == ETK_R;
            } catch (const CCore_Exception&) {
                platform::IgnoreError("no reference: the integers are read again as numbers");
            }
            if (reference)
                return std::make_unique<PDFObjectReference>(Low32(value), Low16(generation));
        }
        mark.Restore();
    }
    return std::make_unique<PDFObjectInt>(value);
}

// True means a token to use. False with closed unset means a damaged token was passed over and the
// caller should ask again. False with closed set means the container ends here, at the end of the
// data or at a token left unread for the enclosing reader.
bool PDFObjectParser::NextTokenLeniently(TokenValue& token, bool dictionaryEndCloses, bool& closed)
{
    closed = false;
    for (;;) {
        const uint8_t c = buffer_.Peek();
        if (buffer_.AtEnd()) {
            closed = true;
            return false;
        }
        if (!CToken::Is_White(c))
            break;
        buffer_.GetChar();
    }
    // White space is already gone, so this byte and the position belong to the token itself; both
    // are needed if reading it fails.
    const uint8_t first = buffer_.Peek();
    const int64_t start = buffer_.GetPosition();
    InputMark mark(buffer_);
    bool read = false;
    try {
        read = CToken::Read_Token(buffer_, token);
    } catch (const CCore_Exception&) {
        platform::IgnoreError("a damaged token is skipped, or a hexadecimal string keeps its digits");
        if (first == '<') {
            // A hexadecimal string with bytes that are no digits: the
            // digits up to ">" are its value.
            mark.Restore();
            buffer_.GetChar();
            // In "<4G8>" the G is dropped and "48" remains. Without a closing ">" the digits up to
            // the end of the data are kept.
            std::string digits;
            for (;;) {
                const uint8_t b = buffer_.Peek();
                if (buffer_.AtEnd())
                    break;
                buffer_.GetChar();
                if (b == '>')
                    break;
                if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f'))
                    digits.push_back(static_cast<char>(b));
            }
            token.kind = ETK_Hex_String;
            token.bytes = CToken::Load_Hex_String(digits);
            return true;
        }
        // Skip what the token covered, at least one byte.
        mark.Drop();
        // Without this step a token that fails before consuming a byte would be met again on each
        // call, and the caller's loop would not end.
        if (buffer_.GetPosition() == start)
            buffer_.GetChar();
        return false;
    }
    const int kind = read ? token.kind : ETK_EOF;
    // The token is put back before closing. A dictionary that lacks its ">>" and runs into the
    // stream keyword can thus still become a stream, and a ">>" met inside an unclosed array ends
    // the dictionary around it.
    if (kind == ETK_Keyword || kind == ETK_EOF || (dictionaryEndCloses && kind == ETK_Dictionary_End)) {
        mark.Restore();
        closed = true;
        return false;
    }
    return true;
}

// Keeps the entries that can be read. Running into a keyword or the end of the data finishes the
// dictionary with what it has, but nesting beyond the limit still throws.
std::unique_ptr<PDFObjectDictionary> PDFObjectParser::LoadDictionaryLeniently(uint32_t number, uint16_t generation)
{
    NestingGuard guard(depth_, "Core::PDFFile::Load_Dictionary");
    PDFDictionaryEntries& entries = EntriesAtDepth();
    auto finish = [&] {
        auto dictionary = std::make_unique<PDFObjectDictionary>();
        dictionary->AdoptReadEntries(PDFDictionaryEntries(std::make_move_iterator(entries.begin()),
            std::make_move_iterator(entries.end())));
        entries.clear();
        return dictionary;
    };
    TokenValue keyToken;
    TokenValue valueToken;
    bool closed = false;
    // After a damaged token the continue statements come back here with closed unset; once the
    // container has ended, closed stops the loop.
    while (!closed) {
        if (!NextTokenLeniently(keyToken, false, closed))
            continue;
        if (keyToken.kind == ETK_Dictionary_End)
            break;
        // A key that is no name goes, one token at a time.
        if (keyToken.kind != ETK_Name)
            continue;
        const std::string& key = keyToken.bytes;
        // A value that cannot be read takes its key with it.
        if (!NextTokenLeniently(valueToken, false, closed))
            continue;
        switch (valueToken.kind) {
        // The key had no value: it is dropped, and the token ends the dictionary instead of being
        // taken for a value.
        case ETK_Dictionary_End: return finish();
        // Neither token can be a value, so it goes together with its key: "/A ] /B 1" leaves just
        // /B.
        case ETK_Array_End:
        case ETK_R: continue;
        case ETK_Int: entries.emplace_back(key, IntegerOrReference(valueToken.integer)); continue;
        default: {
            std::unique_ptr<PDFObject> value = ObjectFromToken(valueToken, number, generation, key);
            entries.emplace_back(key, std::move(value));
        }
        }
    }
    return finish();
}

// The lenient counterpart of the strict loop, with the same element limit. A stray R is dropped,
// and an unclosed array keeps the elements read before its end.
std::unique_ptr<PDFObjectArray> PDFObjectParser::LoadArrayLeniently(uint32_t number, uint16_t generation)
{
    NestingGuard guard(depth_, "Core::PDFFile::Load_Array");
    std::vector<std::unique_ptr<PDFObject>>& elements = ElementsAtDepth();
    auto finish = [&] {
        auto array = std::make_unique<PDFObjectArray>();
        array->AdoptAll(elements);
        return array;
    };
    TokenValue token;
    bool closed = false;
    while (!closed) {
        if (elements.size() >= arrayElementLimit_) {
            DropArrayTail(number);
            return finish();
        }
        // True is passed so that ">>" closes the array; dictionaries pass false because they
        // handle that token themselves.
        if (!NextTokenLeniently(token, true, closed))
            continue;
        switch (token.kind) {
        case ETK_Array_End: return finish();
        case ETK_R: continue;
        case ETK_Int: elements.push_back(IntegerOrReference(token.integer)); continue;
        default: {
            std::unique_ptr<PDFObject> element = ObjectFromToken(token, number, generation);
            if (element)
                elements.push_back(std::move(element));
        }
        }
    }
    return finish();
}

// Reads the keyword, notes where the data begins and leaves the cursor behind the data. The data
// itself is not loaded here.
std::unique_ptr<PDFObjectStream> PDFObjectParser::Load_Stream_Description(const PDFObjectDictionary& dictionary)
{
    if (!CToken::Check_Keyword(buffer_, EKW_stream))
        Fail(ECE_ObjKeywordExpected, "Core::PDFFile::Load_Stream_Description", "Wrong token instead of obj");
    auto stream = std::make_unique<PDFObjectStream>(dictionary);
    // The length may be a reference to another object, which has to be loaded before the end of
    // the data can be found. Without a file it stays unresolved, and the check for "endstream"
    // below is not made.
    if (!stream->IsLengthResolved() && file_) {
        stream->SetResolvedLengthFrom(file_->LoadObjByRef(*stream->GetLengthReference()));
    }
    buffer_.SkipLineEnd();
    stream->SetDataOffset(buffer_.GetPosition());
    // Skipping moves the cursor only: the next read loads the block at the
    // new position (or finds the end of the data), so a /Length beyond the
    // data costs nothing.
    const int32_t length = stream->GetDeclaredLength();
    // Marks the first byte of the data, where RecoverStreamLength has to start if the declared
    // length proves wrong.
    InputMark mark(buffer_);
    if (length > 0)
        buffer_.SetOffset(buffer_.GetOffset() + length);
    if (stream->IsLengthResolved() && !EndstreamFollows()) {
        mark.Restore();
        RecoverStreamLength(*stream);
    }
    mark.Drop();
    buffer_.SkipLineEnd();
    return stream;
}

// Looks ahead and puts the cursor back whatever the answer. At most 64 white bytes are passed, so
// a long run of blanks is not scanned to its end.
bool PDFObjectParser::EndstreamFollows()
{
    InputMark mark(buffer_);
    // Writers put any line end, or none, between the data and the keyword.
    for (int white = 0; white < 64 && CToken::Is_White(buffer_.Peek()) && !buffer_.AtEnd(); ++white)
        buffer_.GetChar();
    bool found = true;
    for (const char* k = kEndstream; *k && found; ++k)
        found = buffer_.GetChar() == static_cast<uint8_t>(*k);
    mark.Restore();
    return found;
}

void PDFObjectParser::RecoverStreamLength(PDFObjectStream& stream)
{
    // The cursor is at the first byte of the data, which ends before the
    // first "endstream". An "endobj" met first means the object has none:
    // the declared length stays.
    static constexpr char kEndobj[] = "endobj";
    // The size counts the terminating zero, so one less gives the 9 letters of the keyword.
    constexpr uint64_t kWord = sizeof kEndstream - 1;
    // The last bytes read: the keyword and the line end before it.
    constexpr uint64_t kRing = 16;
    // Used as a ring, so the scan needs no copy of the data. Recognising the keyword and a
    // two-byte line end takes 9 + 2 = 11 bytes, which must fit in it.
    char recent[kRing] = {};
    uint64_t seen = 0;
    // Distance 0 is the byte read last. The distance must stay below both the ring size and the
    // number of bytes seen.
    auto back = [&](uint64_t distance) { return recent[(seen - 1 - distance) % kRing]; };
    auto endsWith = [&](const char* word, uint64_t length) {
        if (seen < length)
            return false;
        for (uint64_t i = 0; i < length; ++i) {
            if (back(length - 1 - i) != word[i])
                return false;
        }
        return true;
    };
    const int64_t start = buffer_.GetPosition();
    const int32_t declared = stream.GetDeclaredLength();
    int64_t recovered = -1;
    InputMark mark(buffer_);
    for (;;) {
        const uint8_t c = buffer_.Peek();
        if (buffer_.AtEnd())
            break;
        buffer_.GetChar();
        recent[seen++ % kRing] = static_cast<char>(c);
        if (endsWith(kEndstream, kWord)) {
            // The line end before the keyword is not data. For "abc", CR, LF, "endstream" 14 bytes
            // are seen, so 14 - 9 = 5; the LF takes it to 4 and the CR to 3. The tests for a
            // positive length keep empty data from looking back before its first byte.
            recovered = static_cast<int64_t>(seen - kWord);
            if (recovered > 0 && back(kWord) == '\n') {
                --recovered;
                if (recovered > 0 && back(kWord + 1) == '\r')
                    --recovered;
            } else if (recovered > 0 && back(kWord) == '\r') {
                --recovered;
            }
            break;
        }
        if (endsWith(kEndobj, sizeof kEndobj - 1))
            break;
    }
    mark.Restore();
    // Covers a scan that found no keyword as well as a length too big for the 32-bit field. The
    // cursor then goes behind the declared length, as if no scan had been made.
    if (recovered < 0 || recovered > std::numeric_limits<int32_t>::max()) {
        if (declared > 0)
            buffer_.SetOffset(buffer_.GetOffset() + declared);
        return;
    }
    stream.SetResolvedLength(static_cast<int32_t>(recovered));
    buffer_.SetOffset(buffer_.GetOffset() + recovered);
    if (file_) {
        file_->ReportDiagnostic(EDK_Repaired, object_ > 0 ? static_cast<int64_t>(object_) : -1, start,
            "stream /Length " + std::to_string(declared) + " does not end at \"endstream\"; the data is "
                + std::to_string(recovered) + " bytes long");
    }
}

// Reads one object at the cursor, without an "obj" header. Null means that no token could be read.
std::unique_ptr<PDFObject> PDFObjectParser::Load_Object(uint32_t number, uint16_t generation)
{
    TokenValue token;
    if (!CToken::Read_Token(buffer_, token))
        return nullptr;
    return ObjectFromToken(token, number, generation);
}

// The object number has been read by the caller, so the cursor must stand before the generation:
// for "12 0 obj" it is at the 0. The closing "endobj" is not read here.
std::shared_ptr<PDFObjectIndirect> PDFObjectParser::Load_Indirect_Object(uint32_t number)
{
    constexpr const char* kFunction = "Core::PDFFile::Load_Indirect_Object";
    int64_t generationValue = 0;
    if (!CToken::Load_Token_Int(buffer_, generationValue))
        Fail(ECE_UnexpectedToken, kFunction, "Load_Indirect_Object");
    if (!CToken::Check_Keyword(buffer_, EKW_obj))
        Fail(ECE_ObjKeywordExpected, kFunction, "Wrong token instead of obj");
    // Noted before the value is read, so that the diagnostic for a missing value points at where
    // it should stand.
    const int64_t valueOffset = buffer_.GetPosition();
    TokenValue token;
    if (!CToken::Read_Token(buffer_, token))
        Fail(ECE_EndOfData, kFunction, "Load_Indirect_Object");
    const uint16_t generation = Low16(generationValue);
    if (token.kind == ETK_Keyword) {
        // "obj" followed by "endobj" (or another keyword) holds no value: the
        // object is null, as other readers take it. A keyword kept as the
        // value could not be written back.
        if (file_) {
            file_->ReportDiagnostic(EDK_Damaged, number, valueOffset, "the object holds no value; read as null");
        }
        return std::make_shared<PDFObjectIndirect>(number, generation, std::make_shared<PDFObjectNull>());
    }
    std::unique_ptr<PDFObject> value = ObjectFromToken(token, number, generation);
    // The id can be set only now, since the stream is built deeper down without it; for other
    // values the cast gives null.
    if (auto* stream = PDFObjectCast<PDFObjectStream>(value.get()))
        stream->SetObjectId(number, generation);
    return MakeSharedObject<PDFObjectIndirect>(number, generation, ShareObject(std::move(value)));
}

} // namespace Core
