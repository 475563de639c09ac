/*
 * Compares the Word body writers with exact XML text in both dialects, Word 2003 XML and DOCX, and
 * checks the package's folders, relationships and archive. Property tests write to a memory stream
 * and compare its whole content; stream and package tests work in a scratch folder and read the
 * files back. The working folder is shared state, so tests that point it at a scratch folder set
 * it back to empty at their end. Expected strings include order, blanks and line ends, so a change
 * in any of these fails a test.
 */
#include "docx/MainStream.h"
#include "docx/OpenXMLDocument.h"
#include "docx/Properties.h"
#include "docx/WordErrors.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace Converter::WordConverter;
using Converter::Preprocessing::LinkPart;
using Converter::Preprocessing::LinkParts;
using DocxTest::Ascii;
using DocxTest::DecodeUtf16;
using DocxTest::ReadFile;
using DocxTest::ScratchFolder;

namespace {

// Builds links that differ only in their target. Start 0 and length 1 are fillers, as the id test
// that uses them looks at targets alone.
LinkParts Parts(std::initializer_list<const char16_t*> targets)
{
    LinkParts parts;
    for (const char16_t* target : targets)
        parts.push_back(std::make_shared<LinkPart>(target, 0, 1));
    return parts;
}

// A memory stream that fails once it holds a given number of units.
class FailingStream : public Common::Utf16StringStream {
public:
    explicit FailingStream(size_t limit) : limit_(limit) {}

protected:
    void Put(std::u16string_view text) override
    {
        // Checked before anything is appended, so a refused piece leaves no trace. Pieces of the
        // same element that went in earlier stay, and taking them back is up to the writer under
        // test.
        if (Tell() + text.size() > limit_)
            throw Common::StreamFailure("full");
        Common::Utf16StringStream::Put(text);
    }

private:
    size_t limit_;
};

std::string BodyText(const std::u16string& path)
{
    const std::string bytes = ReadFile(std::filesystem::path(path));
    // FF FE marks little-endian UTF-16 and "<" follows as 3C 00. The length 4 is given because the
    // literal holds a zero byte, where a plain C string would end.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    // The two bytes of the mark are cut off before decoding, so the expected texts start with the
    // XML declaration.
    return Ascii(DecodeUtf16(bytes.substr(2)));
}

} // namespace

// Runs the same calls in both dialects with an empty picture block as content, so the two expected
// texts show where prolog, attribute names and closing tags differ.
TEST(MainStream, PrologAndEpilogOfEachDialect)
{
    ScratchFolder folder;
    SetWorkingFolder(folder.Path().u16string());
    Common::FileLocker locker;
    // Without a package the body is a file of its own, created in the working folder, which is why
    // that is set first.
    MainStream wordml(true, 11, nullptr);
    wordml.Open(locker);
    wordml.BeginPicture();
    wordml.BeginPictureObject();
    wordml.EndPictureObject();
    wordml.EndPicture();
    // The open body is registered with the locker under its own path; Discard later takes the same
    // locker.
    EXPECT_TRUE(locker.IsHeld(wordml.Path()));
    EXPECT_EQ(std::filesystem::path(wordml.Path()).parent_path(), folder.Path());
    EXPECT_EQ(std::filesystem::path(wordml.Path()).extension(), ".xml");
    EXPECT_EQ(wordml.Finish(), 1);
    EXPECT_EQ(BodyText(wordml.Path()),
        "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?>\n"
        "<?mso-application progid=\"Word.Document\"?>\n"
        "<w:wordDocument\n"
        "xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"\n"
        "xmlns:v=\"urn:schemas-microsoft-com:vml\"\n"
        "xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\"\n"
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
        "xml:space=\"preserve\">\n"
        "<w:docPr>\n<w:view w:val=\"print\"/>\n<w:zoom w:percent=\"100\"/>\n</w:docPr>\n"
        // The picture block is run content in this dialect too.
        "<w:body>\n<w:p>\n<w:pPr>\n<w:spacing w:line=\"20\" w:line-rule=\"exact\"/>\n</w:pPr>\n"
        "<w:r>\n<w:pict>\n</w:pict>\n</w:r>\n</w:p>\n</w:body>\n</w:wordDocument>\n");
    // Deletes the file, yet Path still gives its name afterwards, which the next check relies on.
    wordml.Discard(locker);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(wordml.Path())));

    OpenXMLDocument package((folder / "package").u16string());
    MainStream docx(false, 12, &package);
    docx.Open(locker);
    docx.BeginPicture();
    docx.BeginPictureObject();
    docx.EndPictureObject();
    docx.EndPicture();
    // Here the package decides where the body goes, and the working folder plays no part.
    EXPECT_EQ(docx.Path(), package.GetDocumentPath());
    EXPECT_EQ(docx.Finish(), 0);
    EXPECT_EQ(BodyText(docx.Path()),
        "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?>\n"
        "<w:document\n"
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" \n"
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" \n"
        "xmlns:v=\"urn:schemas-microsoft-com:vml\"\n"
        "xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\"\n"
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
        "xml:space=\"preserve\">\n"
        "<w:body>\n<w:p>\n<w:pPr>\n<w:spacing w:line=\"20\" w:lineRule=\"exact\"/>\n</w:pPr>\n"
        "<w:r>\n<w:pict>\n</w:pict>\n</w:r>\n</w:p>\n</w:body>\n</w:document>\n");
    // Finish wrote the package's parts.
    EXPECT_EQ(package.Parts().size(), 7u);
    // An empty name brings back the temporary folder, so later tests do not write into a scratch
    // folder that is gone.
    SetWorkingFolder(u"");
}

