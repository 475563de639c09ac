/*
 * Drives an adaptor through a content stream, one operator at a time. The loop in Run reads
 * tokens, turns operands into pool objects and stacks them; a keyword then pops what it needs,
 * calls the adaptor, and whatever is left on the stack is dropped. Operands are raw pointers into
 * the pools, so the stack has to be emptied before the pools are replaced. Errors travel as
 * exceptions to the nearest level that can go on, which records a problem. Between "BX" and "EX"
 * the lexer also captures source text, so that content the parser does not know can be handed on
 * as read.
 */
#include "content/ContentStreamParser.h"

#include "base/Limits.h"
#include "content/ContentStreamException.h"
#include "cos/PDFObject.h"
#include "base/PDFDiagnostics.h"

#include <boost/pool/object_pool.hpp>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace Core {

namespace {

// Every operator of the content syntax, in byte order.
constexpr std::array<std::string_view, 71> kContentOperators = {"\"", "'", "B", "B*", "BDC", "BI", "BMC", "BT", "BX",
    "CS", "DP", "Do", "EMC", "ET", "EX", "F", "G", "J", "K", "M", "MP", "Q", "RG", "S", "SC", "SCN", "T*", "TD", "TJ",
    "TL", "Tc", "Td", "Tf", "Tj", "Tm", "Tr", "Ts", "Tw", "Tz", "W", "W*", "b", "b*", "c", "cm", "cs", "d", "d0", "d1",
    "f", "f*", "g", "gs", "h", "i", "j", "k", "l", "m", "n", "q", "re", "rg", "ri", "s", "sc", "scn", "sh", "v", "w",
    "y"};
// IsContentOperator finds keywords by binary search, so an entry out of order could make it miss
// valid operators; this turns such a slip into a compile error. A prefix sorts before the longer
// word ("B" before "B*"), and "T*" before "TD" because '*' is the smaller byte.
static_assert(std::ranges::is_sorted(kContentOperators));

// The first block of every pool holds this many objects.
constexpr size_t kFirstPoolBlock = 32;

// Operators run between two renewals of the pools: the operands of those
// before are freed together, so a long stream holds those of the last few
// operators only, not of the whole stream.
constexpr size_t kOperatorsPerPoolRenewal = 1024;

// A typed pool whose objects are constructed one by one and destroyed together: the destructor of
// boost::object_pool runs the destructor of each object still allocated. That is why callers of
// Make hold plain pointers and do not delete them.
template <class T>
class ObjectPool : public boost::object_pool<T> {
public:
    ObjectPool() : boost::object_pool<T>(kFirstPoolBlock) {}

