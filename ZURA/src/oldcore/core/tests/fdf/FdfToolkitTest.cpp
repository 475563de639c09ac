// The FDF toolkit's calls: documents written and read back, files written
// the way other programs write them (no cross-reference table), the buffer
// protocol and result codes, and damaged or hostile files.
#include "flate_stream_test_util.h"
#include "loader_test_util.h"

#include "fdf/FDFToolkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace Core;

namespace {

// The two-call protocol: the length, then the bytes.
int32_t GetValue(FDFDoc doc, const std::string& name, std::string& value)
{
    // The first result is ignored: for a missing field needed stays 0, and the second call returns
    // the code that matters. The buffer has exactly the reported length, so the call must not ask
    // for room for a terminator.
    size_t needed = 0;
    FDFGetValue(doc, name.c_str(), nullptr, 0, &needed);
    std::string buffer(needed, '\0');
    const int32_t result = FDFGetValue(doc, name.c_str(), buffer.data(), buffer.size(), &needed);
    // Emptied on failure, so that a caller reusing the string cannot mistake an earlier value for
    // this one.
    value = result == kFDFOk ? buffer : std::string();
    return result;
}

// Every name in order, or the first failing result.
std::vector<std::string> Names(FDFDoc doc, int32_t& result)
{
    // The name returned last is the cursor for the next call, and an empty name starts the walk.
    std::vector<std::string> names;
    std::string previous;
    for (;;) {
        size_t needed = 0;
        FDFNextFieldName(doc, previous.c_str(), nullptr, 0, &needed);
        // The extra byte keeps buffer[0] readable when needed is 0, which is how the end of the
        // list is reported.
        std::string buffer(needed + 1, '\0');
        result = FDFNextFieldName(doc, previous.c_str(), buffer.data(), buffer.size(), &needed);
        if (result != kFDFOk || buffer[0] == 0)
            return names;
        // Going through c_str() drops the zero left by the extra byte; a direct copy would carry
        // it into the name and spoil the comparisons.
        previous = buffer.c_str();
        names.push_back(previous);
    }
}

// An FDF as pdftk writes it: no cross-reference table, nested /Kids,
// literal and hexadecimal strings, a button's state as a name.
const char* kOtherProgramFDF =
    "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n1 0 obj\n\n<<\n/FDF \n<<\n/Fields [\n"
    "<<\n/T (colour)\n/V (gr\\(ee\\)n)\n>> \n"
    "<<\n/T (person)\n/Kids [\n<<\n/T (address)\n/Kids [\n<<\n/T (zip)\n/V <3639303031>\n>>]\n>> \n"
    "<<\n/T (name)\n/V <FEFF03A9006D0065006700610029>\n>>]\n>> \n"
    "<<\n/T (agree)\n/V /Yes\n>> \n"
    "<<\n/T (notes)\n>>]\n>>\n>>\nendobj\n\ntrailer\n\n<<\n/Root 1 0 R\n>>\n%%EOF\n";

} // namespace