TEST(MainStream, FinishTellsWhetherAnOldWordMustConvert)
{
    ScratchFolder folder;
    SetWorkingFolder(folder.Path().u16string());
    struct Case {
        bool useWord;
        int version;
        int result;
    };
    // Only a body for Word itself at version 11 gives 1. Versions 12 and 14 give 0, and so does
    // version 11 when the body goes into a package.
    for (const Case& c : {Case{true, 11, 1}, Case{true, 12, 0}, Case{true, 14, 0}, Case{false, 11, 0}}) {
        Common::FileLocker locker;
        OpenXMLDocument package((folder / ("p" + std::to_string(c.version))).u16string());
        // A body takes a package only when it is not the Word 2003 dialect; in the other cases the
        // package object stays unused.
        MainStream body(c.useWord, c.version, c.useWord ? nullptr : &package);
        body.Open(locker);
        EXPECT_EQ(body.Finish(), c.result) << c.useWord << " " << c.version;
    }
    SetWorkingFolder(u"");
}

TEST(MainStream, BodyThatCannotBeCreatedIsACriticalError)
{
    ScratchFolder folder;
    // A plain file where a folder is expected makes creation below it fail for each user, even one
    // whom permission bits would not stop.
    DocxTest::WriteFile(folder / "file", "not a folder");
    SetWorkingFolder((folder / "file").u16string());
    Common::FileLocker locker;
    MainStream body(true, 12, nullptr);
    EXPECT_THROW(body.Open(locker), Converter::CriticalDocumentException);
    // After a failed Open, Close reports false instead of throwing, so cleaning up needs no
    // special case.
    EXPECT_FALSE(body.Close());
    // The same obstacle for the other dialect: the package's folders would have to be made below a
    // plain file, and Open has to report it with the same exception.
    OpenXMLDocument package((folder / "file" / "package").u16string());
    MainStream docx(false, 12, &package);
    EXPECT_THROW(docx.Open(locker), Converter::CriticalDocumentException);
    SetWorkingFolder(u"");
}

TEST(MainStream, EmptyWorkingFolderMeansTheTemporaryFolder)
{
    SetWorkingFolder(u"");
    EXPECT_EQ(std::filesystem::path(GetWorkingFolder()), std::filesystem::temp_directory_path());
}

// Ids are handed out by target in order of first appearance and kept between calls, because text
// already written may refer to them.
TEST(MainStream, HyperlinkIdsStartAt4095AndOnlyGrow)
{
    MainStream body(false, 12, nullptr);
    auto ids = body.RegisterHyperlinks(Parts({u"A", u"B", u"A"}));
    // The second "A" takes no new id: three parts give two entries, 4095 and 4096.
    EXPECT_EQ(*ids, (HyperlinkIds{{u"A", u"rId4095"}, {u"B", u"rId4096"}}));
    // "B" is known from the first call, so "C" gets 4097, not 4098.
    ids = body.RegisterHyperlinks(Parts({u"B", u"C"}));
    EXPECT_EQ(ids->at(u"C"), u"rId4097");
    // A plain part takes an id like any other.
    ids = body.RegisterHyperlinks(Parts({u"", u"D"}));
    EXPECT_EQ(ids->at(u""), u"rId4098");
    EXPECT_EQ(ids->at(u"D"), u"rId4099");
    EXPECT_EQ(ids, body.Hyperlinks());
}

