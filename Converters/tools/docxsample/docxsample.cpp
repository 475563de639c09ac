// docxsample: a test driver of the Word writer.
//   docxsample write OUT --dialect docx|2003   a fixed two-section document
//   docxsample zip OUT.zip NAME=FILE...        zips files
//   docxsample links RUN...                    hyperlink detection over one
//                                              paragraph of runs ("{eol}" is
//                                              a line-end space); prints
//                                              "RUN FIRST COUNT TARGET" per
//                                              part, TARGET "-" when plain
//   docxsample show-result PATH [--word]       opens a finished document
//                                              for the user; prints the
//                                              result (0)
// Exit 0 on success, 1 when the work fails (message on stderr), 2 on a
// usage error.
#include "docx/Hyperlinks.h"
#include "docx/MainStream.h"
#include "docx/OpenXMLDocument.h"
#include "docx/Properties.h"
#include "docx/WordApplication.h"
#include "docx/WordErrors.h"
#include "docx/XmlText.h"
#include "docx/ZipArchive.h"

#include "converter/PathFunctions.h"

#include "charsetkit/Strings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Converter::WordConverter;
namespace Pre = Converter::Preprocessing;

namespace {

std::u16string Wide(const char* text)
{
    std::u16string wide;
    charsetkit::Utf8ToUtf16(text, &wide);
    return wide;
}

std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    charsetkit::Utf16ToUtf8(text, &narrow);
    return narrow;
}

int Usage()
{
    std::fprintf(stderr,
        "usage: docxsample write OUT --dialect docx|2003\n"
        "       docxsample zip OUT.zip NAME=FILE...\n"
        "       docxsample links RUN...\n"
        "       docxsample show-result PATH [--word]\n");
    return 2;
}

// Runs of the sample with their formatting.
void Run(ParagraphProperty& paragraph, const std::u16string& text, uint32_t mask, float size = 0)
{
    paragraph.runMask = mask | (size != 0 ? uint32_t{kRunFontSize} : 0u);
    paragraph.fontName = u"Times New Roman";
    paragraph.runMask |= kRunFontName;
    paragraph.fontSize = size;
    paragraph.bold = (mask & kRunBold) != 0;
    paragraph.italic = (mask & kRunItalic) != 0;
    paragraph.WriteRun(text);
}

// Detects the written addresses of a paragraph's runs and writes them.
void LinkedRuns(MainStream& body, ParagraphProperty& paragraph, std::vector<Pre::LinkRun> runs)
{
    Pre::DetectParagraphLinks(runs.begin(), runs.end());
    for (Pre::LinkRun& run : runs) {
        paragraph.hyperlinkIds = body.RegisterHyperlinks(run.links);
        paragraph.runMask = kRunFontSize | (run.links.empty() ? 0u : uint32_t{kRunLinks});
        paragraph.fontSize = 24;
        paragraph.links = run.links;
        paragraph.WriteRun(run.text);
    }
}

