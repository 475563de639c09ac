/*
 * Builds information dictionaries in memory, reads them into a FileInfo and checks both the fields
 * and the dictionary that it builds for saving. Reading resolves references and turns values of
 * the wrong type into empty ones, while unknown keys are carried through. Defaults act when the
 * object is constructed and save options when the dictionary is built.
 */
#include "document/FileInfo.h"
#include "doc_test_util.h"

#include <gtest/gtest.h>

using namespace Core;

TEST(FileInfo, ReadsTextDatesTrappedAndKeepsUnknownKeys)
{
    CosTestFile file;
    file.Put(5, Str("Referenced title"));
    std::unique_ptr<PDFObjectDictionary> info(Dict({
        {"Title", Ref(5)},
        {"Author", Hex(std::string("\xFE\xFF\x04\x10\x00\x62", 6))},
        {"Subject", Int(5)},
        {"CreationDate", Str("D:20200102030405+02'00'")},
        {"ModDate", Int(3)},
        {"Trapped", Name("True")},
        {"Company", Str("ACME")},
        {"SourceModified", Ref(6)},
    }));
    FileInfo fileInfo(&file, *info, FileInfoDefaults{});
    EXPECT_EQ(fileInfo.title, u"Referenced title");
    // The bytes FE FF mark big-endian UTF-16, so 04 10 and 00 62 become U+0410 and the letter b.
    EXPECT_EQ(fileInfo.author, u"\u0410b");
    // An integer is no text, so the field is empty, and the built dictionary below has no /Subject
    // at all.
    EXPECT_EQ(fileInfo.subject, u"");
    EXPECT_EQ(fileInfo.trapped, u"True");
    EXPECT_EQ(fileInfo.GetCreationDate().ToString(), "D:20200102030405+02'00'");
    // An unusable date reads as all zeros; building the dictionary then writes a different
    // /ModDate in its place.
    EXPECT_EQ(fileInfo.GetModDate().ToString(), "D:00000000000000Z");

    std::shared_ptr<PDFObjectDictionary> written = fileInfo.BuildDictionary(FileInfoSaveOptions{});
    EXPECT_EQ(Text(written->Get("Company")), "(ACME)");
    // Object 6 was never put into the file: an unknown entry is kept as a reference and not
    // resolved.
    EXPECT_EQ(Text(written->Get("SourceModified")), "6 0 R");
    EXPECT_EQ(Text(written->Get("Title")), "(Referenced title)");
    EXPECT_EQ(AsString(written->Get("Author"))->GetTextString(), u"\u0410b");
    EXPECT_EQ(written->Get("Subject"), nullptr);
    EXPECT_EQ(Text(written->Get("Trapped")), "/True");
    EXPECT_EQ(Text(written->Get("CreationDate")), "(D:20200102030405+02'00')");
    ASSERT_TRUE(written->Get("ModDate"));
    EXPECT_NE(Text(written->Get("ModDate")), "(D:00000000000000Z)");
}

TEST(FileInfo, DefaultsAndSaveOptions)
{
    CosTestFile file;
    std::unique_ptr<PDFObjectDictionary> info(Dict({{"Trapped", Ref(3)}, {"Creator", Str("old")},
        {"CreationDate", Str("D:19990101000000Z")}}));
    FileInfo kept(&file, *info, FileInfoDefaults{u"", u"App"});
    EXPECT_EQ(kept.creator, u"App");
    EXPECT_EQ(kept.producer, u"App");
    EXPECT_EQ(kept.trapped, u"");
    EXPECT_EQ(kept.GetCreationDate().GetYear(), 1999); // only one default: dates kept

    // With both defaults given, the 1999 creation date is replaced.
    FileInfo stamped(&file, *info, FileInfoDefaults{u"Me", u"App"});
    EXPECT_NE(stamped.GetCreationDate().GetYear(), 1999);

    FileInfo empty(&file, FileInfoDefaults{});
    EXPECT_FALSE(empty.HasCreationDate());
    auto written = empty.BuildDictionary(FileInfoSaveOptions{u"Writer", u"Saver", u"\u0416 title"});
    // Building also changes the object itself: the creation date that was absent above is now set.
    EXPECT_TRUE(empty.HasCreationDate());
    EXPECT_EQ(Text(written->Get("Creator")), "(Saver)");
    EXPECT_EQ(Text(written->Get("Producer")), "(Saver)");
    EXPECT_EQ(Text(written->Get("Author")), "(Writer)");
    EXPECT_EQ(AsString(written->Get("Title"))->GetTextString(), u"\u0416 title");
    EXPECT_EQ(written->Get("Trapped"), nullptr);
}