// The document is closed and opened again before its values are checked, so they can come only
// from the saved bytes.
TEST(FDFToolkit, WrittenDocumentReadsBackWithNestedNames)
{
    loadertest::TempDir dir;
    const std::string path = (dir.Path() / "out.fdf").string();
    FDFDoc doc = nullptr;
    ASSERT_EQ(FDFCreate(&doc), kFDFOk);
    // "Ωmega" in UTF-16BE: its Latin letters have a zero high byte.
    const char omega[] = "\xFE\xFF\x03\xA9\x00m\x00"
                         "e\x00g\x00"
                         "a\x00\x00";
    EXPECT_EQ(FDFSetValue(doc, "person.name", omega, false), kFDFOk);
    // Set between two fields of person on purpose: the order of the names read back shows how the
    // tree groups them.
    EXPECT_EQ(FDFSetValue(doc, "colour", "red", false), kFDFOk);
    EXPECT_EQ(FDFSetValue(doc, "person.address.zip", "69001", false), kFDFOk);
    // The only value set here with a true last argument; it reads back as the same plain text.
    EXPECT_EQ(FDFSetValue(doc, "agree", "Yes", true), kFDFOk);
    // Text that the scan which reads FDF files would take for an object
    // header and a trailer.
    EXPECT_EQ(FDFSetValue(doc, "note", "2 0 obj\ntrailer", false), kFDFOk);
    // A second value for a name replaces the first.
    EXPECT_EQ(FDFSetValue(doc, "colour", "green (light)", false), kFDFOk);
    EXPECT_EQ(FDFSave(doc, path.c_str()), kFDFOk);
    EXPECT_EQ(FDFClose(doc), kFDFOk);

    const std::string bytes = flatestream_test::ReadAll(path);
    // With position 0, rfind tests for a prefix only: the file must begin with the header and the
    // comment line of high bytes.
    EXPECT_EQ(bytes.rfind("%FDF-1.2\n%\xE2\xE3\xCF\xD3\n", 0), 0u);
    EXPECT_NE(bytes.find("trailer"), std::string::npos);
    // This rules out startxref as well, since that word contains xref.
    EXPECT_EQ(bytes.find("xref"), std::string::npos);
    // One field per partial name: person holds name and address.
    EXPECT_NE(bytes.find("/T(address)"), std::string::npos);
    EXPECT_EQ(bytes.find("/T(person.name)"), std::string::npos);

    ASSERT_EQ(FDFOpen(path.c_str(), 0, &doc), kFDFOk);
    int32_t result = -1;
    // The names follow the tree, not the order of the calls: person.address.zip was set after
    // colour but is listed under person, which came first. Setting colour a second time did not
    // move it.
    EXPECT_EQ(Names(doc, result),
        (std::vector<std::string>{"person.name", "person.address.zip", "colour", "agree", "note"}));
    EXPECT_EQ(result, kFDFOk);
    std::string value;
    EXPECT_EQ(GetValue(doc, "person.name", value), kFDFOk);
    // The array has 15 bytes: the mark (2), five characters (10), the 00 00 that ends the text (2)
    // and the zero the compiler adds (1). Taking off 3 leaves the 12 that belong to the value.
    EXPECT_EQ(value, std::string(omega, sizeof omega - 3));
    EXPECT_EQ(GetValue(doc, "colour", value), kFDFOk);
    EXPECT_EQ(value, "green (light)");
    EXPECT_EQ(GetValue(doc, "agree", value), kFDFOk);
    EXPECT_EQ(value, "Yes");
    EXPECT_EQ(GetValue(doc, "note", value), kFDFOk);
    EXPECT_EQ(value, "2 0 obj\ntrailer");
    FDFClose(doc);
}

// FDFSetValue gets a pointer and no length, so it must find the end of the text itself. These
// cases fix the rule: one zero byte ends 8-bit text, and a zero pair, counted in whole characters
// after the mark, ends UTF-16.
TEST(FDFToolkit, ValueLengthFollowsItsEncoding)
{
    struct Case {
        const char* what;
        // Built with an explicit length, because a std::string made from a bare literal would stop
        // at the first zero.
        std::string passed;
        std::string kept;
    };
    // In the third case the bytes after the mark are 01 00, 00 41 and 00 00. The zeros at offsets
    // 3 and 4 are neighbours but belong to two characters, so the text ends at offset 6 and six
    // bytes are kept. A bytewise search for two zeros would cut it at three.
    const Case cases[] = {
        {"8-bit text ends at its first zero", std::string("abc\0def", 7), "abc"},
        {"UTF-16 keeps characters whose high byte is zero",
            std::string("\xFE\xFF\x00"
                        "A\x00"
                        "B\x00\x00",
                8),
            std::string("\xFE\xFF\x00"
                        "A\x00"
                        "B",
                6)},
        {"UTF-16 is not ended by 00 00 across two characters",
            std::string("\xFE\xFF\x01\x00\x00"
                        "A\x00\x00",
                8),
            std::string("\xFE\xFF\x01\x00\x00"
                        "A",
                6)},
        {"the mark alone is an empty UTF-16 text", std::string("\xFE\xFF\x00\x00", 4), "\xFE\xFF"},
    };
    for (const Case& c : cases) {
        FDFDoc doc = nullptr;
        ASSERT_EQ(FDFCreate(&doc), kFDFOk);
        EXPECT_EQ(FDFSetValue(doc, "f", c.passed.c_str(), false), kFDFOk) << c.what;
        std::string value;
        EXPECT_EQ(GetValue(doc, "f", value), kFDFOk) << c.what;
        EXPECT_EQ(value, c.kept) << c.what;
        FDFClose(doc);
    }
}