// A paragraph without runs still writes its properties, including a spacing of zero before and
// after. The number behind it checks that the stream's number format survives.
TEST(ParagraphProperty, EmptyParagraphAndNumbersAfterAProperty)
{
    Common::Utf16StringStream body;
    body.SetPrecision(5);
    ParagraphProperty paragraph(body, Dialect{12, true});
    paragraph.Reset(false);
    paragraph.WriteParagraph();
    // At five significant digits with trailing zeros kept, 12.5 reads "12.500".
    body << 12.5f;
    EXPECT_EQ(body.str(), u"<w:p>\n<w:pPr>\n<w:spacing w:before=\"0\" w:after=\"0\"/>\n</w:pPr>\n</w:p>\n12.500");
}

TEST(RunProperty, PropertiesInBothDialects)
{
    // The mask picks which properties a case may write; the values are the same for the cases
    // except for bold.
    struct Case {
        const char* name;
        uint32_t mask;
        bool docx;
        const char16_t* xml;
    };
    // A set bit alone is not enough: scale, fit text, strike and double strike are in some masks
    // but keep their initial values, and nothing is written for them.
    const Case cases[] = {
        {"bold italic 2003", kRunBold | kRunItalic | kRunFontSize, false,
            u"<w:sz w:val=\"24\"/>\n<w:sz-cs w:val=\"24\"/>\n<w:b w:val=\"on\"/>\n<w:b-cs w:val=\"on\"/>\n"
            u"<w:i w:val=\"on\"/>\n<w:i-cs w:val=\"on\"/>\n"},
        {"bold italic docx", kRunBold | kRunItalic | kRunFontSize, true,
            u"<w:sz w:val=\"24\"/>\n<w:szCs w:val=\"24\"/>\n<w:b w:val=\"on\"/>\n<w:bCs w:val=\"on\"/>\n"
            u"<w:i w:val=\"on\"/>\n<w:iCs w:val=\"on\"/>\n"},
        {"fonts docx", kRunFontName | kRunFontHint, true,
            u"<w:rFonts w:ascii=\"A&amp;B &quot;x&quot;\" w:hAnsi=\"A&amp;B &quot;x&quot;\" "
            u"w:eastAsia=\"A&amp;B &quot;x&quot;\" w:cs=\"A&amp;B &quot;x&quot;\" w:hint=\"eastAsia\"/>\n"},
        {"fonts 2003", kRunFontName, false,
            u"<w:rFonts w:ascii=\"A&amp;B &quot;x&quot;\" w:h-ansi=\"A&amp;B &quot;x&quot;\" "
            u"w:fareast=\"A&amp;B &quot;x&quot;\" w:cs=\"A&amp;B &quot;x&quot;\"/>\n"},
        {"neutral values", kRunScale | kRunFitText | kRunStrike, true, u""},
        {"spacing and position", kRunPosition | kRunSpacing | kRunDoubleStrike, false,
            u"<w:position w:val=\"-4\"/>\n<w:spacing w:val=\"0\"/>\n"}, // whole half points and twips
        {"colour", kRunColor, true, u"<w:color w:val=\"12ab34\"/>\n"},
        {"bold off", kRunBold, true, u""},
    };
    for (const Case& c : cases) {
        Common::Utf16StringStream out;
        RunProperty run(out, Dialect{12, c.docx});
        run.runMask = c.mask;
        run.fontName = u"A&B \"x\"";
        run.fontHint = u"eastAsia";
        run.fontSize = 24;
        // The case name is also a switch here: renaming "bold off" would turn bold on and break
        // that case.
        run.bold = std::string(c.name) != "bold off";
        run.italic = true;
        // These two come out as whole numbers: -3.5 as "-4" and 0.25 as "0". The zero spacing is
        // still written, unlike the neutral values above.
        run.position = -3.5f;
        run.spacing = 0.25f;
        run.color = 0x12AB34;
        EXPECT_EQ(run.GetRunPropertiesXml(), c.xml) << c.name;
    }
    Common::Utf16StringStream out;
    RunProperty run(out, Dialect{12, true});
    run.runMask = kRunColor;
    // A bit above the 24 colour bits must be dropped and the rest padded to six digits, so
    // 0x1000005 gives "000005".
    run.color = 0x1000005;
    EXPECT_EQ(run.GetRunPropertiesXml(), u"<w:color w:val=\"000005\"/>\n");
    // With values set, the same two bits now do write. Fit text comes before scale, whatever order
    // they were assigned in.
    run.runMask = kRunScale | kRunFitText;
    run.scale = 90;
    run.fitText = 12;
    EXPECT_EQ(run.GetRunPropertiesXml(), u"<w:fitText w:val=\"12\" w:id=\"0\"/>\n<w:w w:val=\"90\"/>\n");
}

