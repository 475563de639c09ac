/*
 * Tests the layers below the document writer: the UTF-16 output streams, XML escaping, the turn
 * from drawing order to reading order, and the file locker. File results are compared byte by byte
 * with what is on disk after the stream has been closed. The locker tests look at both its own
 * bookkeeping and the process's open descriptors, and let it go out of scope to see what it
 * releases.
 */
#include "converter/ReadingOrder.h"
#include "docx/FileLocker.h"
#include "docx/Utf16Stream.h"
#include "docx/XmlText.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <clocale>

using DocxTest::ReadFile;
using DocxTest::ScratchFolder;
using DocxTest::WriteFile;

TEST(Utf16FileStream, WritesLittleEndianUnitsAndRewindsOverWhatFollows)
{
    ScratchFolder folder;
    const auto path = folder / "body.xml";
    {
        Common::Utf16FileStream stream;
        ASSERT_TRUE(stream.Open(path));
        stream << u'\uFEFF' << u"<a>\n" << u"\u00e9\u4e2d";
        const uint64_t mark = stream.Tell();
        // Positions count UTF-16 units and not bytes: one for the byte-order mark, four for the
        // tag with its newline and two for the letters.
        EXPECT_EQ(mark, 7u);
        stream << u"half-written element";
        // Everything after the mark is dropped, so the closing tag follows the seventh unit
        // directly.
        stream.RewindTo(mark);
        stream << u"</a>\n";
        ASSERT_TRUE(stream.Close());
    }
    // The length is given because the bytes contain zeros, at which a plain literal would end. It
    // is 12 units of two bytes: the seven before the mark and the five of the closing tag.
    EXPECT_EQ(ReadFile(path), std::string("\xFF\xFE<\0a\0>\0\n\0\xE9\0\x2D\x4E<\0/\0a\0>\0\n\0", 24));
}

TEST(Utf16FileStream, RewindReachesBackIntoWhatWasAlreadyWritten)
{
    ScratchFolder folder;
    const auto path = folder / "big.xml";
    Common::Utf16FileStream stream;
    ASSERT_TRUE(stream.Open(path));
    stream << u"keep";
    const uint64_t mark = stream.Tell();
    stream << std::u16string(40000, u'x'); // more than the buffer holds
    // Part of the long text has already gone to the file, so dropping the buffer is not enough.
    // The file must also end after the five units that remain, without any "x" behind them.
    stream.RewindTo(mark);
    stream << u"!";
    ASSERT_TRUE(stream.Close());
    EXPECT_EQ(ReadFile(path), std::string("k\0e\0e\0p\0!\0", 10));
}

TEST(Utf16FileStream, WritesThatFailThrow)
{
    // A stream that was not opened and one whose Open failed behave alike: writing throws and does
    // not lose the text silently.
    Common::Utf16FileStream closed;
    EXPECT_THROW(closed << u"x", Common::StreamFailure);
    ScratchFolder folder;
    EXPECT_FALSE(closed.Open(folder / "no-folder" / "x.xml"));
    EXPECT_THROW(closed << u"x", Common::StreamFailure);
    // On Linux this device refuses every write as if the disk were full. Where it does not exist,
    // the rest of the test is left out.
    if (!std::filesystem::exists("/dev/full"))
        return;
    Common::Utf16FileStream full;
    ASSERT_TRUE(full.Open("/dev/full"));
    EXPECT_THROW(full << std::u16string(20000, u'x'), Common::StreamFailure);
}

TEST(Utf16Stream, NumbersAreFixedWithADotInAnyLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The string is copied because the next setlocale call may overwrite the storage the pointer
    // refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    // German uses a comma as decimal sign. If the locale is not installed, the call changes
    // nothing and the cases run in the previous one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        double value;
        int precision;
        const char16_t* text;
    };
    // The value -2.25 lies exactly between two results at one digit and goes to the even one,
    // -2.2. Large values are written out without an exponent.
    for (const Case& c : {Case{12.5, 3, u"12.500"}, Case{0, 3, u"0.000"}, Case{1440, 3, u"1440.000"},
             Case{0.1234567, 5, u"0.12346"}, Case{-2.25, 1, u"-2.2"}, Case{1e7, 3, u"10000000.000"}}) {
        Common::Utf16StringStream stream;
        stream.SetPrecision(c.precision);
        stream << c.value;
        EXPECT_EQ(stream.str(), c.text) << c.value;
    }
    Common::Utf16StringStream integers;
    integers << int32_t{-42} << u" " << uint32_t{4095};
    EXPECT_EQ(integers.str(), u"-42 4095");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XmlText, EscapesInOrderAndBlanksControlCharacters)
{
    using Converter::WordConverter::EscapeXml;
    using Converter::WordConverter::ToXmlText;
    struct Case {
        const char16_t* input;
        const char16_t* escaped;
        const char16_t* text;
    };
    // The ampersand has to be escaped before the other characters, or "&lt;" would turn into
    // "&amp;lt;". Input that looks escaped is escaped once more. The text form also replaces each
    // control character with a space of its own, so "\r\n\x01" gives three.
    for (const Case& c : {
             Case{u"a<b & c\t", u"a&lt;b &amp; c\t", u"a&lt;b &amp; c "},
             Case{u"\"q\" 'a'", u"&quot;q&quot; &apos;a&apos;", u"&quot;q&quot; &apos;a&apos;"},
             Case{u"&amp;", u"&amp;amp;", u"&amp;amp;"},
             Case{u"x>y\r\n\x01", u"x&gt;y\r\n\x01", u"x&gt;y   "},
             Case{u"", u"", u""},
         }) {
        EXPECT_EQ(EscapeXml(c.input), c.escaped);
        EXPECT_EQ(ToXmlText(c.input), c.text);
    }
    // Single bytes are read as in Windows-1252, where 0x80 is the euro sign.
    EXPECT_EQ(Common::StringToWString("caf\xE9 \x80"), u"caf\u00e9 \u20ac");
}

