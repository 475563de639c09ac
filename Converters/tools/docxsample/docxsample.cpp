// zura debug docx: the checks' verbs of the Word writer (its old name
// docxsample is a link to zura).
//   write OUT --dialect docx|2003   a fixed two-section document
//   objects OUT --dialect docx|2003 one page of floating objects: a text
//                                   frame, a table, WordArt, a JPEG, a PNG
//                                   and a drawing
//   zip OUT.zip NAME=FILE...        zips files
//   links RUN...                    hyperlink detection over one paragraph of
//                                   runs ("{eol}" is a line-end space); prints
//                                   "RUN FIRST COUNT TARGET" per part, TARGET
//                                   "-" when plain
//   show-result PATH [--word]       opens a finished document for the user;
//                                   prints the result (0)
// Exit 0 on success, 1 when the work fails (message on stderr), 2 on a
// usage error.
#include "docx/GlobalContext.h"
#include "docx/Hyperlinks.h"
#include "docx/MainStream.h"
#include "docx/OpenXMLDocument.h"
#include "docx/Properties.h"
#include "docx/WordApplication.h"
#include "docx/WordErrors.h"
#include "docx/WordExporter.h"
#include "docx/XmlText.h"
#include "docx/ZipArchive.h"

#include "converter/ExtractedObjects.h"
#include "converter/PathFunctions.h"
#include "converter/PathSegments.h"

#include "charsetkit/Strings.h"

#include <cli/DebugGroup.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Converter::WordConverter;
namespace Pre = Converter::Preprocessing;