// The text "ab<link<!" has nine units, and the parts cut it into 0 to 2, 3 to 6 and 7 to 8. Starts
// and lengths count the raw text, so the cut has to come before "<" grows into "&lt;".
TEST(RunProperty, LinkedPiecesInEachDialect)
{
    auto ids = std::make_shared<HyperlinkIds>(HyperlinkIds{{u"http://a", u"rId4095"}});
    // The last part starts at 8, inside the one before it, and reaches past the end of the text.
    // Its target must not appear in either dialect.
    LinkParts parts = {std::make_shared<LinkPart>(u"", 0, 3), std::make_shared<LinkPart>(u"http://a", 3, 4),
        std::make_shared<LinkPart>(u"mailto:x@y.z", 7, 2), std::make_shared<LinkPart>(u"skipped", 8, 5)};
    {
        // In Word 2003 XML the links sit inside one run, so the run properties are written once
        // for the three pieces.
        Common::Utf16StringStream out;
        RunProperty run(out, Dialect{12, false});
        run.runMask = kRunLinks | kRunBold;
        run.bold = true;
        run.links = parts;
        run.WriteFormattedRun(u"ab<link<!");
        EXPECT_EQ(out.str(),
            u"<w:r>\n<w:rPr>\n<w:b w:val=\"on\"/>\n<w:b-cs w:val=\"on\"/>\n</w:rPr>\n"
            u"<w:t>ab&lt;</w:t>\n"
            u"<w:hlink w:dest=\"http://a\">\n<w:t>link</w:t>\n</w:hlink>\n"
            u"<w:hlink w:dest=\"mailto:x@y.z\">\n<w:t>&lt;!</w:t>\n</w:hlink>\n</w:r>\n");
        // Writing a run uses up its mask, so properties have to be chosen anew for the next run.
        EXPECT_EQ(run.runMask, 0u);
    }
    {
        // Hyperlinks wrap whole runs in a DOCX body; a target without an id
        // keeps an empty hyperlink element.
        Common::Utf16StringStream out;
        RunProperty run(out, Dialect{12, true});
        run.hyperlinkIds = ids;
        run.runMask = kRunLinks;
        run.links = parts;
        run.WriteFormattedRun(u"ab<link<!");
        EXPECT_EQ(out.str(),
            u"<w:r>\n<w:rPr>\n</w:rPr>\n<w:t>ab&lt;</w:t>\n</w:r>\n"
            u"<w:hyperlink r:id=\"rId4095\">\n<w:r>\n<w:rPr>\n</w:rPr>\n<w:t>link</w:t>\n</w:r>\n"
            u"</w:hyperlink>\n"
            u"<w:hyperlink >\n<w:r>\n<w:rPr>\n</w:rPr>\n<w:t>&lt;!</w:t>\n</w:r>\n</w:hyperlink>\n");
    }
    {
        // Without the links bit the parts are not used; a DOCX run's
        // content never holds a hyperlink.
        Common::Utf16StringStream out;
        RunProperty run(out, Dialect{12, true});
        run.links = parts;
        // The tab comes out as a blank, the replacement ToXmlText makes for each unit below 32.
        EXPECT_EQ(run.GetRunTextXml(u"a\tb"), u"<w:t>a b</w:t>\n");
        run.runMask = kRunLinks;
        EXPECT_EQ(run.GetRunTextXml(u"ab<link<!"), u"<w:t>ab&lt;link&lt;!</w:t>\n");
    }
}

TEST(RunProperty, RightToLeftTextIsWrittenInReadingOrder)
{
    // The words of a Hebrew line as the page draws them, left to right.
    const std::u16string drawn = u"x \u05D1\u05D0 \u05D3\u05D2";
    const std::u16string read = u"<w:t>x \u05D2\u05D3 \u05D0\u05D1</w:t>\n";
    for (const bool docx : {false, true}) {
        Common::Utf16StringStream out;
        RunProperty run(out, Dialect{12, docx});
        EXPECT_EQ(run.GetRunTextXml(drawn), read);
        // Both ways of writing a run must reorder exactly once; a second pass would turn the words
        // back into drawn order.
        run.WriteFormattedRun(drawn);
        run.WritePlainRun(drawn);
        EXPECT_EQ(out.str(),
            u"<w:r>\n<w:rPr>\n</w:rPr>\n" + read + u"</w:r>\n<w:r>\n<w:rPr>\n</w:rPr>\n" + read + u"</w:r>\n");
    }
}