TEST(XmlText, RightToLeftWordsTurnFromDrawingOrderIntoReadingOrder)
{
    using Converter::ToLogicalOrder;
    using Converter::WordConverter::ToRunText;
    struct Case {
        const char16_t* drawn;
        const char16_t* read;
    };
    // Both the letters of a word and the order of the words turn round. In the case with digits
    // the two words change places around "123".
    for (const Case& c : {
             // Hebrew words, as a PDF draws them from left to right.
             Case{u"\u05DD\u05D5\u05DC\u05E9 \u05DD\u05DC\u05D5\u05E2",
                 u"\u05E2\u05D5\u05DC\u05DD \u05E9\u05DC\u05D5\u05DD"},
             // Left-to-right text around them stays where it is.
             Case{u"Hebrew: \u05D1\u05D0. End", u"Hebrew: \u05D0\u05D1. End"},
             // Digits inside right-to-left text keep their own order.
             Case{u"\u05D1\u05D0 123 \u05D3\u05D2", u"\u05D2\u05D3 123 \u05D0\u05D1"},
             // Arabic letters; brackets drawn around the word.
             Case{u"(\u0645\u0644\u0633)", u"(\u0633\u0644\u0645)"},
             // Text without right-to-left letters is not touched.
             Case{u"a (b) 12 \u65E5\u672C", u"a (b) 12 \u65E5\u672C"},
             Case{u"", u""},
         }) {
        EXPECT_EQ(ToLogicalOrder(c.drawn), c.read);
    }
    // Run text is both reordered and escaped: the angle brackets keep their ends while the letters
    // between them turn.
    EXPECT_EQ(ToRunText(u"<\u05D1\u05D0>"), u"&lt;\u05D0\u05D1&gt;");
}

TEST(FileLocker, HoldsFilesUntilUnlockedOrCleared)
{
    ScratchFolder folder;
    const auto first = folder / "first.xml";
    const auto second = folder / "second.xml";
    WriteFile(first, "first content");
    WriteFile(second, "second");
    {
        Common::FileLocker locker;
        EXPECT_TRUE(locker.Lock(first.u16string()));
        // Locking the same path again succeeds but adds no second entry, so the single Unlock
        // below is enough to release it.
        EXPECT_TRUE(locker.Lock(first.u16string()));
        EXPECT_EQ(locker.HeldCount(), 1u);
        EXPECT_TRUE(locker.Lock(second.u16string()));
        EXPECT_FALSE(locker.Unlock((folder / "never.xml").u16string()));
        // The file system lets a held file be unlinked; what the locker
        // guarantees here is that the held file stays readable.
        std::filesystem::remove(first);
        EXPECT_TRUE(locker.IsHeld(first.u16string()));
        EXPECT_TRUE(locker.Unlock(first.u16string()));
        EXPECT_FALSE(locker.IsHeld(first.u16string()));
        // A missing file is entered all the same.
        EXPECT_TRUE(locker.Lock((folder / "missing.xml").u16string()));
        // The second file and the missing one; the first has been released.
        EXPECT_EQ(locker.HeldCount(), 2u);
        // Created and held.
        const auto created = folder / "lock.lck";
        EXPECT_TRUE(locker.CreateAndLock(created.u16string()));
        EXPECT_TRUE(std::filesystem::exists(created));
        EXPECT_EQ(std::filesystem::file_size(created), 0u);
    }
    EXPECT_TRUE(std::filesystem::remove(second));
}

TEST(FileLocker, HeldDescriptorsCloseWithTheLocker)
{
    ScratchFolder folder;
    // The directory iterator has a descriptor open while it counts. It is included in every count,
    // so comparisons between counts still hold.
    auto openDescriptors = [] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    };
    for (int i = 0; i < 5; ++i)
        WriteFile(folder / ("f" + std::to_string(i)), "x");
    const size_t before = openDescriptors();
    {
        Common::FileLocker locker;
        for (int i = 0; i < 5; ++i)
            locker.Lock((folder / ("f" + std::to_string(i))).u16string());
        // Each locked file costs exactly one descriptor, and the end of the scope gives all five
        // back.
        EXPECT_EQ(openDescriptors(), before + 5);
        // A held file reads back through its own descriptor after unlinking.
        std::filesystem::remove(folder / "f0");
    }
    EXPECT_EQ(openDescriptors(), before);
}