namespace {

// Command-line arguments and fixed names come in as UTF-8, while the writer's interfaces take
// UTF-16 strings, so the verbs pass their paths and texts through here.
std::u16string Wide(const char* text)
{
    std::u16string wide;
    charsetkit::Utf8ToUtf16(text, &wide);
    return wide;
}

// Runs of the sample with their formatting.
void Run(ParagraphProperty& paragraph, const std::u16string& text, uint32_t mask, float size = 0)
{
    // A size of 0 means "not given": the font size bit then stays out of the mask, although
    // fontSize is still set to 0 below. Run(p, text, kRunBold, 32) yields bold, size and name
    // bits; Run(p, text, kRunBold) yields bold and name.
    paragraph.runMask = mask | (size != 0 ? uint32_t{kRunFontSize} : 0u);
    paragraph.fontName = u"Times New Roman";
    // The mask is assigned afresh above, not added to, so bits left by an earlier run of the same
    // paragraph do not leak into this one. The name bit is then added for each run written here.
    paragraph.runMask |= kRunFontName;
    paragraph.fontSize = size;
    // One mask bit serves both as "this property is given" and as its value, so this helper can
    // turn bold or italic on but cannot write an explicit "not bold".
    paragraph.bold = (mask & kRunBold) != 0;
    paragraph.italic = (mask & kRunItalic) != 0;
    paragraph.WriteRun(text);
}

// Detects the written addresses of a paragraph's runs and writes them.
void LinkedRuns(MainStream& body, ParagraphProperty& paragraph, std::vector<Pre::LinkRun> runs)
{
    // Detection goes over the whole paragraph before the first run is written, since a written
    // address can be split across neighbouring runs. Moving it into the loop would show it one run
    // at a time.
    Pre::DetectParagraphLinks(runs.begin(), runs.end());
    for (Pre::LinkRun& run : runs) {
        // The ids must be registered with the body and stored in the paragraph before WriteRun,
        // which is the call that puts the run in the stream.
        paragraph.hyperlinkIds = body.RegisterHyperlinks(run.links);
        // The links bit is set just for runs that have links, so plain text around an address is
        // written as an ordinary run. The font name bit is left out here, unlike in Run.
        paragraph.runMask = kRunFontSize | (run.links.empty() ? 0u : uint32_t{kRunLinks});
        paragraph.fontSize = 24;
        paragraph.links = run.links;
        paragraph.WriteRun(run.text);
    }
}

// Fills an opened body with two sections. The section and paragraph writers share the body's
// stream, so the order of calls here is the order of the output. Each paragraph follows the same
// cycle of Reset, its runs and WriteParagraph. Finishing the body is left to the caller.
void WriteSample(MainStream& body)
{
    Common::Utf16Stream& out = body.Stream();
    // The dialect is read back from the body, so this one function produces the content for both
    // DOCX and Word 2003 XML and cannot disagree with the stream it writes to.
    const Dialect dialect{body.WordVersion(), body.IsDocx()};
    SectionProperty section(out, dialect);
    ParagraphProperty paragraph(out, dialect);

    section.BeginSection();
    paragraph.Reset(false);
    Run(paragraph, u"Sample heading in bold", kRunBold, 32);
    paragraph.WriteParagraph();

    paragraph.Reset(false);
    Run(paragraph, u"Plain, ", 0, 24);
    Run(paragraph, u"italic", kRunItalic, 24);
    // The mask is replaced here, which drops the name and italic bits set by the Run call before.
    // The old fontName value stays in the object, but its bit is no longer set.
    paragraph.runMask = kRunColor | kRunFontSize;
    paragraph.fontSize = 24;
    paragraph.color = 0x12AB34;
    paragraph.WriteRun(u" and coloured text.");
    paragraph.WriteParagraph();

    paragraph.Reset(false);
    paragraph.tabStops = {2.0f, 4.0f, 6.0f};
    Run(paragraph, u"Left", 0, 24);
    // The first argument is the position to reach and the second the position the text has got to.
    // The result feeds the next call: if this one returns 4, the next starts from 5, taking
    // "Middle" as one unit wide, and aims at the stop at 6.
    float reached = paragraph.WriteTabs(4.0f, 1.0f);
    Run(paragraph, u"Middle", 0, 24);
    reached = paragraph.WriteTabs(6.0f, reached + 1.0f);
    Run(paragraph, u"Right", 0, 24);
    paragraph.WriteParagraph();

    paragraph.Reset(false);
    Run(paragraph, u"First line", 0, 24);
    paragraph.WriteLineBreak();
    Run(paragraph, u"second line", 0, 24);
    paragraph.WriteParagraph();

    paragraph.Reset(false);
    // The run is set up by hand because Run has no parameters for fitting, scale or spacing. All
    // three are given together so that the sample shows them combined on a single run.
    paragraph.runMask = kRunFontSize | kRunFitText | kRunScale | kRunSpacing;
    paragraph.fontSize = 24;
    paragraph.fitText = 2400;
    paragraph.scale = 90;
    paragraph.spacing = 10;
    paragraph.WriteRun(u"Fitted text");
    paragraph.WriteParagraph();

    paragraph.Reset(false);
    // The address is followed directly by a full stop and another word, so detection has to decide
    // where the address ends. The run starts with an empty link list; what it ends up with comes
    // from detection alone.
    LinkedRuns(body, paragraph, {{u"Visit www.example.com. today", false, {}}});
    paragraph.WriteParagraph();

    // A run linked by an annotation that covers its glyphs.
    paragraph.Reset(false);
    // This text holds no written address, so its link can come just from the annotation below. Its
    // length also sets the number of glyph boxes.
    const std::u16string annotated = u"Annotated link";
    auto link = std::make_shared<Pre::AnnotationLink>();
    link->rect = Math::Rectangle(0, 0, 200, 20);
    // The ampersand in the target has a special meaning in XML and must be escaped on output, so
    // this link also exercises that path.
    link->target = u"https://example.org/annotated?a=1&b=2";
    std::vector<Math::Rectangle> glyphs;
    // One box per character, 10 apart and 9 wide. The 14 characters give boxes from 0 to 9 up to
    // 130 to 139, within the run's rectangle of 0 to 140 and the annotation's of 0 to 200, so the
    // annotation covers every glyph.
    for (size_t i = 0; i < annotated.size(); ++i)
        glyphs.emplace_back(10.0f * static_cast<float>(i), 2, 10.0f * static_cast<float>(i) + 9, 12);
    Pre::LinkRun run{annotated, false, Pre::CollectLinkParts({link}, Math::Rectangle(0, 2, 140, 12), glyphs)};
    LinkedRuns(body, paragraph, {run});
    paragraph.WriteParagraph();

    // Page fields are filled in after the section's paragraphs, because WordprocessingML stores
    // section properties at the end of the section they describe. Sizes are in twips, 1440 to the
    // inch: 12240 by 15840 is 8.5 by 11 inches, and the margins of 1134 are about 2 cm.
    section.pageWidth = 12240;
    section.pageHeight = 15840;
    section.left = section.right = section.top = 1134;
    // Setting the margin values is not enough by itself; their mask bits are added as well. The
    // bits are ORed in so that others already in the mask are kept.
    section.marginMask |= 0x1 | 0x2 | 0x4;
    // A section that is followed by another ends with a break, while the last one ends with
    // EndSection below.
    section.WriteSectionBreak(true);

    section.BeginSection();
    // The column count comes first, since the two entries filled in next must exist before they
    // are indexed.
    section.SetColumns(2);
    // The widths and the gap add up to 7.5 + 1 + 7.5 = 16 cm, which fits the 17 cm left on a 21 cm
    // page between two margins of 2 cm. The last column has no gap after it.
    section.columns[0] = {CmToTwips(7.5f), CmToTwips(1.0f), 0x3};
    section.columns[1] = {CmToTwips(7.5f), 0, 0x1};
    for (int i = 1; i <= 3; ++i) {
        paragraph.Reset(false);
        const std::string digits = std::to_string(i);
        // The digits are plain ASCII, so copying them character by character into a UTF-16 string
        // is a correct conversion.
        Run(paragraph, u"Column paragraph " + std::u16string(digits.begin(), digits.end()) + u" of the second section.",
            0, 24);
        paragraph.WriteParagraph();
    }
    section.pageWidth = 11906;
    section.pageHeight = 16838;
    section.left = section.right = section.top = 1134;
    section.marginMask |= 0x1 | 0x2 | 0x4;
    section.EndSection(true);
}

// Produces the two-section document and returns the exit code. DOCX is built as a package and
// saved to the output path; Word 2003 XML is a single file that is written elsewhere first and
// then copied there. Exceptions derived from std::exception become a message and exit code 1.
int Write(const std::u16string& output, bool docx)
{
    const std::u16string folder = Converter::MakeTempFilePath(GetWorkingFolder(), u"package");
    Common::FileLocker locker;
    try {
        if (docx) {
            // The body keeps a pointer to the package, so the package is declared first and is
            // therefore destroyed last.
            OpenXMLDocument package(folder);
            MainStream body(false, 12, &package);
            body.Open(locker);
            WriteSample(body);
            body.Finish();
            // The order matters: the body is finished, the locker is emptied, and then the package
            // is saved, so that Save works on complete content that this locker no longer holds.
            locker.Clear();
            if (!package.Save(output)) {
                std::fprintf(stderr, "docxsample: cannot create %s\n", charsetkit::Utf8Replacing(output).c_str());
                return 1;
            }
            return 0;
        }
        // The arguments go together: the first is true and the package null for the single-file
        // 2003 format, whereas the DOCX branch passes false and a package.
        MainStream body(true, 12, nullptr);
        body.Open(locker);
        WriteSample(body);
        body.Finish();
        std::error_code error;
        // The overload with an error code does not throw on a failed copy, so control still
        // reaches Discard. An existing output file is replaced.
        std::filesystem::copy_file(std::filesystem::path(body.Path()), std::filesystem::path(output),
            std::filesystem::copy_options::overwrite_existing, error);
        // Discard has to follow the copy, which reads from the body's path, and it runs whether or
        // not the copy worked. That is why the error is checked after it.
        body.Discard(locker);
        if (error) {
            std::fprintf(stderr, "docxsample: cannot write %s\n", charsetkit::Utf8Replacing(output).c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "docxsample: %s\n", failure.what());
        return 1;
    }
}

// The sample's pictures: a 16 x 8 JPEG and a 4 x 3 PNG.
const uint8_t kSampleJpeg[] = {
    0xff,
    0xd8,
    0xff,
    0xe0,
    0x00,
    0x10,
    0x4a,
    0x46,
    0x49,
    0x46,
    0x00,
    0x01,
    0x01,
    0x00,
    0x00,
    0x01,
    0x00,
    0x01,
    0x00,
    0x00,
    0xff,
    0xdb,
    0x00,
    0x43,
    0x00,
    0x10,
    0x0b,
    0x0c,
    0x0e,
    0x0c,
    0x0a,
    0x10,
    0x0e,
    0x0d,
    0x0e,
    0x12,
    0x11,
    0x10,
    0x13,
    0x18,
    0x28,
    0x1a,
    0x18,
    0x16,
    0x16,
    0x18,
    0x31,
    0x23,
    0x25,
    0x1d,
    0x28,
    0x3a,
    0x33,
    0x3d,
    0x3c,
    0x39,
    0x33,
    0x38,
    0x37,
    0x40,
    0x48,
    0x5c,
    0x4e,
    0x40,
    0x44,
    0x57,
    0x45,
    0x37,
    0x38,
    0x50,
    0x6d,
    0x51,
    0x57,
    0x5f,
    0x62,
    0x67,
    0x68,
    0x67,
    0x3e,
    0x4d,
    0x71,
    0x79,
    0x70,
    0x64,
    0x78,
    0x5c,
    0x65,
    0x67,
    0x63,
    0xff,
    0xdb,
    0x00,
    0x43,
    0x01,
    0x11,
    0x12,
    0x12,
    0x18,
    0x15,
    0x18,
    0x2f,
    0x1a,
    0x1a,
    0x2f,
    0x63,
    0x42,
    0x38,
    0x42,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0x63,
    0xff,
    0xc0,
    0x00,
    0x11,
    0x08,
    0x00,
    0x08,
    0x00,
    0x10,
    0x03,
    0x01,
    0x22,
    0x00,
    0x02,
    0x11,
    0x01,
    0x03,
    0x11,
    0x01,
    0xff,
    0xc4,
    0x00,
    0x1f,
    0x00,
    0x00,
    0x01,
    0x05,
    0x01,
    0x01,
    0x01,
    0x01,
    0x01,
    0x01,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x01,
    0x02,
    0x03,
    0x04,
    0x05,
    0x06,
    0x07,
    0x08,
    0x09,
    0x0a,
    0x0b,
    0xff,
    0xc4,
    0x00,
    0xb5,
    0x10,
    0x00,
    0x02,
    0x01,
    0x03,
    0x03,
    0x02,
    0x04,
    0x03,
    0x05,
    0x05,
    0x04,
    0x04,
    0x00,
    0x00,
    0x01,
    0x7d,
    0x01,
    0x02,
    0x03,
    0x00,
    0x04,
    0x11,
    0x05,
    0x12,
    0x21,
    0x31,
    0x41,
    0x06,
    0x13,
    0x51,
    0x61,
    0x07,
    0x22,
    0x71,
    0x14,
    0x32,
    0x81,
    0x91,
    0xa1,
    0x08,
    0x23,
    0x42,
    0xb1,
    0xc1,
    0x15,
    0x52,
    0xd1,
    0xf0,
    0x24,
    0x33,
    0x62,
    0x72,
    0x82,
    0x09,
    0x0a,
    0x16,
    0x17,
    0x18,
    0x19,
    0x1a,
    0x25,
    0x26,
    0x27,
    0x28,
    0x29,
    0x2a,
    0x34,
    0x35,
    0x36,
    0x37,
    0x38,
    0x39,
    0x3a,
    0x43,
    0x44,
    0x45,
    0x46,
    0x47,
    0x48,
    0x49,
    0x4a,
    0x53,
    0x54,
    0x55,
    0x56,
    0x57,
    0x58,
    0x59,
    0x5a,
    0x63,
    0x64,
    0x65,
    0x66,
    0x67,
    0x68,
    0x69,
    0x6a,
    0x73,
    0x74,
    0x75,
    0x76,
    0x77,
    0x78,
    0x79,
    0x7a,
    0x83,
    0x84,
    0x85,
    0x86,
    0x87,
    0x88,
    0x89,
    0x8a,
    0x92,
    0x93,
    0x94,
    0x95,
    0x96,
    0x97,
    0x98,
    0x99,
    0x9a,
    0xa2,
    0xa3,
    0xa4,
    0xa5,
    0xa6,
    0xa7,
    0xa8,
    0xa9,
    0xaa,
    0xb2,
    0xb3,
    0xb4,
    0xb5,
    0xb6,
    0xb7,
    0xb8,
    0xb9,
    0xba,
    0xc2,
    0xc3,
    0xc4,
    0xc5,
    0xc6,
    0xc7,
    0xc8,
    0xc9,
    0xca,
    0xd2,
    0xd3,
    0xd4,
    0xd5,
    0xd6,
    0xd7,
    0xd8,
    0xd9,
    0xda,
    0xe1,
    0xe2,
    0xe3,
    0xe4,
    0xe5,
    0xe6,
    0xe7,
    0xe8,
    0xe9,
    0xea,
    0xf1,
    0xf2,
    0xf3,
    0xf4,
    0xf5,
    0xf6,
    0xf7,
    0xf8,
    0xf9,
    0xfa,
    0xff,
    0xc4,
    0x00,
    0x1f,
    0x01,
    0x00,
    0x03,
    0x01,
    0x01,
    0x01,
    0x01,
    0x01,
    0x01,
    0x01,
    0x01,
    0x01,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x01,
    0x02,
    0x03,
    0x04,
    0x05,
    0x06,
    0x07,
    0x08,
    0x09,
    0x0a,
    0x0b,
    0xff,
    0xc4,
    0x00,
    0xb5,
    0x11,
    0x00,
    0x02,
    0x01,
    0x02,
    0x04,
    0x04,
    0x03,
    0x04,
    0x07,
    0x05,
    0x04,
    0x04,
    0x00,
    0x01,
    0x02,
    0x77,
    0x00,
    0x01,
    0x02,
    0x03,
    0x11,
    0x04,
    0x05,
    0x21,
    0x31,
    0x06,
    0x12,
    0x41,
    0x51,
    0x07,
    0x61,
    0x71,
    0x13,
    0x22,
    0x32,
    0x81,
    0x08,
    0x14,
    0x42,
    0x91,
    0xa1,
    0xb1,
    0xc1,
    0x09,
    0x23,
    0x33,
    0x52,
    0xf0,
    0x15,
    0x62,
    0x72,
    0xd1,
    0x0a,
    0x16,
    0x24,
    0x34,
    0xe1,
    0x25,
    0xf1,
    0x17,
    0x18,
    0x19,
    0x1a,
    0x26,
    0x27,
    0x28,
    0x29,
    0x2a,
    0x35,
    0x36,
    0x37,
    0x38,
    0x39,
    0x3a,
    0x43,
    0x44,
    0x45,
    0x46,
    0x47,
    0x48,
    0x49,
    0x4a,
    0x53,
    0x54,
    0x55,
    0x56,
    0x57,
    0x58,
    0x59,
    0x5a,
    0x63,
    0x64,
    0x65,
    0x66,
    0x67,
    0x68,
    0x69,
    0x6a,
    0x73,
    0x74,
    0x75,
    0x76,
    0x77,
    0x78,
    0x79,
    0x7a,
    0x82,
    0x83,
    0x84,
    0x85,
    0x86,
    0x87,
    0x88,
    0x89,
    0x8a,
    0x92,
    0x93,
    0x94,
    0x95,
    0x96,
    0x97,
    0x98,
    0x99,
    0x9a,
    0xa2,
    0xa3,
    0xa4,
    0xa5,
    0xa6,
    0xa7,
    0xa8,
    0xa9,
    0xaa,
    0xb2,
    0xb3,
    0xb4,
    0xb5,
    0xb6,
    0xb7,
    0xb8,
    0xb9,
    0xba,
    0xc2,
    0xc3,
    0xc4,
    0xc5,
    0xc6,
    0xc7,
    0xc8,
    0xc9,
    0xca,
    0xd2,
    0xd3,
    0xd4,
    0xd5,
    0xd6,
    0xd7,
    0xd8,
    0xd9,
    0xda,
    0xe2,
    0xe3,
    0xe4,
    0xe5,
    0xe6,
    0xe7,
    0xe8,
    0xe9,
    0xea,
    0xf2,
    0xf3,
    0xf4,
    0xf5,
    0xf6,
    0xf7,
    0xf8,
    0xf9,
    0xfa,
    0xff,
    0xda,
    0x00,
    0x0c,
    0x03,
    0x01,
    0x00,
    0x02,
    0x11,
    0x03,
    0x11,
    0x00,
    0x3f,
    0x00,
    0xc7,
    0xa2,
    0x8a,
    0x2b,
    0x84,
    0xfa,
    0x83,
    0xff,
    0xd9,
};
// The pictures are embedded as bytes so that the sample depends on no outside file.
// WriteObjectsSample hands the JPEG over from memory but first writes this PNG to a temporary
// file, which covers both ways of supplying an image.
const uint8_t kSamplePng[] = {
    0x89,
    0x50,
    0x4e,
    0x47,
    0x0d,
    0x0a,
    0x1a,
    0x0a,
    0x00,
    0x00,
    0x00,
    0x0d,
    0x49,
    0x48,
    0x44,
    0x52,
    0x00,
    0x00,
    0x00,
    0x04,
    0x00,
    0x00,
    0x00,
    0x03,
    0x08,
    0x02,
    0x00,
    0x00,
    0x00,
    0x3b,
    0x96,
    0x39,
    0x91,
    0x00,
    0x00,
    0x00,
    0x14,
    0x49,
    0x44,
    0x41,
    0x54,
    0x78,
    0x9c,
    0x63,
    0x94,
    0x93,
    0x3b,
    0xc1,
    0x00,
    0x03,
    0x4c,
    0x0c,
    0x48,
    0x00,
    0x85,
    0x03,
    0x00,
    0x25,
    0x86,
    0x01,
    0x0a,
    0x96,
    0x3c,
    0x05,
    0xd0,
    0x00,
    0x00,
    0x00,
    0x00,
    0x49,
    0x45,
    0x4e,
    0x44,
    0xae,
    0x42,
    0x60,
    0x82,
};

// Builds a filled text run in the sample's font. Text frames and table cells use the default size
// of 11, while WordArt passes 20.
Pre::TextParams SampleRun(const std::u16string& text, float size = 11)
{
    Pre::TextParams run;
    run.text = text;
    run.family = u"Liberation Sans";
    run.size = size;
    run.filled = true;
    return run;
}

// A text block of one line in rect (y2 the top edge).
std::shared_ptr<Converter::TextObject> SampleText(const Math::Rectangle& rect, const std::u16string& text)
{
    // The rectangle goes in twice, once in the frame given to the constructor and once in the
    // block's own field. The angle is 0 and the block is not mirrored.
    auto block = std::make_shared<Converter::TextObject>(Converter::ObjectFrame{rect, 0, false});
    block->rect = rect;
    Pre::ParagraphEntry entry;
    entry.runs.push_back(SampleRun(text));
    entry.lineSpacingMode = 1;
    entry.lineSpacing = 0.5f;
    entry.height = 0.5f;
    // The line is described by its width and its left edge. For the rectangle (3, 6, 13, 4) that
    // is a width of 10 starting at 3, so the line fills the block.
    entry.lines.push_back({rect.x2 - rect.x1, rect.x1, {}});
    block->paragraphs.push_back(entry);
    return block;
}

// A 3 x 3 table: the first column's top two cells merged vertically, the
// first row's last two cells joined by a column span. Each cell reads "rc".
std::shared_ptr<Converter::TableObject> SampleTable()
{
    // Four boundaries make three columns or rows. Row values grow down the page: 8 is the top edge
    // of the table and 11 the bottom, matching the rectangle below.
    const std::vector<float> columns = {2, 6, 10, 14};
    const std::vector<float> rows = {8, 9, 10, 11};
    auto table = std::make_shared<Converter::TableObject>(Math::Rectangle(2, 11, 14, 8));
    table->columnBoundaries = columns;
    table->rowBoundaries = rows;
    table->rowCount = 3;
    table->columnCount = 3;
    // All nine slots start as null pointers. The calls further down fill eight of them, and the
    // slot at row 0, column 2 stays null because the cell to its left spans it. Code that walks
    // the cells has to expect that.
    table->cells.assign(3, std::vector<std::shared_ptr<Converter::TableCell>>(3));
    // Takes row, column, column span and vertical merge, where 1 starts a merge, 2 continues it
    // and 0 means none. The column plus the span must not exceed 3, because columns[c + span] is
    // read for the right edge.
    const auto cell = [&](int r, int c, int span, int merge) {
        auto made = std::make_shared<Converter::TableCell>();
        for (auto& border : made->borders)
            border = {0x000000, 0.02f, true};
        made->columnSpan = span;
        made->verticalMerge = merge;
        // A cell that continues a merge exists and has borders but gets no text, as the text of
        // the merged area belongs to the cell that starts it.
        if (merge != 2) {
            const std::string name = std::to_string(r) + std::to_string(c);
            // The text is inset by 0.1 at the sides and 0.2 at top and bottom. For row 0, column 1
            // with span 2, it runs from 6.1 to 13.9 across and from 8.2 to 8.8 down. A vertically
            // merged cell still gets the height of its first row.
            made->texts.push_back(SampleText(Math::Rectangle(columns[c] + 0.1f, rows[r + 1] - 0.2f,
                                                 columns[c + span] - 0.1f, rows[r] + 0.2f),
                std::u16string(name.begin(), name.end())));
        }
        table->cells[r][c] = made;
    };
    cell(0, 0, 1, 1);
    cell(0, 1, 2, 0);
    cell(1, 0, 1, 2);
    cell(1, 1, 1, 0);
    cell(1, 2, 1, 0);
    cell(2, 0, 1, 0);
    cell(2, 1, 1, 0);
    cell(2, 2, 1, 0);
    // The lambda marks every border as present. One is switched off here and the same cell is
    // shaded, so that the sample also contains a missing border and a cell fill.
    table->cells[0][0]->borders[3].present = false;
    table->cells[0][0]->shadingPresent = true;
    table->cells[0][0]->shadingColor = 0xDDEEFF;
    return table;
}

// Builds one line of rotated or mirrored text with no links attached.
std::shared_ptr<Converter::RotatedTextObject> SampleWordArt(const Math::Rectangle& rect, float angle, bool mirrored,
    const std::u16string& text)
{
    auto object = std::make_shared<Converter::RotatedTextObject>(Converter::ObjectFrame{rect, angle, mirrored},
        Converter::LinkList{});
    // The angle and the mirroring are stored on the object as well as in the frame passed to its
    // constructor. Both copies come from the same parameters and should stay equal.
    object->angle = angle;
    object->mirrored = mirrored;
    Converter::RotatedTextLine line;
    line.rect = rect;
    line.runs.push_back(SampleRun(text, 20));
    object->lines.push_back(line);
    return object;
}

// A triangle with one corner cut off by the clip rectangle.
std::shared_ptr<Converter::VectorImageObject> SampleDrawing()
{
    // The start point handed to the constructor is the same as the first move below, so the two
    // should be changed together.
    const Math::Point start(3, 20);
    auto drawing =
        std::make_shared<Converter::VectorImageObject>(Converter::ObjectFrame{Math::Rectangle(3, 24, 11, 18), 0, false},
            start);
    // The visitor receives the drawing's path and the clip rectangle, which ends at x = 9. The
    // corner at (11, 20) lies outside it: the base crosses the limit at (9, 20) and the right-hand
    // edge, running to (7, 23), crosses it at (9, 21.5).
    Converter::PathVisitor visitor(drawing->path, Math::Rectangle(2, 18, 9, 24));
    visitor.VisitMove(Core::CPE_Move({3, 20}));
    visitor.VisitLine(Core::CPE_Line({11, 20}));
    visitor.VisitLine(Core::CPE_Line({7, 23}));
    visitor.VisitCloser(Core::CPE_Closer());
    auto parameters = std::make_shared<Converter::GraphicsParametrs>();
    parameters->strokeWidth = 1.5f;
    parameters->paintingKind = 5;
    parameters->fillColor = 0xFFCC00;
    parameters->strokeColor = 0x003399;
    drawing->parameters = parameters;
    return drawing;
}

// Writes one page holding one object of each kind, plus a second WordArt and a second picture. The
// body must be open, and the context must already hold the locker and this same body as its
// stream. The objects go out first, as one picture group, followed by a section with a single
// empty paragraph.
void WriteObjectsSample(MainStream& body, const std::shared_ptr<GlobalContext>& context)
{
    const std::u16string pngPath = Converter::MakeTempFilePath(GetWorkingFolder(), u"png");
    {
        // The inner block ends the stream's life, which flushes and closes the file before it is
        // locked and before the exporter needs its content.
        std::ofstream png(std::filesystem::path(pngPath), std::ios::binary);
        png.write(reinterpret_cast<const char*>(kSamplePng), sizeof kSamplePng);
    }
    context->locker->Lock(pngPath);

    // Coordinates are in centimetres from the top left of the page, as the first text says: its
    // frame starts 3 across and 4 down. The largest values used, 18 across and 24 down, stay
    // within the 21 by 29.7 cm page set at the end.
    Converter::ExtractedObjectList objects;
    objects.push_back(SampleText(Math::Rectangle(3, 6, 13, 4), u"Frame text at three and four centimetres"));
    objects.push_back(SampleTable());
    objects.push_back(SampleWordArt(Math::Rectangle(3, 14, 11, 12.5f), 30, false, u"Oblique WordArt"));
    objects.push_back(SampleWordArt(Math::Rectangle(12, 14, 18, 12.5f), 180, true, u"Mirrored WordArt"));
    objects.push_back(std::make_shared<Converter::RasterImageObject>(Converter::ObjectFrame{Math::Rectangle(13, 20, 17,
                                                                                                18),
                                                                         0, false},
        kSampleJpeg, static_cast<int>(sizeof kSampleJpeg)));
    objects.push_back(std::make_shared<Converter::RasterImageObject>(
        Converter::ObjectFrame{Math::Rectangle(13, 24, 17, 21), 0, false}, pngPath));
    objects.push_back(SampleDrawing());

    WordExporter exporter(context, -1);
    body.BeginPicture();
    for (const auto& object : objects) {
        body.BeginPictureObject();
        // Accept is the visitor pattern's dispatch: the object calls back the exporter function
        // for its own type, so this loop needs no type checks. Each object is enclosed in its own
        // begin and end pair inside the group's pair.
        object->Accept(exporter);
        body.EndPictureObject();
    }
    body.EndPicture();

    Common::Utf16Stream& out = body.Stream();
    const Dialect dialect{body.WordVersion(), body.IsDocx()};
    SectionProperty section(out, dialect);
    ParagraphProperty paragraph(out, dialect);
    section.BeginSection();
    paragraph.Reset(false);
    paragraph.WriteParagraph();
    section.pageWidth = 11906;
    section.pageHeight = 16838;
    section.EndSection(true);
}

// Follows the same path as Write for both formats, with a shared context added for the exporter.
// The context holds plain pointers to the local locker, package and body, so it must not be used
// after this function returns.
int WriteObjects(const std::u16string& output, bool docx)
{
    const std::u16string folder = Converter::MakeTempFilePath(GetWorkingFolder(), u"package");
    Common::FileLocker locker;
    auto context = std::make_shared<GlobalContext>();
    context->locker = &locker;
    context->docx = docx;
    // This must match the version given to the MainStream constructors below, since the exporter
    // works from the context while the section and paragraph writers ask the body.
    context->wordVersion = 12;
    try {
        if (docx) {
            OpenXMLDocument package(folder);
            MainStream body(false, 12, &package);
            body.Open(locker);
            // The context is completed after the body is opened and before any object is exported.
            // In the 2003 branch just the stream is set, as there is no package.
            context->package = &package;
            context->stream = &body;
            WriteObjectsSample(body, context);
            body.Finish();
            locker.Clear();
            if (!package.Save(output)) {
                std::fprintf(stderr, "docxsample: cannot create %s\n", charsetkit::Utf8Replacing(output).c_str());
                return 1;
            }
            return 0;
        }
        MainStream body(true, 12, nullptr);
        body.Open(locker);
        context->stream = &body;
        WriteObjectsSample(body, context);
        body.Finish();
        std::error_code error;
        std::filesystem::copy_file(std::filesystem::path(body.Path()), std::filesystem::path(output),
            std::filesystem::copy_options::overwrite_existing, error);
        body.Discard(locker);
        if (error) {
            std::fprintf(stderr, "docxsample: cannot write %s\n", charsetkit::Utf8Replacing(output).c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "docxsample: %s\n", failure.what());
        return 1;
    }
}

// The --dialect option's choice: true for DOCX, false for Word 2003 XML.
bool IsDocx(const zura::Invocation& invocation)
{
    // A missing option becomes an empty string and fails the same test as an unknown value, so the
    // dialect is in effect required and there is no default format.
    const std::string dialect = invocation.ValueOr("dialect", "");
    if (dialect != "docx" && dialect != "2003") {
        throw zura::UsageError("--dialect takes docx or 2003");
    }
    return dialect == "docx";
}

int WriteVerb(const zura::Invocation& invocation)
{
    // Both arguments are evaluated before Write starts, so a wrong dialect raises the usage error
    // before any file is created. Indexing the first argument relies on the count limits in the
    // verb table.
    return Write(Wide(invocation.arguments[0].c_str()), IsDocx(invocation));
}

int ObjectsVerb(const zura::Invocation& invocation)
{
    return WriteObjects(Wide(invocation.arguments[0].c_str()), IsDocx(invocation));
}

int Zip(const zura::Invocation& invocation)
{
    const std::vector<std::string>& words = invocation.arguments;
    // Every entry is checked before the archive is opened, so a malformed one ends in a usage
    // error without an archive being started. The count begins at 1 because word 0 is the output
    // path.
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].find('=') == std::string::npos) {
            throw zura::UsageError("a zip entry is NAME=FILE: " + words[i]);
        }
    }
    try {
        Common::ZIP::ZipArchive archive(Wide(words[0].c_str()));
        for (size_t i = 1; i < words.size(); ++i) {
            // The split is at the first equals sign: "a=b=c" stores the file "b=c" under the name
            // "a". A file path may therefore contain the sign, but an entry name may not.
            const size_t equals = words[i].find('=');
            archive.Add(Wide(words[i].substr(0, equals).c_str()), Wide(words[i].c_str() + equals + 1));
        }
        // Closing is inside the try block so that a compression error raised while the archive is
        // completed also gives a message and exit code 1. Other exception types pass through to
        // the caller.
        archive.Close();
    } catch (const Common::ZIP::CompressError& failure) {
        std::fprintf(stderr, "docxsample: %s\n", failure.what());
        return 1;
    }
    return 0;
}