// Version 14 gets a separate run with one blank ahead of the link, and version 12 does not. That
// run carries the same italic properties as the link's own run.
TEST(ParagraphProperty, Word2010GetsABlankBeforeALinkStartingAParagraph)
{
    for (const int version : {12, 14}) {
        Common::Utf16StringStream body;
        ParagraphProperty paragraph(body, Dialect{version, false});
        paragraph.Reset(false);
        paragraph.runMask = kRunLinks | kRunItalic;
        paragraph.italic = true;
        paragraph.links = {std::make_shared<LinkPart>(u"http://a", 0, 1)};
        paragraph.WriteRun(u"x");
        const std::u16string runs = paragraph.runBuffer.str();
        // Only the beginning is compared, so the test does not depend on how the link itself is
        // written.
        const bool blank = runs.starts_with(u"<w:r>\n<w:rPr>\n<w:i w:val=\"on\"/>\n<w:i-cs w:val=\"on\"/>\n</w:rPr>\n"
                                            u"<w:t> </w:t>\n</w:r>\n");
        EXPECT_EQ(blank, version == 14) << version;
        EXPECT_FALSE(paragraph.atStart);
    }
}

// WriteTabs writes one tab for each stop between the previous position and the wanted one and
// returns the position reached. From 0.5 to 3.0 that is the stops 1, 2 and 3; from 1.99 the stop
// at 2.0 counts as already reached, which leaves one tab.
TEST(ParagraphProperty, TabRuns)
{
    struct Case {
        float position;
        float previous;
        int tabs;
        float result;
    };
    // When no stop lies between, the previous position comes back unchanged, as for 2.5 from 1.99.
    // Otherwise the result is the stop itself: 2.0004 gives 2.0.
    for (const Case& c : {Case{3.0f, 0.5f, 3, 3.0f}, Case{3.0f, 1.99f, 1, 3.0f}, Case{2.5f, 1.99f, 0, 1.99f},
             Case{0.005f, 0, 0, 0}, Case{2.0f, 2.0f, 0, 2.0f}, Case{2.0004f, 0.5f, 2, 2.0f}}) {
        Common::Utf16StringStream body;
        ParagraphProperty paragraph(body, Dialect{12, true});
        paragraph.Reset(false);
        paragraph.tabStops = {1.0f, 2.0f, 3.0f};
        // Cleared by hand so that the last check can tell whether WriteTabs set it: it is true
        // again only if tabs were written.
        paragraph.atStart = false;
        EXPECT_FLOAT_EQ(paragraph.WriteTabs(c.position, c.previous), c.result) << c.position << " " << c.previous;
        std::u16string expected;
        if (c.tabs > 0) {
            expected = u"<w:r>\n";
            for (int i = 0; i < c.tabs; ++i)
                expected += u"<w:tab/>\n";
            expected += u"<w:t></w:t>\n</w:r>\n";
        }
        EXPECT_EQ(paragraph.runBuffer.str(), expected) << c.position << " " << c.previous;
        EXPECT_EQ(paragraph.atStart, c.tabs > 0);
    }
}

// The limit is tested once, on entering the call, and not for each tab.
TEST(ParagraphProperty, TabRunsStopAfterSixtyThreeTabs)
{
    Common::Utf16StringStream body;
    ParagraphProperty paragraph(body, Dialect{12, true});
    paragraph.Reset(false);
    paragraph.tabStops = {1, 2, 3, 4, 5};
    // With 63 written the call still goes through and adds its five tabs, ending at 68. With 64 it
    // writes nothing and returns the previous position, 0.
    paragraph.tabsWritten = 63;
    EXPECT_FLOAT_EQ(paragraph.WriteTabs(5, 0), 5);
    EXPECT_EQ(paragraph.tabsWritten, 68);
    // Emptied so that the final check sees only what the second call adds.
    paragraph.runBuffer.clear();
    paragraph.tabsWritten = 64;
    EXPECT_FLOAT_EQ(paragraph.WriteTabs(5, 0), 0);
    EXPECT_EQ(paragraph.runBuffer.str(), u"");
}

