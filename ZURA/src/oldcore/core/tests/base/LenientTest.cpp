#include "base/Core_Exception.h"
#include "base/Lenient.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Core;

namespace {

struct Entry {
    DiagnosticKind kind;
    int64_t object;
    int64_t offset;
    std::string text;
};

class ListSink : public IDiagnosticSink {
public:
    void ReportDiagnostic(DiagnosticKind kind, int64_t object, int64_t offset, const std::string& text) override
    {
        entries.push_back({kind, object, offset, text});
    }
    std::vector<Entry> entries;
};

} // namespace

// A failed step gives no value and one entry that names what was skipped,
// the error's bare message (without the source location CORE_THROW adds) and
// what was done instead; a step that runs through records nothing.
TEST(LenientRead, AFailedStepIsRecordedAsDamageWithItsBareMessage)
{
    ListSink sink;
    const LenientRead read{.sink = &sink,
        .what = "the matrix cannot be read",
        .outcome = "the identity is used",
        .object = 12,
        .offset = 3456};

    std::optional<int> value =
        ReadLeniently(read, []() -> int { CORE_THROW(CObjects_Exception, ECE_WrongObjectValue, "Array not matrix"); });
    EXPECT_FALSE(value.has_value());
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].kind, EDK_Damaged);
    EXPECT_EQ(sink.entries[0].object, 12);
    EXPECT_EQ(sink.entries[0].offset, 3456);
    EXPECT_EQ(sink.entries[0].text, "the matrix cannot be read (Array not matrix); the identity is used");

    EXPECT_EQ(ReadLeniently(read, [] { return 7; }), std::optional<int>(7));
    bool ran = false;
    EXPECT_TRUE(ReadLeniently(read, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(sink.entries.size(), 1u);

    EXPECT_FALSE(ReadLeniently({.sink = &sink, .what = "a step failed"}, [] { throw std::logic_error(""); }));
    ASSERT_EQ(sink.entries.size(), 2u);
    EXPECT_EQ(sink.entries[1].text, "a step failed");
    EXPECT_EQ(sink.entries[1].object, -1);
    EXPECT_EQ(sink.entries[1].offset, -1);
}

// Naming a class narrows what is skipped: anything else is not damage the
// caller chose to survive and passes unrecorded.
TEST(LenientRead, OnlyTheNamedClassIsSkipped)
{
    ListSink sink;
    const LenientRead read{.sink = &sink, .what = "x"};
    EXPECT_THROW(ReadLeniently<CCore_Exception>(read, [] { throw std::logic_error("a fault of the caller"); }),
        std::logic_error);
    EXPECT_TRUE(sink.entries.empty());
    EXPECT_FALSE(ReadLeniently<CCore_Exception>(read, [] { throw CFont_Exception(ECE_WrongObjectType, "Bad"); }));
    EXPECT_EQ(sink.entries.size(), 1u);
}

// Without a sink the step is still skipped; a catch-all records an exception
// of any type.
TEST(LenientRead, CatchAllsAndCallersWithoutAFile)
{
    EXPECT_FALSE(ReadLeniently({.what = "no file"}, [] { throw std::runtime_error("lost"); }));

    ListSink sink;
    try {
        throw 42;
    } catch (...) {
        RecordCurrentError({.sink = &sink, .what = "a page cannot be loaded", .outcome = "it is loaded later"});
    }
    try {
        throw CPages_Tree_Exception(ECE_BadPage, "Bad page");
    } catch (...) {
        RecordCurrentError({.sink = &sink, .what = "a page cannot be loaded"});
    }
    ASSERT_EQ(sink.entries.size(), 2u);
    EXPECT_EQ(sink.entries[0].text,
        "a page cannot be loaded (an exception that is not a standard one); it is loaded later");
    EXPECT_EQ(sink.entries[1].text, "a page cannot be loaded (Bad page)");
}