void WriteSample(MainStream& body)
{
    Common::Utf16Stream& out = body.Stream();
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
    paragraph.runMask = kRunColor | kRunFontSize;
    paragraph.fontSize = 24;
    paragraph.color = 0x12AB34;
    paragraph.WriteRun(u" and coloured text.");
    paragraph.WriteParagraph();

    paragraph.Reset(false);
    paragraph.tabStops = {2.0f, 4.0f, 6.0f};
    Run(paragraph, u"Left", 0, 24);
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
    paragraph.runMask = kRunFontSize | kRunFitText | kRunScale | kRunSpacing;
    paragraph.fontSize = 24;
    paragraph.fitText = 2400;
    paragraph.scale = 90;
    paragraph.spacing = 10;
    paragraph.WriteRun(u"Fitted text");
    paragraph.WriteParagraph();

    paragraph.Reset(false);
    LinkedRuns(body, paragraph, {{u"Visit www.example.com. today", false, {}}});
    paragraph.WriteParagraph();

    // A run linked by an annotation that covers its glyphs.
    paragraph.Reset(false);
    const std::u16string annotated = u"Annotated link";
    auto link = std::make_shared<Pre::AnnotationLink>();
    link->rect = Math::Rectangle(0, 0, 200, 20);
    link->target = u"https://example.org/annotated?a=1&b=2";
    std::vector<Math::Rectangle> glyphs;
    for (size_t i = 0; i < annotated.size(); ++i)
        glyphs.emplace_back(10.0f * static_cast<float>(i), 2, 10.0f * static_cast<float>(i) + 9, 12);
    Pre::LinkRun run{annotated, false, Pre::CollectLinkParts({link}, Math::Rectangle(0, 2, 140, 12), glyphs)};
    LinkedRuns(body, paragraph, {run});
    paragraph.WriteParagraph();

    section.pageWidth = 12240;
    section.pageHeight = 15840;
    section.left = section.right = section.top = 1134;
    section.marginMask |= 0x1 | 0x2 | 0x4;
    section.WriteSectionBreak(true);

    section.BeginSection();
    section.SetColumns(2);
    section.columns[0] = {CmToTwips(7.5f), CmToTwips(1.0f), 0x3};
    section.columns[1] = {CmToTwips(7.5f), 0, 0x1};
    for (int i = 1; i <= 3; ++i) {
        paragraph.Reset(false);
        const std::string digits = std::to_string(i);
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

int Write(const std::u16string& output, bool docx)
{
    const std::u16string folder = Converter::MakeTempFilePath(GetWorkingFolder(), u"package");
    Common::FileLocker locker;
    try {
        if (docx) {
            OpenXMLDocument package(folder);
            MainStream body(false, 12, &package);
            body.Open(locker);
            WriteSample(body);
            body.Finish();
            locker.Clear();
            if (!package.Save(output)) {
                std::fprintf(stderr, "docxsample: cannot create %s\n", Narrow(output).c_str());
                return 1;
            }
            return 0;
        }
        MainStream body(true, 12, nullptr);
        body.Open(locker);
        WriteSample(body);
        body.Finish();
        std::error_code error;
        std::filesystem::copy_file(std::filesystem::path(body.Path()), std::filesystem::path(output),
            std::filesystem::copy_options::overwrite_existing, error);
        body.Discard(locker);
        if (error) {
            std::fprintf(stderr, "docxsample: cannot write %s\n", Narrow(output).c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "docxsample: %s\n", failure.what());
        return 1;
    }
}

int Zip(int argc, char** argv)
{
    try {
        Common::ZIP::ZipArchive archive(Wide(argv[2]));
        for (int i = 3; i < argc; ++i) {
            const char* equals = std::strchr(argv[i], '=');
            const std::string name(static_cast<const char*>(argv[i]), equals == nullptr ? argv[i] : equals);
            if (equals == nullptr)
                return Usage();
            archive.Add(Wide(name.c_str()), Wide(equals + 1));
        }
        archive.Close();
    } catch (const Common::ZIP::CompressError& failure) {
        std::fprintf(stderr, "docxsample: %s\n", failure.what());
        return 1;
    }
    return 0;
}

int Links(int argc, char** argv)
{
    std::vector<Pre::LinkRun> runs;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "{eol}") == 0)
            runs.push_back({u" ", true, {}});
        else
            runs.push_back({Wide(argv[i]), false, {}});
    }
    Pre::DetectParagraphLinks(runs.begin(), runs.end());
    for (size_t i = 0; i < runs.size(); ++i) {
        for (const Pre::LinkPartPtr& part : runs[i].links) {
            std::printf("%zu %d %d %s\n", i, part->first, part->count,
                part->target.empty() ? "-" : Narrow(part->target).c_str());
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "write") {
        if (argc != 5 || std::strcmp(argv[3], "--dialect") != 0)
            return Usage();
        const std::string dialect = argv[4];
        if (dialect != "docx" && dialect != "2003")
            return Usage();
        return Write(Wide(argv[2]), dialect == "docx");
    }
    if (command == "zip")
        return argc >= 3 ? Zip(argc, argv) : Usage();
    if (command == "links")
        return Links(argc, argv);
    if (command == "show-result") {
        if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--word") != 0))
            return Usage();
        std::printf("%d\n", ShowResultDocument(Wide(argv[2]), argc == 4));
        return 0;
    }
    return Usage();
}