TEST(ParagraphProperty, PropertiesInBothDialects)
{
    for (const bool docx : {true, false}) {
        Common::Utf16StringStream body;
        ParagraphProperty paragraph(body, Dialect{12, docx});
        // The test itself assigns no autospacing, bidi or column break, so the "on" values and the
        // column-break run expected below come from the state this call leaves.
        paragraph.Reset(true);
        // Eight bits for the eight attributes of the spacing element, so each one has to appear.
        paragraph.spacingMask = 0xFF;
        paragraph.before = 10;
        paragraph.beforeLines = 1;
        paragraph.after = 20;
        paragraph.afterLines = 2;
        paragraph.line = 240;
        paragraph.lineRule = u"auto";
        // Three bits for left indent, right indent in characters and first line; other indent
        // attributes must stay out of the element.
        paragraph.indentMask = 0x1 | 0x8 | 0x40;
        paragraph.left = 567;
        paragraph.rightChars = 2;
        // A negative first line is written as a hanging indent with the sign removed, here
        // w:hanging="100".
        paragraph.firstLine = -100;
        paragraph.paragraphMask = 0xF;
        paragraph.justification = 3;
        paragraph.textAlignment = 4;
        paragraph.textDirection = 1;
        // Stops are given in centimetres and out of order. They are written sorted and in twips: 1
        // cm is 567 and 2.54 cm, one inch, is 1440.
        paragraph.tabStops = {2.54f, 1.0f};
        // The way back from twips to centimetres: 567 / 566.92914 is a little over 1 cm.
        EXPECT_FLOAT_EQ(paragraph.GetLeftIndentCm(), 567 / 566.92914f);
        const std::u16string expected = docx
            ? u"<w:spacing w:before=\"10\" w:beforeLines=\"1\" w:beforeAutospacing=\"on\" w:after=\"20\" "
              u"w:afterLines=\"2\" w:afterAutospacing=\"on\" w:line=\"240\" w:lineRule=\"auto\"/>\n"
              u"<w:ind w:left=\"567\" w:rightChars=\"2\" w:hanging=\"100\"/>\n"
            : u"<w:spacing w:before=\"10\" w:before-lines=\"1\" w:before-autospacing=\"on\" w:after=\"20\" "
              u"w:after-lines=\"2\" w:after-autospacing=\"on\" w:line=\"240\" w:line-rule=\"auto\"/>\n"
              u"<w:ind w:left=\"567\" w:right-chars=\"2\" w:hanging=\"100\"/>\n";
        const std::u16string rest = u"<w:jc w:val=\"both\"/>\n<w:textAlignment w:val=\"auto\"/>\n"
                                    u"<w:textDirection w:val=\"tb-rl\"/>\n<w:bidi w:val=\"on\"/>\n"
                                    u"<w:tabs>\n<w:tab w:val=\"left\" w:pos=\"567\"/>\n"
                                    u"<w:tab w:val=\"left\" w:pos=\"1440\"/>\n</w:tabs>\n";
        EXPECT_EQ(paragraph.GetParagraphPropertiesXml(), expected + rest);
        paragraph.WriteLineBreak();
        paragraph.WriteParagraph();
        EXPECT_NE(body.str()
                      .find(u"</w:pPr>\n<w:r>\n<w:br w:type=\"column\"/>\n</w:r>\n<w:r>\n<w:br />\n</w:r>\n</w:p>\n"),
            std::u16string::npos);
    }
}

// An element cut short by a failing stream is taken back, so the body
// holds whole elements only.
TEST(ParagraphProperty, FailedElementIsTakenBack)
{
    // The opening tag takes 9 of the 60 units. The 51 left are too few for the paragraph or the
    // section properties, so both writers are stopped in the middle of an element.
    FailingStream body(60);
    body << u"<w:body>\n";
    ParagraphProperty paragraph(body, Dialect{12, true});
    paragraph.Reset(false);
    paragraph.runMask = kRunFontSize;
    paragraph.fontSize = 24;
    paragraph.WriteRun(u"a run long enough to overflow the stream");
    // The stream's exception must not get out of the writer; the paragraph is lost, but the body
    // stays well formed.
    EXPECT_NO_THROW(paragraph.WriteParagraph());
    EXPECT_EQ(body.str(), u"<w:body>\n");
    // Works on the same stream, which has its 51 units free again only because the paragraph was
    // taken back.
    SectionProperty section(body, Dialect{12, false});
    EXPECT_NO_THROW(section.EndSection(true));
    EXPECT_EQ(body.str(), u"<w:body>\n");
}