int Links(const zura::Invocation& invocation)
{
    std::vector<Pre::LinkRun> runs;
    for (const std::string& word : invocation.arguments) {
        // A line end becomes a run of its own, holding one space and flagged as such. It takes up
        // an index, so in the printed output the word after "{eol}" is numbered two higher than
        // the word before it.
        if (word == "{eol}")
            runs.push_back({u" ", true, {}});
        else
            runs.push_back({Wide(word.c_str()), false, {}});
    }
    Pre::DetectParagraphLinks(runs.begin(), runs.end());
    for (size_t i = 0; i < runs.size(); ++i) {
        // A run can have several parts and prints a line for each; a run with none prints nothing.
        // With no arguments at all the output is empty and the exit code is still 0.
        for (const Pre::LinkPartPtr& part : runs[i].links) {
            std::printf("%zu %d %d %s\n", i, part->first, part->count,
                part->target.empty() ? "-" : charsetkit::Utf8Replacing(part->target).c_str());
        }
    }
    return 0;
}

int ShowResult(const zura::Invocation& invocation)
{
    // The outcome goes to standard output as a number and does not affect the exit code, so a
    // check has to read the printed value.
    std::printf("%d\n", ShowResultDocument(Wide(invocation.arguments[0].c_str()), invocation.Has("word")));
    return 0;
}

