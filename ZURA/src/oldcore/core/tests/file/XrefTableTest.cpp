// The cross-reference table: classic entry lines, trailers, cross-reference
// stream rows and merging.
#include "file/PDF_Xref_Table.h"
#include "base/Core_Exception.h"
#include "cos/InputBuffer.h"
#include "cos/PDFObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::CPDF_Xref_Entry;
using Core::CPDF_Xref_Table;

namespace {

// Reads a subsection whose lines follow the count line "first count".
void ReadLines(CPDF_Xref_Table& table, const std::string& lines, int32_t first, int32_t count)
{
    // The length is passed along with the pointer, so the end of the text is the end of the data
    // and a subsection that claims more lines runs into it.
    Core::MemoryInputBuffer buffer(lines.data(), static_cast<int32_t>(lines.size()));
    table.Read_Subsection(buffer, first, count);
}

// A missing entry is reported with its number but does not stop the test, since a function that
// returns a value cannot use ASSERT. The caller's comparison then runs on a default entry.
CPDF_Xref_Entry EntryOf(const CPDF_Xref_Table& table, int32_t number)
{
    CPDF_Xref_Entry entry;
    EXPECT_TRUE(table.Get_Entry(number, entry)) << "object " << number;
    return entry;
}

} // namespace

TEST(XrefTable, SubsectionLinesOfEveryLineEnd)
{
    // The buffer stands after the count: the count line's own end comes first.
    struct Case {
        const char* name;
        std::string lines;
    } cases[] = {
        {"20 bytes CR LF", "\n0000000000 65535 f\r\n0000000017 00000 n\r\n0000000081 00002 n\r\n"},
        {"20 bytes space LF", "\n0000000000 65535 f \n0000000017 00000 n \n0000000081 00002 n \n"},
        {"20 bytes space CR", "\n0000000000 65535 f \r0000000017 00000 n \r0000000081 00002 n \r"},
        {"19 bytes LF", "\n0000000000 65535 f\n0000000017 00000 n\n0000000081 00002 n\n"},
        {"19 bytes CR", "\r0000000000 65535 f\r0000000017 00000 n\r0000000081 00002 n\r"},
    };
    // The same three entries must come out whether a line takes 19 or 20 bytes. Object 0 is free
    // and gets no entry, so three lines give two used ones, and the leading zeros do not change
    // the decimal value: 0000000017 is 17.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPDF_Xref_Table table;
        ReadLines(table, c.lines, 0, 3);
        EXPECT_FALSE(table.Has_Entry(0));
        EXPECT_EQ(EntryOf(table, 1).offset, 17);
        EXPECT_EQ(EntryOf(table, 2).offset, 81);
        EXPECT_EQ(EntryOf(table, 2).generation, 2);
        EXPECT_EQ(EntryOf(table, 2).kind, 1);
        EXPECT_EQ(table.Count_Used(), 2);
    }
}

TEST(XrefTable, NewerEntriesAreNeverReplaced)
{
    // Sections are read from the newest back to the oldest, so the first entry read for a number
    // stays. The second subsection covers objects 4 and 5: 4 is new and gets 100, while 5 keeps
    // 500 instead of taking 200.
    CPDF_Xref_Table table;
    ReadLines(table, "\n0000000500 00000 n\r\n", 5, 1);
    ReadLines(table, "\n0000000100 00000 n\r\n0000000200 00000 n\r\n", 4, 2);
    EXPECT_EQ(EntryOf(table, 5).offset, 500);
    EXPECT_EQ(EntryOf(table, 4).offset, 100);
}

TEST(XrefTable, CountBeyondTheDataStopsAtTheEnd)
{
    CPDF_Xref_Table table;
    // The count promises over two billion lines but the data holds one, and reading ends there
    // with that entry kept.
    ReadLines(table, "\n0000000017 00000 n\r\n", 1, 2147483647);
    EXPECT_EQ(table.Count_Used(), 1);
    // First number near the top of the range: numbers past it are not made.
    CPDF_Xref_Table high;
    // 2147483647 is the largest int32_t, so the first line still has a number and the second would
    // overflow. It is dropped without an exception.
    ReadLines(high, "\n0000000017 00000 n\r\n0000000018 00000 n\r\n", 2147483647, 2);
    EXPECT_EQ(high.Count_Used(), 1);
}