    template <class... Args>
    T* Make(Args&&... args)
    {
        // The pool signals exhaustion with a null pointer; it is turned into an exception so that
        // callers can use the result unchecked.
        T* object = this->malloc();
        if (!object)
            throw std::bad_alloc();
        try {
            new (object) T(std::forward<Args>(args)...);
        } catch (...) {
            // The raw block must go back before the exception leaves. Otherwise the pool would
            // count it as a live object and later run a destructor on memory where no T was built.
            this->free(object);
            throw;
        }
        return object;
    }
};

// "true", "false" and "null" are operands, not operators.
bool IsOperandKeyword(const ContentStreamToken& token)
{
    return token.text == "true" || token.text == "false" || token.text == "null";
}

bool IsKeyword(const ContentStreamToken& token, const char* text)
{
    // The kind is compared too, since a name or a string can carry the same text as a keyword.
    return token.kind == ContentStreamToken::Keyword && token.text == text;
}

// The entry under its abbreviated or full key.
const PDFObject* Entry(const PDFObjectDictionary& dictionary, std::string_view brief, std::string_view full)
{
    // The abbreviated key wins when a dictionary has both.
    const PDFObject* value = dictionary.Get(brief);
    return value ? value : dictionary.Get(full);
}

bool IsName(const PDFObject* object, std::initializer_list<std::string_view> names)
{
    const auto* name = PDFObjectCast<PDFObjectName>(object);
    return name && std::find(names.begin(), names.end(), name->GetValue()) != names.end();
}

// A non-negative whole number, or -1.
int64_t Count(const PDFObject* object)
{
    // An entry that is no integer object counts as absent. ShapeOf relies on -1 failing its range
    // tests, so a missing or negative entry needs no handling of its own.
    if (!PDFObjectCast<PDFObjectInt>(object))
        return -1;
    const int64_t value = GetIntegerValue(object);
    return value >= 0 ? value : -1;
}

// The components of a colour space an inline image can give itself; 0 for
// a name of the page's resources, which the parser cannot look up.
int Components(const PDFObject* space)
{
    // An array colour space is judged by the family name in its first element: [/Indexed
    // /DeviceRGB 255 <...>] gives 1, since a sample is one index and not three colour values.
    if (const auto* array = PDFObjectCast<PDFObjectArray>(space))
        space = array->Get(0);
    if (IsName(space, {"G", "DeviceGray", "CalGray", "I", "Indexed"}))
        return 1;
    if (IsName(space, {"RGB", "DeviceRGB", "CalRGB", "Lab"}))
        return 3;
    if (IsName(space, {"CMYK", "DeviceCMYK"}))
        return 4;
    return 0;
}

// Where the data of an inline image ends, as far as its dictionary tells:
// the end mark of its first filter, the size of unfiltered samples, then
// /L or /Length.
InlineImageDataShape ShapeOf(const PDFObjectDictionary& dictionary)
{
    InlineImageDataShape shape;
    const PDFObject* filter = Entry(dictionary, "F", "Filter");
    // The first filter of an array is the one to decode first, so it is the one whose encoding the
    // bytes in the stream have. With [/A85 /Fl] the data therefore ends at "~>", whatever the
    // second filter is.
    if (const auto* filters = PDFObjectCast<PDFObjectArray>(filter))
        filter = filters->Get(0);
    if (IsName(filter, {"A85", "ASCII85Decode"}))
        shape.endMark = "~>";
    else if (IsName(filter, {"AHx", "ASCIIHexDecode"}))
        shape.endMark = ">";
    const int64_t width = Count(Entry(dictionary, "W", "Width"));
    const int64_t height = Count(Entry(dictionary, "H", "Height"));
    int64_t bits = Count(Entry(dictionary, "BPC", "BitsPerComponent"));
    const auto* mask = PDFObjectCast<PDFObjectBool>(Entry(dictionary, "IM", "ImageMask"));
    int components = Components(Entry(dictionary, "CS", "ColorSpace"));
    // A stencil mask has one bit per sample, so this overrides what the dictionary says or omits
    // about bits and colour space. A mask 10 samples wide takes (10 * 1 * 1 + 7) / 8 = 2 bytes a
    // row.
    if (mask && mask->GetValue()) {
        components = 1;
        bits = 1;
    }
    // Beyond these no image is real, and the products below stay in range.
    constexpr int64_t kMaxSide = int64_t(1) << 24;
    // At the limits a row has 2^24 * 4 * 16 = 2^30 bits, which is 2^27 bytes, and 2^24 such rows
    // make 2^51 bytes, well inside 64 bits. A missing bit depth arrives as -1 and fails the test.
    const bool sized = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && bits >= 1 && bits <= 16;
    if (!filter && sized) {
        // A colour space of the resources has one, three or four components.
        const std::vector<int> candidates = components ? std::vector<int>{components} : std::vector<int>{1, 3, 4};
        for (int candidate : candidates) {
            // Rows are padded to whole bytes, so rounding is done per row and not on the total.
            // With 5 samples of 3 components at 1 bit, (15 + 7) / 8 gives 2 bytes, and 4 rows give
            // 8. For an unknown colour space, 2 samples at 8 bits yield the candidate rows 2, 6
            // and 8.
            const uint64_t row = (uint64_t(width) * uint64_t(candidate) * uint64_t(bits) + 7) / 8;
            shape.lengths.push_back(row * uint64_t(height));
        }
    }
    // The declared length comes after the computed ones, and it is the sole length offered when
    // the data is filtered. Zero is accepted, as -1 stands for an absent entry.
    const int64_t length = Count(Entry(dictionary, "L", "Length"));
    if (length >= 0)
        shape.lengths.push_back(uint64_t(length));
    return shape;
}

} // namespace

// One pool per operand kind; destroying them destroys every operand made.
struct ContentStreamParser::Pools {
    ObjectPool<PDFObjectNull> nulls;
    ObjectPool<PDFObjectBool> booleans;
    ObjectPool<PDFObjectInt> integers;
    ObjectPool<PDFObjectReal> reals;
    ObjectPool<PDFObjectName> names;
    ObjectPool<PDFObjectLiteral> literals;
    ObjectPool<PDFObjectHexString> hexStrings;
    ObjectPool<ContentStream::PDFObjectArray_PoolFriendly> arrays;
    ObjectPool<ContentStream::PDFObjectDictionary_PoolFriendly> dictionaries;
    ObjectPool<PDFObjectReference> references;
};