// Writes two sections: the first ends with a break inside a paragraph, the second with properties
// placed directly in the body. The 2003 dialect also wraps each section in wx:sect.
TEST(SectionProperty, SectionsInBothDialects)
{
    for (const bool docx : {true, false}) {
        Common::Utf16StringStream body;
        SectionProperty section(body, Dialect{12, docx});
        section.BeginSection();
        section.pageWidth = 12240;
        section.pageHeight = 15840;
        // No columns means that no w:cols element is written at all.
        section.SetColumns(0);
        // False gives a continuous break. It sits in a paragraph of its own whose line is exactly
        // 20 twips, one point, so it takes hardly any room on the page.
        section.WriteSectionBreak(false);
        // The page size is not set again, yet the second section is expected to write 12240 by
        // 15840: it carries over from the first.
        section.BeginSection();
        section.SetColumns(2);
        // The third value says which attributes are written: 0x3 gives width and space, 0x1 the
        // width alone, so the last column has no w:space.
        section.columns[0] = {4252, 567, 0x3};
        section.columns[1] = {4252, 0, 0x1};
        // Added with |= so that the bits already in the mask, among them what SetColumns may have
        // set, are not lost.
        section.sectionMask |= kSectionVerticalAlignment | kSectionTextDirection | kSectionBidi;
        section.verticalAlignment = 1;
        section.textDirection = 2;
        section.bidi = true;
        section.EndSection(true);
        const std::u16string wrapperStart = docx ? u"" : u"<wx:sect>\n";
        const std::u16string wrapperEnd = docx ? u"" : u"</wx:sect>\n";
        const std::u16string expected = wrapperStart + u"<w:p>\n<w:pPr>\n<w:spacing w:line=\"20\""
            + (docx ? u" w:lineRule" : u" w:line-rule")
            + u"=\"exact\"/>\n<w:sectPr>\n<w:type w:val=\"continuous\"/>\n"
              u"<w:pgSz w:w=\"12240\" w:h=\"15840\"/>\n<w:pgMar w:left=\"0\" w:top=\"0\" w:right=\"0\" w:bottom=\"0\" "
              u"w:header=\"0\" w:footer=\"0\" w:gutter=\"0\" />\n"
              u"</w:sectPr>\n</w:pPr>\n</w:p>\n"
            + wrapperEnd + wrapperStart + wrapperEnd + u"<w:sectPr>\n<w:type w:val=\""
            + (docx ? u"nextPage" : u"next-page")
            + u"\"/>\n<w:pgSz w:w=\"12240\" w:h=\"15840\"/>\n<w:pgMar w:left=\"0\" w:top=\"0\" w:right=\"0\" "
              u"w:bottom=\"0\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\" />\n"
              u"<w:cols w:num=\"2\" w:equalWidth=\"off\">\n<w:col w:w=\"4252\" w:space=\"567\"/>\n"
              u"<w:col w:w=\"4252\"/>\n</w:cols>\n<w:vAlign w:val=\"center\"/>\n"
              u"<w:textDirection w:val=\"bt-lr\"/>\n<w:bidi w:val=\"on\"/>\n</w:sectPr>\n";
        EXPECT_EQ(body.str(), expected) << docx;
    }
}