// Covers forms the toolkit's own test above does not feed in: escaped parentheses, hexadecimal
// strings, /Kids two levels deep and a field without /V.
TEST(FDFToolkit, ReadsFileOfAnotherProgram)
{
    loadertest::TempDir dir;
    dir.Write("other.fdf", kOtherProgramFDF);
    const std::string path = (dir.Path() / "other.fdf").string();
    FDFDoc doc = nullptr;
    ASSERT_EQ(FDFOpen(path.c_str(), 0, &doc), kFDFOk);
    int32_t result = -1;
    // File order, with address before name inside person. Groups such as person and person.address
    // are not listed, only the fields at the ends of the tree.
    EXPECT_EQ(Names(doc, result),
        (std::vector<std::string>{"colour", "person.address.zip", "person.name", "agree", "notes"}));
    std::string value;
    EXPECT_EQ(GetValue(doc, "colour", value), kFDFOk);
    // The backslashes before the parentheses belong to the literal string's syntax and not to the
    // value.
    EXPECT_EQ(value, "gr(ee)n");
    EXPECT_EQ(GetValue(doc, "person.address.zip", value), kFDFOk);
    // The hexadecimal string <3639303031> holds the codes of the five digits.
    EXPECT_EQ(value, "69001");
    EXPECT_EQ(GetValue(doc, "person.name", value), kFDFOk);
    // The 28 hexadecimal digits give 14 bytes, mark included. The last character is 00 29, a
    // closing parenthesis, which has no special meaning inside a hexadecimal string.
    EXPECT_EQ(value,
        std::string("\xFE\xFF\x03\xA9\x00m\x00"
                    "e\x00g\x00"
                    "a\x00)",
            14));
    EXPECT_EQ(GetValue(doc, "agree", value), kFDFOk);
    // The name's slash is not part of the value, so a button's state reads like text.
    EXPECT_EQ(value, "Yes");
    // A field without /V is present without a value.
    EXPECT_EQ(GetValue(doc, "notes", value), kFDFNoValue);
    // Unlike notes, person is only a group: asking for it gives "not found" and not "no value".
    EXPECT_EQ(GetValue(doc, "person", value), kFDFFieldNotFound);
    FDFClose(doc);
}