namespace {

// Counts one level of array or dictionary nesting for as long as it lives.
class NestingGuard {
public:
    // Nesting up to and including the limit is accepted; one level more throws. ReadArray and
    // ReadDictionary hold a guard while they recurse, which bounds how deep hostile or damaged
    // input can drive the call stack.
    explicit NestingGuard(int32_t& depth) : depth_(depth)
    {
        if (++depth_ > Limits::kMaxContentObjectNesting) {
            // The destructor does not run for an object whose constructor throws, so the count has
            // to be undone here or depth_ would stay one too high for the rest of the stream.
            --depth_;
            throw ContentStream::NestingException();
        }
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int32_t& depth_;
};

} // namespace

// The adaptor is kept by reference, so it has to outlive the parser.
ContentStreamParser::ContentStreamParser(std::shared_ptr<std::istream> input, ContentStreamAdaptor& adaptor)
    : adaptor_(adaptor), lexer_(std::move(input)), pools_(std::make_unique<Pools>())
{
}

// Defined here because the header only declares Pools, and the unique_ptr needs the complete type
// to delete it.
ContentStreamParser::~ContentStreamParser() = default;

bool ContentStreamParser::NextToken(ContentStreamToken& token)
{
    // Tokens put back are served before the lexer is asked again, last in first out.
    if (!pushedBack_.empty()) {
        token = std::move(pushedBack_.back());
        pushedBack_.pop_back();
    } else {
        lexer_.NextToken(token);
    }
    return token.kind != ContentStreamToken::EndOfInput;
}

void ContentStreamParser::PushBack(const ContentStreamToken& token)
{
    // To put back several tokens, push the later one first, so that they come out again in stream
    // order.
    pushedBack_.push_back(token);
}

void ContentStreamParser::Report(std::string text)
{
    // Past the limit a problem is just counted, which bounds the memory a badly damaged stream can
    // take.
    if (problems_.size() >= Limits::kMaxContentProblems) {
        ++unlistedProblems_;
        return;
    }
    // The offset is how far the lexer has read, so it lies behind the offending token, and further
    // behind it when tokens were read ahead.
    problems_.push_back({lexer_.GetBytesRead(), std::move(text)});
}

void ContentStreamParser::Run()
{
    for (;;) {
        // Asked before each token at this level, so an adaptor that wants to stop does not have to
        // wait for the end of the stream.
        if (adaptor_.Stopped())
            break;
        try {
            if (!NextToken(token_))
                break;
            if (token_.kind != ContentStreamToken::Keyword || IsOperandKeyword(token_)) {
                // The stack survives a bad token: in "1 2 ] m" the stray "]" throws, is reported,
                // and "m" still finds 1 and 2.
                operands_.push_back(MakeOperand(token_));
                continue;
            }
        } catch (const ContentStream::NestingException&) {
            Report("the nesting limit of " + std::to_string(Limits::kMaxContentObjectNesting)
                + " levels of arrays and dictionaries is reached: the operand is skipped");
            continue;
        } catch (const ContentStream::Exception& error) {
            // Every token read consumes bytes, so going on gets past the
            // damage; the operands before it stay for the next operator.
            Report("Token skipped: " + DiagnosticMessage(error));
            continue;
        }
        // Has to come before Execute: text kept so far must reach the adaptor ahead of the call a
        // known operator makes, and the capture must be taken before "BI" reads image data through
        // the same lexer.
        KeepCompatibilityContent();
        // Stays true when Execute throws, so an operator that failed is reported once as dropped
        // and not a second time as unknown.
        bool known = true;
        try {
            known = Execute();
        } catch (const std::exception& error) {
            Report("Operator '" + token_.text + "' dropped: " + DiagnosticMessage(error));
        }
        // Surplus operands go as well: "1 2 3 4 m" moves to (3, 4), and 1 and 2 must not be left
        // for the next operator.
        operands_.clear();
        // The adaptor copies what it keeps of an operand, and the stack is
        // empty here: nothing points into the pools any more.
        if (++operatorsSinceRenewal_ >= kOperatorsPerPoolRenewal) {
            operatorsSinceRenewal_ = 0;
            // The old pools are released before the new ones are made, so the two sets do not
            // exist side by side. token_ owns its text and stays usable below.
            pools_.reset();
            pools_ = std::make_unique<Pools>();
        }
        if (!known) {
            if (compatibilityDepth_ == 0)
                Report("Unknown operator '" + token_.text + "' skipped");
        } else if (token_.text == "BX") {
            // Sections nest, and just the outermost "BX" switches capturing on. The lexer was not
            // capturing when it read that keyword, so its text is put in by hand; a nested "BX"
            // arrives through the capture.
            if (compatibilityDepth_++ == 0) {
                keptContent_ = token_.text;
                lexer_.SetCapturing(true);
            }
        } else if (token_.text == "EX" && compatibilityDepth_ > 0) {
            if (--compatibilityDepth_ == 0)
                HandOnKeptContent();
        }
        // What a known operator read after its keyword (an inline image's
        // data) is not kept.
        if (compatibilityDepth_ > 0)
            lexer_.TakeCapture();
    }
    // Covers a section still open when the input ends or the adaptor stops the parse: what was
    // kept is handed on although no "EX" came.
    HandOnKeptContent();
}

// Take "BX /a foo 1 0 m EX". The text "BX /a foo" builds up, since foo is unknown. At "m" it is
// handed on and the captured "1 0 m" is discarded, because the adaptor gets that as a normal call.
// "EX" then starts a new run, which Run hands on once the section is closed.
void ContentStreamParser::KeepCompatibilityContent()
{
    if (compatibilityDepth_ == 0)
        return;
    std::string asRead = lexer_.TakeCapture();
    const std::string& op = token_.text;
    if (IsContentOperator(op) && op != "BX" && op != "EX") {
        // A known operator ends the run; its elements follow what was kept.
        HandOnKeptContent();
        return;
    }
    if (keptContent_.empty()) {
        // The length is given explicitly because the set starts with a NUL, at which a view made
        // from the plain literal would end. If the text is all white space, start is npos and the
        // min below erases everything.
        const size_t start = asRead.find_first_not_of(std::string_view("\0\t\n\f\r ", 6));
        asRead.erase(0, std::min(start, asRead.size()));
    }
    keptContent_ += asRead;
}

void ContentStreamParser::HandOnKeptContent()
{
    // Called with a section still open, this leaves capturing on, since more unknown content may
    // follow the known operator.
    if (compatibilityDepth_ == 0)
        lexer_.SetCapturing(false);
    if (keptContent_.empty())
        return;
    adaptor_.CompatibilityContent(keptContent_);
    keptContent_.clear();
}

void ContentStreamParser::SaveGraphicsState()
{
    // Saves past the bound are counted and not forwarded, which limits the depth of the stack an
    // adaptor has to keep.
    if (saveDepth_ >= Limits::kMaxGraphicsStateDepth) {
        ++ignoredSaves_;
        // A stream of a million "q" reports as many: the text is made only
        // for those listed.
        if (problems_.size() >= Limits::kMaxContentProblems) {
            ++unlistedProblems_;
            return;
        }
        Report("the graphics-state nesting limit of " + std::to_string(Limits::kMaxGraphicsStateDepth)
            + " levels is reached: 'q' ignored, and the 'Q' that would restore it");
        return;
    }
    ++saveDepth_;
    adaptor_.SaveGraphicsState();
}

void ContentStreamParser::RestoreGraphicsState()
{
    // Ignored saves are the innermost ones, so the next "Q" belongs to them. With two saves
    // ignored, the first two "Q" are swallowed and the third restores the last state that was
    // really saved.
    if (ignoredSaves_ > 0) {
        --ignoredSaves_;
        return;
    }
    // A "Q" with no open "q" still reaches the adaptor; the test just keeps the count from going
    // below zero, which would raise the bound for later saves.
    if (saveDepth_ > 0)
        --saveDepth_;
    adaptor_.RestoreGraphicsState();
}

void ContentStreamParser::InlineImage()
{
    // In "/H 5 ID" the look-ahead for a reference has already read "ID" after the 5, but puts it
    // back and ReadEntries takes it from there. The lexer therefore stands right behind the
    // keyword, where the data begins.
    const PDFObjectDictionary* dictionary = ReadEntries(true);
    InlineImageDataEnd found = InlineImageDataEnd::Expected;
    const InlineImageDataShape shape = ShapeOf(*dictionary);
    const std::string data = lexer_.ReadInlineImageData(shape, &found);
    // If the dictionary gave neither an end mark nor a length, finding the end by scanning is
    // normal and no problem is listed, unless the lexer says that the end it chose is unchecked.
    const bool told = !shape.endMark.empty() || !shape.lengths.empty();
    if (found == InlineImageDataEnd::ScannedUnchecked || (told && found != InlineImageDataEnd::Expected))
        Report("Inline image data not ended where its dictionary says; ended at the first \"EI\"");
    adaptor_.InlineImage(*dictionary, data);
}

bool ContentStreamParser::Execute()
{
    // Taken before the operator pops anything, so that GetOperandCount gives the full number
    // during the adaptor's call.
    operandCount_ = operands_.size();
    return ExecuteOperator(token_.text);
}

PDFObject* ContentStreamParser::MakeOperand(ContentStreamToken& token)
{
    switch (token.kind) {
    case ContentStreamToken::Keyword:
        if (token.text == "true" || token.text == "false")
            return pools_->booleans.Make(token.text == "true");
        if (token.text == "null")
            return pools_->nulls.Make();
        // Run lets just the three operand keywords through, so this is met inside arrays and
        // dictionaries: in "[1 foo 2]" foo throws here and ReadArray leaves it out.
        throw ContentStream::Exception("Unexpected keyword '" + token.text + "'");
    case ContentStreamToken::Integer: return pools_->integers.Make(token.integer);
    case ContentStreamToken::Real: return pools_->reals.Make(static_cast<float>(token.real));
    case ContentStreamToken::Name: return pools_->names.Make(std::string_view(token.text));
    case ContentStreamToken::LiteralString: return pools_->literals.Make(token.text);
    case ContentStreamToken::HexString: return pools_->hexStrings.Make(token.text);
    case ContentStreamToken::DictionaryStart: return ReadDictionary();
    case ContentStreamToken::ArrayStart: return ReadArray();
    // Closing brackets without an opening one end up here, and so does the end of the input where
    // a dictionary value should stand.
    default: throw ContentStream::Exception("Unexpected token");
    }
}

PDFObject* ContentStreamParser::MakeValue(ContentStreamToken& token)
{
    // References are looked for inside containers alone. Run calls MakeOperand directly, so at the
    // top level integers stay separate operands and no tokens are read ahead.
    return token.kind == ContentStreamToken::Integer ? IntegerOrReference(token.integer) : MakeOperand(token);
}

// Reads up to two tokens ahead. "12 0 R" becomes one reference; in "[1 2 3]" the 2 and 3 are read,
// put back, and 1 is returned alone.
PDFObject* ContentStreamParser::IntegerOrReference(int64_t value)
{
    ContentStreamToken generation;
    if (!NextToken(generation) || generation.kind != ContentStreamToken::Integer) {
        // This may be the end of the input, which is put back too so that the caller meets it and
        // stops.
        PushBack(generation);
        return pools_->integers.Make(value);
    }
    ContentStreamToken keyword;
    NextToken(keyword);
    // The ranges make the casts below lossless. "1 70000 R" is thus no reference: 1 and 70000
    // become integers, and "R" is then refused as an unexpected keyword.
    const bool numbersFit = value >= 0 && value <= std::numeric_limits<uint32_t>::max() && generation.integer >= 0
        && generation.integer <= 65535;
    if (IsKeyword(keyword, "R") && numbersFit)
        return pools_->references.Make(static_cast<uint32_t>(value), static_cast<uint16_t>(generation.integer));
    // Pushed in reverse, so that the generation is read again before the token that followed it.
    PushBack(keyword);
    PushBack(generation);
    return pools_->integers.Make(value);
}

PDFObject* ContentStreamParser::ReadArray()
{
    NestingGuard guard(depth_);
    // An array given up through an exception simply stays in its pool until the next renewal, so
    // no path here has to clean up.
    auto* array = pools_->arrays.Make();
    ContentStreamToken token;
    for (;;) {
        try {
            NextToken(token);
        } catch (const ContentStream::Exception& error) {
            // A damaged string or hex string is one element left out.
            Report("Array element skipped: " + DiagnosticMessage(error));
            continue;
        }
        if (token.kind == ContentStreamToken::ArrayEnd)
            return array;
        // Going on would not advance: the end of the data, or a stray ")",
        // "{" or "}" that no token consumes.
        if (token.kind == ContentStreamToken::EndOfInput)
            throw ContentStream::Exception("Unexpected EOF in array");
        if (token.kind == ContentStreamToken::Keyword && token.text.empty())
            throw ContentStream::Exception("Unexpected token");
        try {
            array->Adopt(MakeValue(token));
        } catch (const ContentStream::NestingException&) {
            // Past the nesting limit the parse ends, whatever the level.
            throw;
        } catch (const ContentStream::Exception& error) {
            Report("Array element skipped: " + DiagnosticMessage(error));
        }
    }
}

PDFObject* ContentStreamParser::ReadDictionary()
{
    // The level is counted here and not in ReadEntries, so the dictionary of an inline image takes
    // up none itself.
    NestingGuard guard(depth_);
    return ReadEntries(false);
}

// Unlike ReadArray, this catches nothing: one bad key or value gives up the whole dictionary, as
// skipping a token could shift keys and values against each other. The end of the input is no
// name, so it leaves the loop by the throw as well.
PDFObjectDictionary* ContentStreamParser::ReadEntries(bool inlineImage)
{
    auto* dictionary = pools_->dictionaries.Make();
    ContentStreamToken key;
    ContentStreamToken value;
    for (;;) {
        NextToken(key);
        // For an inline image whichever keyword stands in key position ends the entries, while in
        // an ordinary dictionary a keyword there is an error.
        if (inlineImage ? key.kind == ContentStreamToken::Keyword : key.kind == ContentStreamToken::DictionaryEnd)
            return dictionary;
        if (key.kind != ContentStreamToken::Name)
            throw ContentStream::Exception("Dict key is not a name");
        NextToken(value);
        dictionary->Adopt(key.text, MakeValue(value));
    }
}

// Removes the pointer from the stack but does not free the object, which stays valid until the
// pools are renewed after the operator. The references returned by PopName, PopString and PopArray
// depend on that.
PDFObject* ContentStreamParser::Pop()
{
    if (operands_.empty())
        throw ContentStream::Exception("Stack underflow");
    PDFObject* top = operands_.back();
    operands_.pop_back();
    return top;
}

float ContentStreamParser::PopNumber()
{
    PDFObject* object = Pop();
    if (!object->IsNumber())
        throw ContentStream::Exception("Invalid argument. Real was extected");
    return GetNumberValue(object);
}

int32_t ContentStreamParser::PopInteger()
{
    PDFObject* object = Pop();
    if (!object->IsNumber())
        throw ContentStream::Exception("Invalid argument. Integer was extected");
    const int64_t value = GetIntegerValue(object);
    // Clamped, because a plain cast would wrap: 3000000000 becomes 2147483647 and not a negative
    // number.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::max()));
}

const std::string& ContentStreamParser::PopName()
{
    auto* name = PDFObjectCast<PDFObjectName>(Pop());
    if (!name)
        throw ContentStream::Exception("Invalid argument. Name was expected");
    return name->GetValue();
}

const PDFObjectString& ContentStreamParser::PopString()
{
    const PDFObjectString* string = AsString(Pop());
    if (!string)
        throw ContentStream::Exception("Invalid argument. String was expected");
    return *string;
}

const PDFObjectArray& ContentStreamParser::PopArray()
{
    auto* array = PDFObjectCast<PDFObjectArray>(Pop());
    if (!array)
        throw ContentStream::Exception("Invalid argument. Array was expected");
    return *array;
}

void ContentStreamParser::PopNumbers(float* values, int count)
{
    // The last operand is on top, so the array is filled from its end and comes out in written
    // order: "1 2 m" gives values[0] = 1 and values[1] = 2. With too few operands Pop throws
    // before the adaptor is called.
    for (int i = count - 1; i >= 0; --i)
        values[i] = PopNumber();
}

// Takes the whole stack and not a fixed number, since how many components are right depends on the
// current colour space, which the parser does not track. It walks from the bottom, so the order is
// as written.
std::vector<float> ContentStreamParser::PopComponents()
{
    std::vector<float> components;
    components.reserve(operands_.size());
    for (PDFObject* object : operands_) {
        if (!object->IsNumber())
            throw ContentStream::Exception("Invalid argument. Real was expected");
        components.push_back(GetNumberValue(object));
    }
    operands_.clear();
    return components;
}

PDFObject* ContentStreamParser::PopNameOrDictionary()
{
    PDFObject* object = Pop();
    // Callers cast to a dictionary without a further check once the object is no name, so nothing
    // else may pass here.
    if (!object->Is(EPOT_Name) && !object->Is(EPOT_Dictionary))
        throw ContentStream::Exception("Invalid argument. Name or dict was expected");
    return object;
}

void ContentStreamParser::SetColor(bool stroke, bool named)
{
    if (operands_.empty())
        throw ContentStream::Exception("Stack underflow");
    // The pattern name is on top and must come off first, as PopComponents refuses anything but
    // numbers. "0.5 /P1 scn" gives the components {0.5} and the name P1, "/P1 scn" an empty list;
    // "/P1 sc" fails, because named is false.
    auto* name = named ? PDFObjectCast<PDFObjectName>(operands_.back()) : nullptr;
    if (name)
        operands_.pop_back();
    const std::vector<float> components = PopComponents();
    if (name) {
        if (stroke)
            adaptor_.SetStrokePatternColor(components, name->GetValue());
        else
            adaptor_.SetFillPatternColor(components, name->GetValue());
    } else if (named) {
        if (stroke)
            adaptor_.SetStrokeColorN(components);
        else
            adaptor_.SetFillColorN(components);
    } else {
        if (stroke)
            adaptor_.SetStrokeColor(components);
        else
            adaptor_.SetFillColor(components);
    }
}

// Operands are popped before the adaptor is called, so an operator with missing or wrong operands
// has no partial effect there. False means unknown and leaves the stack as it was.
bool ContentStreamParser::ExecuteOperator(const std::string& op)
{
    ContentStreamAdaptor& a = adaptor_;
    float v[6];
    // An operator is its whole keyword: "Cfoo" is no "CS". Past this check
    // the first byte tells the operator, or the few that share it.
    if (!IsContentOperator(op))
        return false;
    switch (op[0]) {
    case 'B':
        if (op == "B") {
            a.FillAndStroke();
        } else if (op == "B*") {
            a.FillEvenOddAndStroke();
        } else if (op == "BT") {
            a.BeginText();
        } else if (op == "BMC") {
            a.BeginMarkedContent(PopName());
        } else if (op == "BDC") {
            // The properties stand above the tag, as in "/Span /P1 BDC", so they are popped first
            // and the tag by the PopName inside the call.
            PDFObject* properties = PopNameOrDictionary();
            if (auto* name = PDFObjectCast<PDFObjectName>(properties))
                a.BeginMarkedContentWithPropertyName(PopName(), name->GetValue());
            else
                a.BeginMarkedContentWithProperties(PopName(), *static_cast<PDFObjectDictionary*>(properties));
        } else if (op == "BI") {
            // The one operator that reads on in the stream: its dictionary and data follow the
            // keyword instead of standing before it.
            InlineImage();
        } else if (op == "BX") {
            a.BeginCompatibility();
        } else {
            return false;
        }
        return true;
    case 'C': a.SetStrokeColorSpace(PopName()); return true;
    case 'D':
        if (op == "Do") {
            a.PaintXObject(PopName());
        } else if (op == "DP") {
            PDFObject* properties = PopNameOrDictionary();
            if (auto* name = PDFObjectCast<PDFObjectName>(properties))
                a.MarkPointWithPropertyName(PopName(), name->GetValue());
            else
                a.MarkPointWithProperties(PopName(), *static_cast<PDFObjectDictionary*>(properties));
        } else {
            return false;
        }
        return true;
    case 'E':
        if (op == "EMC")
            a.EndMarkedContent();
        else if (op == "ET")
            a.EndText();
        else if (op == "EX")
            a.EndCompatibility();
        else
            return false;
        return true;
    case 'F': a.Fill(); return true;
    case 'G': a.SetStrokeGray(PopNumber()); return true;
    case 'J': a.SetLineCap(PopInteger()); return true;
    case 'K':
        PopNumbers(v, 4);
        a.SetStrokeCmyk(v[0], v[1], v[2], v[3]);
        return true;
    case 'M':
        if (op == "M")
            a.SetMiterLimit(PopNumber());
        else if (op == "MP")
            a.MarkPoint(PopName());
        else
            return false;
        return true;
    // Goes through the parser's own method, as "q" does, so that the nesting bound and the ignored
    // saves are accounted for.
    case 'Q': RestoreGraphicsState(); return true;
    case 'R':
        PopNumbers(v, 3);
        a.SetStrokeRgb(v[0], v[1], v[2]);
        return true;
    case 'S':
        if (op == "S") {
            a.Stroke();
        } else if (op == "SC" || op == "SCN") {
            // Three letters mean "SCN", the form that also accepts a pattern name.
            SetColor(true, op.size() == 3);
        } else {
            return false;
        }
        return true;
    case 'T':
        if (op.size() != 2)
            return false;
        switch (op[1]) {
        case '*': a.NextLine(); return true;
        case 'c': a.SetCharSpacing(PopNumber()); return true;
        case 'w': a.SetWordSpacing(PopNumber()); return true;
        case 'z': a.SetHorizontalScaling(PopNumber()); return true;
        case 'L': a.SetLeading(PopNumber()); return true;
        case 's': a.SetTextRise(PopNumber()); return true;
        case 'r': a.SetTextRenderMode(PopInteger()); return true;
        case 'j': a.ShowText(PopString()); return true;
        case 'J': a.ShowTextArray(PopArray()); return true;
        case 'f': {
            // Popped in a statement of its own because C++ does not fix the order in which
            // arguments are evaluated; in "/F1 12 Tf" the size has to come off before the name.
            const float size = PopNumber();
            a.SetFont(PopName(), size);
            return true;
        }
        case 'd':
            PopNumbers(v, 2);
            a.MoveTextPosition(v[0], v[1]);
            return true;
        case 'D':
            PopNumbers(v, 2);
            a.MoveTextPositionSetLeading(v[0], v[1]);
            return true;
        case 'm':
            PopNumbers(v, 6);
            a.SetTextMatrix(Math::Matrix(v[0], v[1], v[2], v[3], v[4], v[5]));
            return true;
        default: return false;
        }
    case 'W':
        if (op == "W")
            a.Clip();
        else if (op == "W*")
            a.ClipEvenOdd();
        else
            return false;
        return true;
    case 'b':
        if (op == "b")
            a.CloseFillAndStroke();
        else if (op == "b*")
            a.CloseFillEvenOddAndStroke();
        else
            return false;
        return true;
    case 'c':
        if (op == "c") {
            PopNumbers(v, 6);
            a.CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (op == "cm") {
            PopNumbers(v, 6);
            a.ConcatMatrix(Math::Matrix(v[0], v[1], v[2], v[3], v[4], v[5]));
        } else if (op == "cs") {
            a.SetFillColorSpace(PopName());
        } else {
            return false;
        }
        return true;
    case 'd':
        if (op == "d") {
            // The phase is on top of the array, as in "[3 2] 0 d", and is popped separately for
            // the same reason as the size in "Tf".
            const float phase = PopNumber();
            a.SetDash(PopArray(), phase);
        } else if (op == "d0") {
            PopNumbers(v, 2);
            a.SetGlyphWidth(v[0], v[1]);
        } else if (op == "d1") {
            PopNumbers(v, 6);
            a.SetGlyphWidthAndBBox(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else {
            return false;
        }
        return true;
    case 'f':
        if (op == "f")
            a.Fill();
        else if (op == "f*")
            a.FillEvenOdd();
        else
            return false;
        return true;
    case 'g':
        if (op == "g")
            a.SetFillGray(PopNumber());
        else if (op == "gs")
            a.SetExtGState(PopName());
        else
            return false;
        return true;
    case 'h': a.ClosePath(); return true;
    case 'i': a.SetFlatness(PopNumber()); return true;
    case 'j': a.SetLineJoin(PopInteger()); return true;
    case 'k':
        PopNumbers(v, 4);
        a.SetFillCmyk(v[0], v[1], v[2], v[3]);
        return true;
    case 'l':
        if (op != "l")
            return false;
        PopNumbers(v, 2);
        a.LineTo(v[0], v[1]);
        return true;
    case 'm':
        if (op != "m")
            return false;
        PopNumbers(v, 2);
        a.MoveTo(v[0], v[1]);
        return true;
    case 'n': a.EndPath(); return true;
    case 'q': SaveGraphicsState(); return true;
    case 'r':
        if (op == "re") {
            PopNumbers(v, 4);
            a.AppendRectangle(v[0], v[1], v[2], v[3]);
        } else if (op == "rg") {
            PopNumbers(v, 3);
            a.SetFillRgb(v[0], v[1], v[2]);
        } else if (op == "ri") {
            a.SetRenderingIntent(PopName());
        } else {
            return false;
        }
        return true;
    case 's':
        if (op == "s") {
            a.CloseAndStroke();
        } else if (op == "sc" || op == "scn") {
            SetColor(false, op.size() == 3);
        } else if (op == "sh") {
            a.PaintShading(PopName());
        } else {
            return false;
        }
        return true;
    case 'v':
        PopNumbers(v, 4);
        a.CurveToV(v[0], v[1], v[2], v[3]);
        return true;
    case 'w': a.SetLineWidth(PopNumber()); return true;
    case 'y':
        PopNumbers(v, 4);
        a.CurveToY(v[0], v[1], v[2], v[3]);
        return true;
    case '\'': a.NextLineShowText(PopString()); return true;
    case '"': {
        // The string is last, so it is popped before the two numbers: 2 1 (abc) gives v[0] = 2 and
        // v[1] = 1. The reference stays good while they are popped, since the object remains in
        // its pool.
        const PDFObjectString& text = PopString();
        PopNumbers(v, 2);
        a.SetSpacingNextLineShowText(v[0], v[1], text);
        return true;
    }
    default: return false;
    }
}

bool IsContentOperator(std::string_view keyword)
{
    return std::ranges::binary_search(kContentOperators, keyword);
}

void ParseContentStream(std::shared_ptr<std::istream> input, ContentStreamAdaptor& adaptor,
    std::vector<ContentStreamProblem>* problems)
{
    ContentStreamParser parser(std::move(input), adaptor);
    parser.Run();
    // Also called after a parse that the adaptor stopped itself, but not when an exception leaves
    // Run.
    adaptor.EndOfContent();
    if (!problems)
        return;
    *problems = parser.GetProblems();
    // The summary entry has the offset -1, because it belongs to no single place in the stream;
    // code that uses offsets as positions has to allow for it.
    if (const size_t unlisted = parser.GetUnlistedProblemCount())
        problems->push_back({-1, std::to_string(unlisted) + " more problems not listed"});
}

} // namespace Core