TEST(XrefTable, MalformedOffsetIsACoreException)
{
    // An offset with letters among its digits, one of blanks only, and a minus sign followed by
    // control bytes. None of them may pass as a number or as zero.
    const char* lines[] = {
        "\n00000abc17 00000 n\r\n",
        "\n           00000 n\r\n",
        "\n-\x01\x02\x03\x04\x05\x06\x07\x08\x09 00000 n\r\n",
    };
    for (const char* text : lines) {
        CPDF_Xref_Table table;
        EXPECT_THROW(ReadLines(table, text, 1, 1), Core::CToken_Exception) << text;
    }
}

TEST(XrefTable, TrailerValues)
{
    CPDF_Xref_Table table;
    // Object 9 makes the size at least 10, more than the 4 the trailer states.
    ReadLines(table, "\n0000000017 00000 n\r\n", 9, 1);
    Core::PDFObjectDictionary newer;
    newer.Set("Size", Core::PDFObjectInt(4));
    newer.Set("Prev", Core::PDFObjectInt(1000));
    newer.Set("Root", Core::PDFObjectReference(1, 0));
    table.Read_Trailer(newer);
    EXPECT_EQ(table.Get_Size(), 10) << "raised to one more than the largest number";
    EXPECT_EQ(table.Get_Prev(), 1000);

    // An older trailer only fills gaps. Its /Root 7 loses to the 1 already there, while /Info was
    // absent and is taken. An /ID that is not an array is ignored, so Get_ID stays null.
    Core::PDFObjectDictionary older;
    older.Set("Size", Core::PDFObjectInt(50));
    older.Set("Root", Core::PDFObjectReference(7, 0));
    older.Set("Info", Core::PDFObjectReference(8, 0));
    older.Set("ID", Core::PDFObjectName("NotAnArray"));
    older.Set("XRefStm", Core::PDFObjectInt(321));
    table.Read_Trailer(older);
    EXPECT_EQ(table.Get_Size(), 10) << "the first trailer fixes /Size";
    EXPECT_EQ(table.Get_Prev(), 1000) << "an absent /Prev leaves the value";
    EXPECT_EQ(static_cast<const Core::PDFObjectReference*>(table.Get_Root())->GetNumber(), 1u);
    EXPECT_EQ(static_cast<const Core::PDFObjectReference*>(table.Get_Info())->GetNumber(), 8u);
    EXPECT_EQ(table.Get_ID(), nullptr);
    EXPECT_EQ(table.Get_XRefStm(), 321);
}

TEST(XrefTable, StreamRows)
{
    {
        // /W [1 2 2]: 02 000A 0003 is object stream 10, index 3.
        CPDF_Xref_Table table;
        // Each row takes 1 + 2 + 2 = 5 bytes, and the index {5, 3} numbers the three rows 5, 6 and
        // 7. The second row is 01 0100 0000, in use at offset 256, with the high byte first.
        const uint8_t rows[] = {2, 0, 10, 0, 3, 1, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0};
        table.Read_Xref_Stream_Data(rows, sizeof rows, {1, 2, 2}, {5, 3});
        EXPECT_EQ(EntryOf(table, 5).kind, 2);
        EXPECT_EQ(EntryOf(table, 5).offset, 10);
        EXPECT_EQ(EntryOf(table, 5).generation, 3);
        EXPECT_EQ(EntryOf(table, 6).offset, 256);
        EXPECT_FALSE(table.Has_Entry(7)) << "type 0 is free";
    }
    {
        // /W [0 2 1]: every row is kind 1.
        CPDF_Xref_Table table;
        // A width of 0 for the type means the field is absent and type 1 is assumed. Rows are
        // three bytes long: 00 0F 00 is offset 15, generation 0, and 00 63 01 is offset 99,
        // generation 1.
        const uint8_t rows[] = {0, 15, 0, 0, 99, 1};
        table.Read_Xref_Stream_Data(rows, sizeof rows, {0, 2, 1}, {0, 2});
        EXPECT_EQ(EntryOf(table, 0).kind, 1);
        EXPECT_EQ(EntryOf(table, 1).offset, 99);
        EXPECT_EQ(EntryOf(table, 1).generation, 1);
    }
}