// Shared by the two verbs that write documents. It stands before the group because objects in one
// source file are initialised in order of definition, and the group's initialiser reads it.
const std::vector<zura::OptionSpec> kDialect = {{"dialect", 0, "docx|2003", "the document's format"}};

// The two numbers in each entry are the least and greatest count of plain arguments. The handlers
// read arguments[0] without a check of their own, so a minimum of 1 must stay for them; "links"
// does no such indexing and allows 0.
const zura::DebugGroup kDocxGroup{"docx",
    "The Word writer: fixed sample documents in either format, its zip archive, hyperlink detection.",
    {
        {"write", "OUT --dialect docx|2003", "write a fixed two-section document", kDialect, 1, 1, WriteVerb},
        {"objects", "OUT --dialect docx|2003",
            "write one page of floating objects (a text frame, a table, WordArt, a JPEG, a PNG, a drawing)", kDialect,
            1, 1, ObjectsVerb},
        {"zip", "OUT.zip NAME=FILE...", "zip the files under the names given", {}, 1, 100000, Zip},
        {"links", "RUN...",
            "detect hyperlinks over one paragraph of runs ({eol} is a line-end space); prints RUN FIRST COUNT "
            "TARGET per part",
            {}, 0, 100000, Links},
        {"show-result", "PATH [--word]", "open a finished document for the user; prints the result",
            {{"word", 0, nullptr, "open it with the office suite's word processor"}}, 1, 1, ShowResult},
    }};

} // namespace

// The group lives in the unnamed namespace and is invisible to other source files, so this line
// has to stay in the same file as its definition.
ZURA_DEBUG_GROUP(kDocxGroup)