TEST(FDFToolkit, BufferProtocolAndLookups)
{
    FDFDoc doc = nullptr;
    ASSERT_EQ(FDFCreate(&doc), kFDFOk);
    ASSERT_EQ(FDFSetValue(doc, "a", "value", false), kFDFOk);
    // Starts at a value no answer here has, so the check below shows that the call wrote it.
    size_t needed = 99;
    // Asking for the length is answered with "too short", not with success; callers must read
    // needed and not take the code for a failure.
    EXPECT_EQ(FDFGetValue(doc, "a", nullptr, 0, &needed), kFDFBufferTooShort);
    // Five is the length of the text alone, without a terminating zero.
    EXPECT_EQ(needed, 5u);
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(FDFGetValue(doc, "a", small, sizeof small, &needed), kFDFBufferTooShort);
    // A buffer that is too short is left untouched; no part of the value is copied into it.
    EXPECT_EQ(std::string(small, 4), "xxxx");
    // A larger buffer is filled with zeros past the value.
    char large[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(FDFGetValue(doc, "a", large, sizeof large, &needed), kFDFOk);
    EXPECT_EQ(std::string(large, 8), std::string("value\0\0\0", 8));
    EXPECT_EQ(FDFGetValue(doc, "a", large, sizeof large, nullptr), kFDFBadParameter);
    // A null buffer is accepted only together with size 0, the form that asks for the length.
    EXPECT_EQ(FDFGetValue(doc, "a", nullptr, 8, &needed), kFDFBadParameter);
    EXPECT_EQ(FDFGetValue(doc, "b", large, sizeof large, &needed), kFDFFieldNotFound);
    // After the last name an empty one; a name the document lacks is no
    // place to continue from.
    EXPECT_EQ(FDFNextFieldName(doc, "a", large, sizeof large, &needed), kFDFOk);
    // The end of the list is a success with length 0, which Names above relies on to stop.
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(large[0], 0);
    EXPECT_EQ(FDFNextFieldName(doc, "b", large, sizeof large, &needed), kFDFFieldNotFound);
    // Names that cannot be a field's.
    EXPECT_EQ(FDFSetValue(doc, "", "v", false), kFDFBadParameter);
    // A name made only of dots has nothing but empty partial names.
    EXPECT_EQ(FDFSetValue(doc, std::string(200, '.').c_str(), "v", false), kFDFBadParameter);
    FDFClose(doc);
}

// The null handle comes first, then a real document with one null argument at a time, so that the
// handle cannot be the cause of the later refusals.
TEST(FDFToolkit, EveryCallRefusesNullArguments)
{
    char buffer[8] = {};
    size_t needed = 0;
    FDFDoc doc = nullptr;
    EXPECT_EQ(FDFCreate(nullptr), kFDFBadParameter);
    EXPECT_EQ(FDFOpen(nullptr, 0, &doc), kFDFBadParameter);
    EXPECT_EQ(FDFOpen("x.fdf", 0, nullptr), kFDFBadParameter);
    EXPECT_EQ(FDFNextFieldName(nullptr, nullptr, buffer, sizeof buffer, &needed), kFDFBadParameter);
    EXPECT_EQ(FDFGetValue(nullptr, "a", buffer, sizeof buffer, &needed), kFDFBadParameter);
    EXPECT_EQ(FDFSetValue(nullptr, "a", "v", false), kFDFBadParameter);
    EXPECT_EQ(FDFSave(nullptr, "x.fdf"), kFDFBadParameter);
    EXPECT_EQ(FDFClose(nullptr), kFDFBadParameter);
    ASSERT_EQ(FDFCreate(&doc), kFDFOk);
    EXPECT_EQ(FDFGetValue(doc, nullptr, buffer, sizeof buffer, &needed), kFDFBadParameter);
    EXPECT_EQ(FDFSetValue(doc, nullptr, "v", false), kFDFBadParameter);
    EXPECT_EQ(FDFSetValue(doc, "a", nullptr, false), kFDFBadParameter);
    EXPECT_EQ(FDFSave(doc, nullptr), kFDFBadParameter);
    FDFClose(doc);
}

TEST(FDFToolkit, SaveFailuresAreReported)
{
    loadertest::TempDir dir;
    FDFDoc doc = nullptr;
    ASSERT_EQ(FDFCreate(&doc), kFDFOk);
    FDFSetValue(doc, "a", "v", false);
    // The parent directory does not exist, and saving does not create it. The same document is
    // saved successfully right after, so a failed save leaves it usable.
    EXPECT_EQ(FDFSave(doc, (dir.Path() / "missing" / "out.fdf").string().c_str()), kFDFFileError);
    // A file name need not be UTF-8: it is saved under its own bytes.
    EXPECT_EQ(FDFSave(doc, (dir.Path() / "\xFF.fdf").string().c_str()), kFDFOk);
    // Looks for the name on disk, since the result code alone would not show a name that had been
    // converted.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / "\xFF.fdf"));
    FDFClose(doc);
}

TEST(FDFToolkit, DamagedAndHostileFilesFailWithACode)
{
    // head stops inside the /Fields array and tail closes it, so whatever stands between them
    // becomes the field list.
    const std::string head = "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[";
    const std::string tail = "]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
    // One field wrapped in 100 /Kids levels. The text is well formed, so only its depth can be the
    // reason for refusing it.
    std::string deep = "<</T(d)/V(x)>>";
    for (int i = 0; i < 100; ++i)
        deep = "<</T(d)/Kids[" + deep + "]>>";
    // More elements than a field list may have (the count, not the kind of
    // element, is what is refused).
    std::string wide;
    for (int i = 0; i < 200000; ++i)
        wide += "0 ";
    struct Case {
        const char* name;
        std::string bytes;
        int32_t result;
    };
    // The truncated case keeps 60 bytes, which end just after the first field's /T, long before
    // the trailer. In kids_loop object 2 has 3 as its kid and 3 has 2, so a reader that followed
    // /Kids without a limit would never finish.
    const Case cases[] = {
        {"empty", "", kFDFBadFDF},
        {"not_fdf", "hello, world\n", kFDFBadFDF},
        {"truncated", std::string(kOtherProgramFDF).substr(0, 60), kFDFBadFDF},
        {"no_fdf_entry", "%FDF-1.2\n1 0 obj\n<</Fields[]>>\nendobj\ntrailer\n<</Root 1 0 R>>\n", kFDFBadFDF},
        {"kids_loop",
            "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[2 0 R]>>>>\nendobj\n2 0 obj\n<</T(a)/Kids[3 0 R]>>\nendobj\n"
            "3 0 obj\n<</T(b)/Kids[2 0 R]>>\nendobj\ntrailer\n<</Root 1 0 R>>\n",
            kFDFBadFDF},
        {"nested_too_deep", head + deep + tail, kFDFBadFDF},
        {"too_many_fields", head + wide + tail, kFDFBadFDF},
        // No /Fields: an FDF without form data.
        {"no_fields", "%FDF-1.2\n1 0 obj\n<</FDF<<>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n", kFDFOk},
    };
    loadertest::TempDir dir;
    for (const Case& c : cases) {
        dir.Write(c.name, c.bytes);
        const std::string path = (dir.Path() / c.name).string();
        // A fresh null handle for each case, so that the check below sees what this FDFOpen did
        // with it.
        FDFDoc doc = nullptr;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(FDFOpen(path.c_str(), 0, &doc), c.result) << c.name;
        // A wide margin for slow machines; it is there to catch time that grows out of proportion
        // to the file.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
        // A handle is given out exactly when opening succeeds, so a caller has nothing to close
        // after a failure.
        EXPECT_EQ(doc != nullptr, c.result == kFDFOk) << c.name;
        if (doc)
            FDFClose(doc);
    }
    FDFDoc doc = nullptr;
    // A missing file and a directory are both file errors, kept apart from kFDFBadFDF, which is
    // about content.
    EXPECT_EQ(FDFOpen((dir.Path() / "absent.fdf").string().c_str(), 0, &doc), kFDFFileError);
    EXPECT_EQ(FDFOpen(dir.Path().string().c_str(), 0, &doc), kFDFFileError);
    EXPECT_EQ(doc, nullptr);

    // A value of a kind no field takes opens, and is refused when asked for.
    dir.Write("dictionary_value", head + "<</T(a)/V<</X 1>>>><</T(b)/V(ok)>>" + tail);
    ASSERT_EQ(FDFOpen((dir.Path() / "dictionary_value").string().c_str(), 0, &doc), kFDFOk);
    std::string value;
    EXPECT_EQ(GetValue(doc, "a", value), kFDFBadFDF);
    EXPECT_EQ(GetValue(doc, "b", value), kFDFOk);
    FDFClose(doc);
}