// Follows a package from open folders through media and hyperlinks to the saved archive, then
// checks that the folder goes away with the object.
TEST(OpenXMLDocument, MediaRelationshipsAndArchiveOrder)
{
    ScratchFolder folder;
    const auto packageFolder = folder / "package";
    {
        Common::FileLocker locker;
        OpenXMLDocument package(packageFolder.u16string());
        MainStream body(false, 12, &package);
        body.Open(locker);
        // Each folder of the package holds a lock file while it is in use; the list of archive
        // names below shows that these files are not packed.
        for (const char* folderName : {"", "_rels", "docProps", "word", "word/_rels", "word/media"})
            EXPECT_TRUE(std::filesystem::exists(packageFolder / folderName / "lock.lck")) << folderName;
        for (int i = 1; i <= 2; ++i) {
            // Hands out the name and id only. The caller writes the image to media.path before
            // adding it, and the number in the name matches the one in the id.
            const auto media = package.GetMediaName(u".jpeg");
            EXPECT_EQ(media.partName, i == 1 ? u"media/image1.jpeg" : u"media/image2.jpeg");
            EXPECT_EQ(media.relationshipId, i == 1 ? u"rId1" : u"rId2");
            DocxTest::WriteFile(std::filesystem::path(media.path), "\xFF\xD8 jpeg " + std::to_string(i));
            package.AddMedia(media);
        }
        // Ids follow this order: 4095 for the z address, 4096 for the empty target and 4097 for
        // the a address. The \x01 is there to show a control character becoming a blank in the
        // attribute.
        body.RegisterHyperlinks({std::make_shared<LinkPart>(u"http://z.example/a&b\x01", 0, 1),
            std::make_shared<LinkPart>(u"", 0, 1), std::make_shared<LinkPart>(u"http://a.example/", 0, 1)});
        body.Finish();
        const std::string relationships =
            Ascii(DecodeUtf16(ReadFile(packageFolder / "word/_rels/document.xml.rels").substr(2)));
        const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        // Hyperlinks are listed by target, so rId4097 stands before rId4095. The empty target has
        // used up rId4096 but gets no relationship. Styles take the id after the last image, here
        // rId3.
        EXPECT_EQ(relationships,
            "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
            "<Relationship Id=\"rId0\" Type=\""
                + type
                + "settings\" Target=\"settings.xml\" />\n"
                  "<Relationship Id=\"rId1\" Type=\""
                + type
                + "image\" Target=\"media/image1.jpeg\" />\n"
                  "<Relationship Id=\"rId2\" Type=\""
                + type
                + "image\" Target=\"media/image2.jpeg\" />\n"
                  "<Relationship Id=\"rId3\" Type=\""
                + type
                + "styles\" Target=\"styles.xml\" />\n"
                  "<Relationship Id=\"rId4097\" Type=\""
                + type
                + "hyperlink\" TargetMode=\"External\" "
                  "Target=\"http://a.example/\" />\n"
                  "<Relationship Id=\"rId4095\" Type=\""
                + type
                + "hyperlink\" TargetMode=\"External\" "
                  "Target=\"http://z.example/a&amp;b \" />\n"
                  "</Relationships>\n");
        const auto output = folder / "out.docx";
        ASSERT_TRUE(package.Save(output.u16string()));
        // The names in the archive, in order, from its central directory.
        const std::string bytes = ReadFile(output);
        std::vector<std::string> names;
        // Walks the central directory by its header signature. In such a header the name length is
        // at offset 28, low byte first, and the name follows the 46 fixed bytes.
        for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
            // The casts keep a byte above 127 from turning negative where char is signed.
            const size_t length =
                static_cast<unsigned char>(bytes[at + 28]) | (static_cast<unsigned char>(bytes[at + 29]) << 8);
            names.push_back(bytes.substr(at + 46, length));
        }
        // The order is part of the check: content types first, the body after its styles, and the
        // images last.
        EXPECT_EQ(names,
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                "word/settings.xml", "word/_rels/document.xml.rels", "word/styles.xml", "word/document.xml",
                "word/media/image1.jpeg", "word/media/image2.jpeg"}));
        // Only the archive is left beside the output.
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            ++files;
        EXPECT_EQ(files, 2u); // the package folder and the archive
        // Locals are destroyed in reverse order, so the package would go while the locker still
        // held files in its folder. Clearing here comes before the removal checked below.
        locker.Clear();
    }
    EXPECT_FALSE(std::filesystem::exists(packageFolder));
}

// The null argument stands for no hyperlinks. With no images either, the styles take rId1, where
// two images moved them to rId3 in the test above.
TEST(OpenXMLDocument, StylesAreTheFirstRelationshipWithoutImages)
{
    ScratchFolder folder;
    OpenXMLDocument package((folder / "package").u16string());
    package.CreateFolders();
    package.WriteDocumentRelationships(nullptr);
    const std::string relationships =
        Ascii(DecodeUtf16(ReadFile(folder / "package/word/_rels/document.xml.rels").substr(2)));
    EXPECT_NE(relationships.find("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "relationships/styles\" Target=\"styles.xml\""),
        std::string::npos);
}

// A failed save never leaves a file, whole or partial, at the output path.
TEST(OpenXMLDocument, FailedSaveLeavesNothingAtTheOutput)
{
    ScratchFolder folder;
    Common::FileLocker locker;
    OpenXMLDocument package((folder / "package").u16string());
    MainStream body(false, 12, &package);
    body.Open(locker);
    body.Finish();
    DocxTest::WriteFile(folder / "file", "x");
    // An output that cannot be created is reported by the return value, since "file" is not a
    // folder.
    EXPECT_FALSE(package.Save((folder / "file" / "out.docx").u16string()));

    // A missing part, in contrast, is a critical error. It surfaces while the archive is being
    // built, so a partial output has to be cleaned up.
    std::filesystem::remove(folder / "package/word/styles.xml");
    const auto output = folder / "out.docx";
    EXPECT_THROW(package.Save(output.u16string()), Converter::CriticalDocumentException);
    // Counting the entries also catches a temporary file left under another name, which a look at
    // the output path would miss.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 2u); // the package folder and "file"
}

// The package may remove only a folder it created itself. Here it is given one that already exists
// and holds a file of someone else.
TEST(OpenXMLDocument, APreexistingFolderIsNotRemoved)
{
    ScratchFolder folder;
    DocxTest::WriteFile(folder / "keep.txt", "mine");
    {
        // The inner block makes the destructor run before the check.
        OpenXMLDocument package(folder.Path().u16string());
        package.CreateFolders();
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "keep.txt"));
}