TEST(XrefTable, StreamIndexStopsAtTheEndOfTheData)
{
    CPDF_Xref_Table table;
    // Eight bytes at four to a row make two rows. The first index range uses both up, so the range
    // starting at 100 gets none, and the huge counts do no harm.
    const uint8_t rows[] = {1, 0, 20, 0, 1, 0, 30, 0};
    table.Read_Xref_Stream_Data(rows, sizeof rows, {1, 2, 1}, {0, 2147483647, 100, 2147483647});
    EXPECT_EQ(table.Count_Used(), 2);
    // Rows numbered near the top of the range are entered without a slot
    // for every number below them.
    CPDF_Xref_Table high;
    high.Read_Xref_Stream_Data(rows, sizeof rows, {1, 2, 1}, {2147483000, 2});
    EXPECT_EQ(high.Count_Used(), 2);
    EXPECT_EQ(EntryOf(high, 2147483001).offset, 30);
    // Unusable widths give no entries (and no endless loop over /Index).
    for (const std::vector<int64_t>& widths :
        std::vector<std::vector<int64_t>>{{0, 0, 0}, {1, 2}, {-1, 2, 1}, {1, 9, 1}}) {
        CPDF_Xref_Table unusable;
        unusable.Read_Xref_Stream_Data(rows, sizeof rows, widths, {0, 2147483647});
        EXPECT_EQ(unusable.Count_Used(), 0);
    }
}

TEST(XrefTable, MergeTakesTheNewerSection)
{
    // Unlike a second Read_Subsection or Read_Trailer, where what is already there wins, Merge
    // lets its argument win. Both tables hold object 2, which ends up at 900 instead of 30. Object
    // 1 is only in the older table and stays, and object 3 is added.
    CPDF_Xref_Table table;
    ReadLines(table, "\n0000000017 00000 n\r\n0000000030 00000 n\r\n", 1, 2);
    Core::PDFObjectDictionary trailer;
    trailer.Set("Root", Core::PDFObjectReference(1, 0));
    Core::PDFObjectArray id;
    id.Add(Core::PDFObjectHexString(std::string("old")));
    trailer.Set("ID", id);
    table.Read_Trailer(trailer);

    CPDF_Xref_Table newer;
    ReadLines(newer, "\n0000000900 00000 n\r\n0000000950 00000 n\r\n", 2, 2);
    Core::PDFObjectDictionary newerTrailer;
    newerTrailer.Set("Size", Core::PDFObjectInt(4));
    newerTrailer.Set("Prev", Core::PDFObjectInt(55));
    newerTrailer.Set("Root", Core::PDFObjectReference(3, 0));
    Core::PDFObjectArray newerId;
    newerId.Add(Core::PDFObjectHexString(std::string("new")));
    newerTrailer.Set("ID", newerId);
    newer.Read_Trailer(newerTrailer);

    table.Merge(newer);
    EXPECT_EQ(EntryOf(table, 1).offset, 17);
    EXPECT_EQ(EntryOf(table, 2).offset, 900);
    EXPECT_EQ(EntryOf(table, 3).offset, 950);
    EXPECT_EQ(table.Get_Size(), 4);
    EXPECT_EQ(table.Get_Prev(), 55);
    EXPECT_EQ(static_cast<const Core::PDFObjectReference*>(table.Get_Root())->GetNumber(), 3u);
    const auto* mergedId = Core::PDFObjectCast<Core::PDFObjectArray>(table.Get_ID());
    // Stops the test here, because the next line would go through a null pointer if the merged /ID
    // were not an array.
    ASSERT_NE(mergedId, nullptr);
    EXPECT_EQ(Core::AsString(mergedId->Get(0))->GetBytes(), "new");
}
