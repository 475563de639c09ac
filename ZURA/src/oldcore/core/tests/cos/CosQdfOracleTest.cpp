// Judges the object parser and the writer against qpdf: a small PDF with
// many kinds of values is rewritten by qpdf as a QDF file; every "N G obj"
// of that file is parsed, written back and parsed again, and the values must
// equal what `qpdf --json=2` reports for the same objects.
#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObjectParser.h"
#include "cos/Token.h"
#include "cos_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

using namespace Core;

namespace {

namespace fs = std::filesystem;

// A one-page PDF whose objects hold every kind of value the parser knows:
// escapes, PDFDocEncoding and UTF-16 text strings, binary strings, names
// with #-escapes, reals, deep nesting and a content stream.
std::string MakeSourcePdf()
{
    const std::string content = "BT /F1 12 Tf 72 712 Td (Hello) Tj ET\n";
    // The position in this list fixes the object number: the first entry is written as 1 0 obj.
    // The references between entries and the /Info 5 0 R in the trailer depend on that order, so a
    // new object belongs at the end.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612.5 792 ] /Contents 4 0 R /Resources << >>"
        " /UserUnit 1.25 /XNeg -3.75 /XSmall .001 /XBig 123456789"
        " /Arr [ true false null 1 -2 .5 (lit) <FEFF00410100> /A#20B [ ] << >> ] >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Title (Esc\\(ape\\) \\\\ tab\\t nl\\n oct\\101\\102) /Author <FEFF004100420100>"
        " /Subject (Bullet \\200 quote \\215 euro \\240 e-acute \\351) /Keywords (plain)"
        " /Nested [ [ 1 [ 2 [ 3 4 0 R ] ] ] << /D << /E 1 /F (f) >> >> ] /Odd /Name#20With#2FDelims#28#E9"
        " /Hex <0001FF80> /Empty () /EmptyName / /Mixed [1 2 R 3] >>",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the text is appended, so the offset points at the first digit of the
        // object's header.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The count includes the free entry for object 0, so five objects give the subsection header 0
    // 6.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space,
        // the letter, then a space and newline as its two-byte line end.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 5 0 R >>\n";
    pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Binary mode keeps the offsets found later true to the file. A file that cannot be opened gives
// an empty string, which the test catches by its count of objects.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the raw status of std::system, not an exit code; callers unpack it with WIFEXITED and
// WEXITSTATUS or compare it with 0.
int RunCommand(const std::string& command)
{
    return std::system(command.c_str());
}

// Single quotes keep spaces and shell characters in the path literal; the path itself must not
// contain a single quote.
std::string Quote(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// The QDF file as a file: objects are found by their "N G obj" line and
// parsed on demand, so that a stream's /Length reference resolves.
class QdfFile : public IPDFFile {
public:
    explicit QdfFile(std::string text) : text_(std::move(text))
    {
        // Group 1 consumes the newline before the header, so the start is taken from group 2, the
        // first digit of the number. The closing word boundary keeps words such as "object" from
        // matching.
        static const std::regex header(R"((^|\n)(\d+) (\d+) obj\b)");
        for (auto it = std::sregex_iterator(text_.begin(), text_.end(), header); it != std::sregex_iterator(); ++it) {
            const auto& match = *it;
            const size_t start = static_cast<size_t>(match.position(2));
            // If a number occurs twice, the later header replaces the earlier one.
            offsets_[static_cast<uint32_t>(std::stoul(match[2].str()))] = start;
        }
    }

    const std::map<uint32_t, size_t>& Offsets() const { return offsets_; }

    // Parses the indirect object at its header.
    std::shared_ptr<PDFObjectIndirect> Parse(uint32_t number)
    {
        // Throws std::out_of_range for a number without a header, so callers check first or take
        // the number from Offsets().
        const size_t start = offsets_.at(number);
        MemoryInputBuffer buffer(text_.data() + start, static_cast<int32_t>(text_.size() - start));
        int64_t parsedNumber = 0;
        // The object number is consumed here and then passed on, because Load_Indirect_Object
        // continues from the token after it.
        if (!CToken::Load_Token_Int(buffer, parsedNumber) || parsedNumber != number)
            return nullptr;
        PDFObjectParser parser(buffer, this);
        return parser.Load_Indirect_Object(number);
    }

    // Resolves a reference by parsing the target on first use and remembering the outcome. The
    // returned pointer is not the caller's to delete: it belongs to cache_ or is the shared null
    // object.
    PDFObject* LoadObjByRef(const PDFObjectReference& reference) override
    {
        const uint32_t number = reference.GetNumber();
        auto cached = cache_.find(number);
        // A null cache entry records a parse that failed, so the object is not parsed again.
        if (cached != cache_.end())
            return cached->second ? cached->second->GetValue().get() : SharedNullObject();
        // An object that is still being parsed answers as null. Without this, a value that needs
        // its own object, directly or through others, would recurse without end.
        if (!offsets_.count(number) || resolving_.count(number))
            return SharedNullObject();
        resolving_.insert(number);
        std::shared_ptr<PDFObjectIndirect> object = Parse(number);
        resolving_.erase(number);
        cache_[number] = object;
        return object && object->GetValue() ? object->GetValue().get() : SharedNullObject();
    }
    // The file serves lookups alone, so the remaining interface methods do nothing and report no
    // result.
    std::shared_ptr<PDFObjectReference> AddObject(std::shared_ptr<PDFObject>) override { return nullptr; }
    void UpdateObject(int32_t, std::shared_ptr<PDFObject>) override {}
    bool Decode_Stream(PDFObjectStream&) override { return false; }

private:
    // The values in offsets_ are positions in this text, so it must stay unchanged after
    // construction.
    std::string text_;
    std::map<uint32_t, size_t> offsets_;
    std::map<uint32_t, std::shared_ptr<PDFObjectIndirect>> cache_;
    std::set<uint32_t> resolving_;
};

// Escapes the quote and the backslash only; other bytes pass through, so the input must hold no
// control characters.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: with a signed char, a byte such as 0xE9 would be negative and
    // index before the table. Here it gives "e9".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Runs the name through the writer so that the JSON holds its written form, with #-escapes. The
// writer puts a space after an empty name, and that space is cut off here.
std::string NameText(const std::string& name)
{
    PDFObjectName object(name);
    std::string written = Saved(object);
    if (written == "/ ")
        written = "/";
    return written;
}

// Declared early because Json and JsonDictionary call each other for nested values.
std::string Json(const PDFObject* object);

std::string JsonDictionary(const PDFObjectDictionary::Entries& entries)
{
    std::string out = "{";
    for (const auto& [key, value] : entries) {
        if (out.size() > 1)
            out += ",";
        out += JsonString(NameText(key)) + ":" + Json(value.get());
    }
    return out + "}";
}

// The stream's dictionary as it stood in the file: governing entries from
// their fields, the others as kept.
std::string JsonStreamDictionary(const PDFObjectStream& stream)
{
    PDFObjectDictionary dictionary;
    // A length given by reference is shown as that reference, not as the number it resolved to,
    // since this JSON describes the dictionary as written.
    if (stream.GetLengthReference())
        dictionary.Set("Length", *stream.GetLengthReference());
    else
        dictionary.Set("Length", PDFObjectInt(stream.GetDeclaredLength()));
    // A key is listed once for each form its value can take, as a name, array, dictionary or
    // reference; the forms that are absent are null and are skipped below.
    const std::pair<const char*, const PDFObject*> fields[] = {
        {"Filter", stream.GetFilterName()}, {"Filter", stream.GetFilterArray()},
        {"Filter", stream.GetFilterReference()}, {"DecodeParms", stream.GetDecodeParmsDictionary()},
        {"DecodeParms", stream.GetDecodeParmsArray()}, {"DecodeParms", stream.GetDecodeParmsReference()},
        {"F", stream.GetFileSpecification()}, {"FFilter", stream.GetFileFilterName()},
        {"FFilter", stream.GetFileFilterArray()}, {"FDecodeParms", stream.GetFileDecodeParmsDictionary()},
        {"FDecodeParms", stream.GetFileDecodeParmsArray()},
    };
    for (const auto& [key, value] : fields) {
        if (value)
            dictionary.Set(key, *value);
    }
    // Zero stands for an absent DL entry.
    if (stream.GetDecodedLength() != 0)
        dictionary.Set("DL", PDFObjectInt(stream.GetDecodedLength()));
    for (const auto& [key, value] : stream.GetEntries())
        dictionary.Set(key, *value);
    return JsonDictionary(dictionary.GetEntries());
}

std::string Json(const PDFObject* object)
{
    if (!object)
        return "null";
    switch (object->GetType()) {
    case EPOT_Null: return "null";
    case EPOT_Bool: return PDFObjectCast<PDFObjectBool>(object)->GetValue() ? "true" : "false";
    case EPOT_Int: return std::to_string(PDFObjectCast<PDFObjectInt>(object)->GetIntValue());
    case EPOT_Real: {
        char text[64];
        // Nine significant digits are enough to tell any two floats apart. The price is that
        // rounding in the float becomes visible: .001 prints as 0.00100000005.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(PDFObjectCast<PDFObjectReal>(object)->GetRealValue()));
        return text;
    }
    case EPOT_Name: return JsonString(NameText(PDFObjectCast<PDFObjectName>(object)->GetValue()));
    case EPOT_Literal:
    case EPOT_Hex_String: {
        const PDFObjectString* string = AsString(object);
        std::string units;
        // UTF-16 units go out as plain numbers, so no JSON escaping is needed; the letter A
        // becomes 65.
        for (char16_t unit : string->GetTextString())
            units += (units.empty() ? "" : ",") + std::to_string(static_cast<int>(unit));
        return "{\"bytes\":\"" + Hex(string->GetBytes()) + "\",\"text\":[" + units + "]}";
    }
    case EPOT_Reference: {
        const auto* reference = PDFObjectCast<PDFObjectReference>(object);
        // References are printed, not followed. The page names its parent and the parent lists the
        // page, so following them would not end.
        return "\"" + std::to_string(reference->GetNumber()) + " " + std::to_string(reference->GetGeneration()) + " R\"";
    }
    case EPOT_Array: {
        const auto* array = PDFObjectCast<PDFObjectArray>(object);
        std::string out = "[";
        for (size_t i = 0; i < array->GetCount(); ++i)
            out += (i ? "," : "") + Json(array->Get(i));
        return out + "]";
    }
    case EPOT_Dictionary: return JsonDictionary(PDFObjectCast<PDFObjectDictionary>(object)->GetEntries());
    case EPOT_Stream:
        // Only the dictionary is emitted; the stream's data takes no part in the comparison.
        return "{\"stream\":{\"dict\":" + JsonStreamDictionary(*PDFObjectCast<PDFObjectStream>(object)) + "}}";
    default: return "\"unexpected kind\"";
    }
}

// Writes the value back and parses the text again.
std::unique_ptr<PDFObject> WriteAndReparse(PDFObject& value)
{
    const std::string text = Saved(value);
    MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    // No file is given, so nothing can be looked up while parsing. The test therefore sends only
    // values that are not streams through here.
    PDFObjectParser parser(buffer, nullptr);
    return parser.Load_Object(0, 0);
}

} // namespace

TEST(CosQdfOracle, EveryObjectMatchesQpdfJson)
{
    const fs::path dir = fs::path(ZURA_TEST_BINARY_DIR) / "cos_qdf_oracle";
    fs::create_directories(dir);
    const fs::path source = dir / "source.pdf", qdf = dir / "source.qdf.pdf", qpdfJson = dir / "qpdf.json",
                   ourJson = dir / "ours.json";
    {
        // The inner scope closes the stream, so the bytes are on disk before qpdf starts.
        std::ofstream out(source, std::ios::binary);
        out << MakeSourcePdf();
    }
    // qpdf exits 0, or 3 for warnings only.
    const int converted = RunCommand("qpdf --qdf --object-streams=disable " + Quote(source) + " " + Quote(qdf));
    // WEXITSTATUS has a meaning only after WIFEXITED holds. If qpdf is not installed the shell
    // exits with 127, and the test fails here.
    ASSERT_TRUE(WIFEXITED(converted) && (WEXITSTATUS(converted) == 0 || WEXITSTATUS(converted) == 3));
    // The JSON is taken from the QDF file, not from the source, so both sides use the same object
    // numbers.
    const int dumped = RunCommand("qpdf --json=2 --json-key=qpdf " + Quote(qdf) + " > " + Quote(qpdfJson));
    ASSERT_TRUE(WIFEXITED(dumped) && (WEXITSTATUS(dumped) == 0 || WEXITSTATUS(dumped) == 3));

    QdfFile file(ReadFile(qdf));
    // The source has five objects, and QDF form moves the stream's length into an object of its
    // own, which makes at least six.
    ASSERT_GE(file.Offsets().size(), 6u);
    std::string json = "{";
    int streams = 0;
    for (const auto& [number, offset] : file.Offsets()) {
        std::shared_ptr<PDFObjectIndirect> object = file.Parse(number);
        ASSERT_TRUE(object && object->GetValue()) << "object " << number;
        PDFObject& value = *object->GetValue();
        std::string entry;
        if (auto* stream = PDFObjectCast<PDFObjectStream>(&value)) {
            ++streams;
            // The length is a reference in QDF form, so this holds only if the parser went through
            // LoadObjByRef.
            EXPECT_TRUE(stream->IsLengthResolved());
            EXPECT_GT(stream->GetDeclaredLength(), 0);
            entry = Json(&value);
        } else {
            std::unique_ptr<PDFObject> again = WriteAndReparse(value);
            ASSERT_TRUE(again) << "object " << number;
            // The exemption covers an object that is itself a real; a dictionary or array that
            // contains reals must still pass IsEqual.
            EXPECT_TRUE(value.IsEqual(again.get()) || value.GetType() == EPOT_Real) << "object " << number;
            // Built from the reparsed value, so an error in either the parser or the writer
            // reaches the comparison.
            entry = "{\"value\":" + Json(again.get()) + "}";
        }
        // Keys take the form obj:5 0 R, with the generation that was read from the object header.
        json += std::string(json.size() > 1 ? "," : "") + "\"obj:" + std::to_string(number) + " " +
            std::to_string(object->GetGeneration()) + " R\":" + entry;
    }
    json += "}";
    EXPECT_GE(streams, 1);
    {
        // Closed by its scope as well, so the script reads a complete file.
        std::ofstream out(ourJson, std::ios::binary);
        out << json;
    }
    const std::string compare = std::string("/usr/bin/python3 ") + ZURA_TEST_SOURCE_DIR +
        "/cos/cos_qdf_oracle_compare.py " + Quote(qpdfJson) + " " + Quote(ourJson);
    EXPECT_EQ(RunCommand(compare), 0);
}
