// convprobe: the converter framework under a driver that prints what the
// page loop hands it.
//
//   convprobe run FILE [--first N] [--last N] [--password PW]
//                 [--cancel-after K] [--partial yes|no]
//       begin, range 0 100, percent P per report, page I CAPTION per
//       exported page (I from 0), finish, end CODE, result CODE (hex). Each
//       exported page also goes through the page-element extraction.
//   convprobe font NAME... [--serif] [--symbolic]
//       the installed font name each PDF font name maps to, one a line.
//   convprobe phrases FILE PAGE [--password PW]
//       per phrase of page PAGE (from 1): X Y SIZE RRGGBB FLAGS FAMILY | TEXT,
//       the origin in page space, FLAGS of b(old) i(talic) s(troked)
//       f(illed) or "-", a leading "+" when the phrase has the format of the
//       one before.
//   convprobe vectors FILE PAGES [--password PW]
//       each drawing of the page (of each page of a range or all, after a
//       "page P" line) in content order after its clipping is applied:
//       drawing N CLASS (N from 0; CLASS 0 when the clip could not be
//       applied), then per part that table detection makes of it
//       "part straight|other [segment]"
//       (classes 2, 4, 5, 6) and the primitives of the straight ones:
//       segment X0 Y0 X1 Y1, rect X0 Y0 X1 Y1, dot X Y, wide X0 Y0 X1 Y1,
//       page space, y up.
//   convprobe tables FILE PAGES [--password PW]
//       per page "page P rulings R objects O" (the drawings that may be
//       rulings and all objects collected for table detection), per table
//       "table P K layer L anchor A bbox X0 Y0 X1 Y1" (K its place, a nested
//       table K/J after its parent; A the anchor's index in the working
//       copy of the content, -1 without one), then its cells in tree order:
//       "cell P K X0 Y0 X1 Y1 bg RRGGBB|- border L T R B", each side "-"
//       (not drawn) or RRGGBB/WIDTH, then "| TEXT", its text blocks in
//       reading order with white space made single spaces (empty when
//       none); after a cell whose text was split, each sub-cell as
//       "sub P K X0 Y0 X1 Y1 | TEXT"; then each block of the page text as
//       "pagetext P X0 Y0 X1 Y1 | TEXT". Page space, two decimals; the Word
//       driver's rules for cell text and columns.
//   convprobe glyphs FILE PAGE [--password PW] [--area]
//       per phrase "phrase X0 Y0 X1 Y1 | TEXT": the page-space box of its
//       glyph outlines; with --area an "area A" line after it, the area
//       the outlines fill (square points, in the phrase's user space).
//
//   convprobe elements FILE PAGE [--password PW]
//       the page-element extraction of page PAGE after the table pre-pass,
//       with the Word driver's choices (Type 3 text as graphics, image runs
//       grouped above 10 elements, drawing runs above 100): the collections
//       merged in index order, "phrase I | TEXT", "image I X0 Y0 X1 Y1",
//       "imagegroup I X0 Y0 X1 Y1 N" (N members), "vector I X0 Y0 X1 Y1",
//       "table I K" (K the table's place in the page's table list),
//       "shading I X0 Y0 X1 Y1"; then "run image|vector|type3 I..." per run,
//       bottom to top. Page space, two decimals.
//
//   convprobe ebook-layout BOOK [--page N] [--text]
//       the e-book laid out into Letter pages (EbookLayoutCommand.cpp).
//
// Exit 0 on success, 1 when the input cannot be handled, 2 on a usage error.
#include "converter/BaseConverter.h"
#include "converter/CellTextParamAnalyser.h"
#include "converter/ConvDocument.h"
#include "converter/CoreEnvironment.h"
#include "converter/FontRepository.h"
#include "converter/GeometryConversion.h"
#include "converter/VectorImageAnalysis.h"
#include "converter/TextParams.h"
#include "converter/TableModel.h"
#include "converter/TablePrepass.h"
#include "converter/CellBorder.h"
#include "converter/ImageBitmap.h"
#include "converter/PageElementExtractor.h"

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "graphics/DefaultProfiles.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "cos/PDFObject.h"
#include "cos/PDFObjectWrapper.h"
#include "file/PDFFile.h"
#include "graphics/XObject.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"
#include "text/TextBlock.h"

#include <graphics/Bitmap.h>

#include <cli/DebugGroup.h>

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The e-book laid out into Letter pages: every page, or the page `onlyPage`
// (from 0); with `textOnly` the lines' text alone.
int EbookLayout(const std::string& book, std::optional<int> onlyPage, bool textOnly);

namespace {

using zura::UsageError;

struct Options {
    std::vector<std::string> positional;
    std::optional<uint32_t> first;
    std::optional<uint32_t> last;
    std::optional<std::string> password;
    std::optional<uint32_t> cancelAfter;
    std::optional<bool> partial;
    bool serif = false;
    bool symbolic = false;
    bool area = false;
};

uint32_t ParseNumber(const std::string& text, const char* option)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError(std::string(option) + " takes a number from 0 to 4294967295");
    return value;
}

// What the verbs read of zura's parse of their words.
Options FromInvocation(const zura::Invocation& invocation)
{
    Options options;
    options.positional = invocation.arguments;
    const auto number = [&](const char* name) -> std::optional<uint32_t> {
        const std::optional<std::string> text = invocation.Value(name);
        if (!text)
            return std::nullopt;
        return ParseNumber(*text, (std::string("--") + name).c_str());
    };
    options.first = number("first");
    options.last = number("last");
    options.cancelAfter = number("cancel-after");
    options.password = invocation.Password();
    if (const std::optional<std::string> answer = invocation.Value("partial")) {
        if (*answer != "yes" && *answer != "no")
            throw UsageError("--partial takes yes or no");
        options.partial = *answer == "yes";
    }
    options.serif = invocation.Has("serif");
    options.symbolic = invocation.Has("symbolic");
    options.area = invocation.Has("area");
    return options;
}

std::u16string Wide(const std::string& text)
{
    return Core::Utf8ToWString(text);
}

// The folder whose "resources" folder holds the core's resources:
// ZURA_APP_FOLDER, or the build's own.
std::u16string ApplicationFolder()
{
    const char* folder = std::getenv("ZURA_APP_FOLDER");
    if (folder && *folder)
        return Wide(folder);
    return Wide(std::filesystem::path(ZURA_RESOURCES_DIR).parent_path().string());
}

std::u16string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return Wide(folder && *folder ? folder : "/tmp");
}

void SetUpCore()
{
    Converter::InitCoreEnvironment(TemporaryFolder(), TemporaryFolder(), ApplicationFolder());
}

// The core's folders and colour profiles without the scan of the installed
// fonts, which every document open waits for: drawings need no font.
void SetUpCoreForDrawings()
{
    const std::u16string paths[3] = {ApplicationFolder() + u"/resources/", TemporaryFolder(), TemporaryFolder()};
    Core::SetResourcePaths(paths);
    Core::InitColorProfiles();
}

// --- element extraction ------------------------------------------------------

// The Word driver's choices: Type 3 text counts as graphics, image runs of
// more than 10 and drawing runs of more than 100 elements are grouped.
class ProbeElementExtractor : public Converter::Preprocessing::PageElementExtractor {
public:
    static constexpr uint32_t kImageRunThreshold = 10;
    static constexpr uint32_t kVectorRunThreshold = 100;

    bool TreatsType3TextAsGraphics() const override { return true; }
    void FinishPage() override
    {
        ProcessRuns(GetImageRuns(), kImageRunThreshold,
            [this](const Converter::ElementRun& run) { ProcessImageRun(run); });
        ProcessRuns(GetVectorRuns(), kVectorRunThreshold,
            [this](const Converter::ElementRun& run) { CollectVectorRun(run); });
    }
};

// --- run -------------------------------------------------------------------

struct RunState {
    uint32_t exported = 0;
    std::optional<uint32_t> cancelAfter;
    bool partialAnswer = false;
};

void SL_STDCALL OnBegin(void*)
{
    std::printf("begin\n");
}

void SL_STDCALL OnEnd(void*, int32_t result)
{
    std::printf("end 0x%x\n", static_cast<unsigned>(result));
}

void SL_STDCALL OnSetRange(void*, int32_t minimum, int32_t maximum)
{
    std::printf("range %d %d\n", minimum, maximum);
}

void SL_STDCALL OnSetPercent(void*, int32_t percent)
{
    std::printf("percent %d\n", percent);
}

uint8_t SL_STDCALL OnIsCancelled(void* context)
{
    const auto* state = static_cast<const RunState*>(context);
    return state->cancelAfter && state->exported >= *state->cancelAfter ? 1 : 0;
}

uint8_t SL_STDCALL OnPartialSave(uintptr_t value)
{
    const auto* state = reinterpret_cast<const RunState*>(value);
    std::printf("partial %s\n", state->partialAnswer ? "yes" : "no");
    return state->partialAnswer ? 1 : 0;
}

// Prepares nothing, prints each exported page and, after a cancel, asks
// whether the pages exported so far are kept.
class ProbeConverter : public Converter::BaseConverter {
public:
    ProbeConverter(const Converter::ConvertParameters& parameters, RunState& state)
        : BaseConverter(parameters), state_(state)
    {
    }

    bool Prepare() override { return true; }

    void ExportPage(Converter::PageContext& context) override
    {
        std::u16string caption;
        GetPageCaption(caption);
        std::printf("page %u %s\n", context.pageIndex, Core::WStringToUtf8(caption).c_str());
        extractor_.ProcessPage(&context);
        extractor_.Reset();
        ++state_.exported;
    }

    void Finish() override
    {
        std::printf("finish\n");
        if (!GetProgressMonitor()->IsCancelled() || state_.exported == 0 || !GetPartialSaveCallback())
            return;
        SetPartialResultSaved(GetPartialSaveCallback()(GetPartialSaveValue()) != 0);
    }

    void CreateCellTextParamAnalyser(std::shared_ptr<Converter::BaseCellTextParamAnalyser>& analyser) override
    {
        analyser = std::make_shared<Converter::CellTextParamAnalyser>();
    }

private:
    RunState& state_;
    ProbeElementExtractor extractor_;
};

int Run(const Options& options)
{
    if (options.positional.size() != 1)
        throw UsageError("expected one FILE");
    RunState state;
    state.cancelAfter = options.cancelAfter;
    state.partialAnswer = options.partial.value_or(false);

    Converter::ProgressCallbacks callbacks{};
    callbacks.Begin = OnBegin;
    callbacks.End = OnEnd;
    callbacks.SetRange = OnSetRange;
    callbacks.SetPercent = OnSetPercent;
    callbacks.IsCancelled = OnIsCancelled;

    const std::u16string input = Wide(options.positional[0]);
    const std::u16string password = Wide(options.password.value_or(std::string()));
    const std::u16string temporary = TemporaryFolder();
    const std::u16string application = ApplicationFolder();
    Converter::ConvertParameters parameters;
    parameters.inputPath = input.c_str();
    parameters.firstPage = options.first.value_or(0);
    parameters.lastPage = options.last.value_or(0xFFFFFFFFu);
    parameters.progress = &callbacks;
    parameters.progressContext = &state;
    parameters.password = password.c_str();
    parameters.applicationDataFolder = temporary.c_str();
    parameters.temporaryFolder = temporary.c_str();
    parameters.applicationFolder = application.c_str();
    parameters.partialSave = OnPartialSave;
    parameters.callerValue = reinterpret_cast<uintptr_t>(&state);

    ProbeConverter converter(parameters, state);
    const int32_t result = converter.Run();
    std::printf("result 0x%x\n", static_cast<unsigned>(result));
    if (!converter.OpenFailure().empty())
        std::fprintf(stderr, "convprobe: the input did not open: %s\n", converter.OpenFailure().c_str());
    if (!converter.SetupFailure().empty())
        std::fprintf(stderr, "convprobe: %s\n", converter.SetupFailure().c_str());
    return 0;
}

// --- font ------------------------------------------------------------------

int Font(const Options& options)
{
    if (options.positional.empty())
        throw UsageError("expected a font NAME");
    SetUpCore();
    const auto repository = Converter::CreateFontRepository();
    for (const std::string& name : options.positional) {
        const std::u16string installed = repository->GetFontName(Wide(name), options.serif, options.symbolic);
        std::printf("%s\n", Core::WStringToUtf8(installed).c_str());
    }
    return 0;
}

// --- phrases ---------------------------------------------------------------

class PhrasePrinter : public Core::PageElementVisitor {
public:
    void VisitPhrase(const std::shared_ptr<Core::PageElement>& element) override
    {
        const auto phrase = std::static_pointer_cast<Core::CPhrase>(element);
        if (phrase->GetSymbols().empty())
            return;
        const Converter::Preprocessing::TextParams params(*phrase, {});
        const bool same = previous_ && Converter::Preprocessing::IsSamePhraseFormat(*previous_, *phrase);
        const Math::Point origin = phrase->GetMatrix().Transform({0, phrase->GetTextState().rise});
        std::string flags;
        if (params.bold)
            flags += 'b';
        if (params.italic)
            flags += 'i';
        if (params.stroked)
            flags += 's';
        if (params.filled)
            flags += 'f';
        if (flags.empty())
            flags = "-";
        std::printf("%s%.2f %.2f %g %06X %s %s | %s\n", same ? "+" : "", origin.x, origin.y, params.size,
            static_cast<unsigned>(params.fillColor), flags.c_str(), Core::WStringToUtf8(params.family).c_str(),
            Core::WStringToUtf8(params.text).c_str());
        previous_ = phrase;
    }

private:
    std::shared_ptr<Core::CPhrase> previous_;
};

int Phrases(const Options& options)
{
    if (options.positional.size() != 2)
        throw UsageError("expected FILE PAGE");
    const uint32_t number = ParseNumber(options.positional[1], "PAGE");
    if (number == 0)
        throw UsageError("PAGE counts from 1");
    SetUpCore();
    Converter::ConvDocument document(Wide(options.password.value_or(std::string())));
    if (!document.Load(Wide(options.positional[0]), {}, nullptr))
        throw std::runtime_error("the password does not open the file");
    if (number > static_cast<uint32_t>(document.GetPageCount()))
        throw std::runtime_error("the document has " + std::to_string(document.GetPageCount()) + " pages");
    const auto page = document.GetPageWithoutLoad(static_cast<int32_t>(number - 1));
    page->EnsureLoaded();
    Core::SequenceReadLock content(page);
    if (content.Get()) {
        PhrasePrinter printer;
        printer.VisitSequence(content.Get());
    }
    return 0;
}

// --- vectors and glyphs ----------------------------------------------------

std::shared_ptr<Core::Page> LoadPage(Converter::ConvDocument& document, uint32_t number)
{
    if (number == 0 || number > static_cast<uint32_t>(document.GetPageCount()))
        throw std::runtime_error("the document has " + std::to_string(document.GetPageCount()) + " pages");
    const auto page = document.GetPageWithoutLoad(static_cast<int32_t>(number - 1));
    page->EnsureLoaded();
    return page;
}

// The page's content read on its own: the drawings need neither the page's
// text blocks nor its annotations, which a page load builds too.
std::shared_ptr<Core::PageElementSequence> ReadContent(Converter::ConvDocument& document, uint32_t number)
{
    if (number == 0 || number > static_cast<uint32_t>(document.GetPageCount()))
        throw std::runtime_error("the document has " + std::to_string(document.GetPageCount()) + " pages");
    const auto page = document.GetPageWithoutLoad(static_cast<int32_t>(number - 1));
    Core::PDFPage* object = page->GetPageObject();
    const std::shared_ptr<Core::PageRepository>& resources = page->GetResources();
    if (!object || !resources || !object->GetContents())
        return nullptr;
    if (const Core::CPDF_Dictionary* holder = object->GetResources()) {
        if (Core::PDFObjectDictionary* dictionary = holder->Get_Dictionary(object->GetFile()))
            resources->SetResources(std::shared_ptr<Core::PDFObjectDictionary>(dictionary->Clone()));
    }
    return Core::PageElementSequence::LoadFromContents(object->GetContents(), resources);
}

void PrintPrimitives(const Converter::VectorImagePrimitives& primitives)
{
    for (const auto& s : primitives.segments)
        std::printf("segment %.2f %.2f %.2f %.2f\n", s.x1, s.y1, s.x2, s.y2);
    for (const auto& r : primitives.filledRects)
        std::printf("rect %.2f %.2f %.2f %.2f\n", r.x1, r.y1, r.x2, r.y2);
    for (const auto& d : primitives.dots)
        std::printf("dot %.2f %.2f\n", d.x, d.y);
    for (const auto& r : primitives.wideStrokes)
        std::printf("wide %.2f %.2f %.2f %.2f\n", r.x1, r.y1, r.x2, r.y2);
}

void PrintParts(const std::vector<Converter::VectorImagePart>& parts)
{
    for (const Converter::VectorImagePart& part : parts) {
        std::printf("part %s%s\n", part.isStraight ? "straight" : "other", part.isSegmentPart ? " segment" : "");
        if (part.isStraight)
            PrintPrimitives(Converter::ExtractPrimitives(part.image));
    }
}

// Each drawing of the content as table detection sees it: a copy of it cut
// to its clip, classified and cut into parts.
class DrawingPrinter : public Core::PageElementVisitor {
public:
    void VisitVectorImage(const std::shared_ptr<Core::VectorImage>& element) override
    {
        const std::shared_ptr<Core::VectorImage> drawing = element->Clone();
        const int number = count_++;
        if (!Converter::ApplyClipPaths(*drawing, true)) {
            std::printf("drawing %d 0\n", number);
            return;
        }
        Converter::VectorImageChecker checker(drawing);
        const int kind = checker.Classify();
        std::printf("drawing %d %d\n", number, kind);
        std::vector<Converter::VectorImagePart> parts;
        switch (kind) {
        case Converter::kClassMixedStroke: Converter::VectorImageSplitter(parts, drawing).Run(); break;
        case Converter::kClassStraight: PrintPrimitives(Converter::ExtractPrimitives(drawing)); return;
        case Converter::kClassCurvesAndRects:
            Converter::SeparateIsolatedRects(drawing, parts, checker.isolatedRects);
            parts.push_back({drawing, false, false});
            break;
        case Converter::kClassCurvesAndStraight:
            Converter::VectorImagePartFactory(parts, drawing).Run();
            parts.push_back({drawing, false, false});
            break;
        case Converter::kClassCurvesStraightAndRects:
            Converter::VectorImagePartFactory(parts, drawing).Run();
            Converter::SeparateIsolatedRects(drawing, parts, checker.isolatedRects);
            parts.push_back({drawing, false, false});
            break;
        default: return;
        }
        PrintParts(parts);
    }

private:
    int count_ = 0;
};

// FILE PAGES of the drawing commands: the pages (from 1) to walk of the
// document opened with the core set up for drawings; several pages (a
// list, a range, or all) take one start where a run per page would pay the
// start-up for each.
struct PageSpan {
    bool several = false; // each page's lines after a "page P" line
    std::vector<int32_t> pages;
};

PageSpan OpenPages(const Options& options, Converter::ConvDocument& document)
{
    if (options.positional.size() != 2)
        throw UsageError("expected FILE PAGES");
    const std::string& pages = options.positional[1];
    SetUpCoreForDrawings();
    if (!document.Load(Wide(options.positional[0]), {}, nullptr))
        throw std::runtime_error("the password does not open the file");
    const bool one = pages.find_first_not_of("0123456789") == std::string::npos;
    return {!one, zura::PageList(pages, document.GetPageCount(), options.positional[0])};
}

int Vectors(const Options& options)
{
    Converter::ConvDocument document(Wide(options.password.value_or(std::string())));
    const auto [several, pages] = OpenPages(options, document);
    for (const int32_t listed : pages) {
        const auto p = static_cast<uint32_t>(listed);
        if (several)
            std::printf("page %u\n", p);
        if (const auto content = ReadContent(document, p)) {
            DrawingPrinter printer;
            printer.VisitSequence(content);
        }
    }
    return 0;
}

// --- tables ------------------------------------------------------------------

std::string SideText(const Converter::CellBorder& border, int side)
{
    const Converter::BorderParams& params = border.GetParams(side);
    if (!params.visible)
        return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%06X/%.2f", static_cast<unsigned>(params.color) & 0xFFFFFFu, params.width);
    return text;
}

// The blocks' text in reading order (top first, then left first), each run
// of white space or control characters one space, no space at either end.
std::string BlocksText(std::vector<std::shared_ptr<Core::TextBlock>> blocks)
{
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
        const Math::Rectangle boxA = a->GetBoundingBox();
        const Math::Rectangle boxB = b->GetBoundingBox();
        const float topA = std::max(boxA.y1, boxA.y2), topB = std::max(boxB.y1, boxB.y2);
        if (topA != topB)
            return topA > topB;
        return std::min(boxA.x1, boxA.x2) < std::min(boxB.x1, boxB.x2);
    });
    std::u16string joined;
    for (const auto& block : blocks)
        joined += block->GetText(u" ") + u" ";
    std::u16string normalised;
    for (const char16_t c : joined) {
        // Control characters count as white space too: a glyph table's
        // text may hold them, and one line of output stays one line.
        const bool space = c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
            || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
        if (space) {
            if (!normalised.empty() && normalised.back() != u' ')
                normalised += u' ';
        } else {
            normalised += c;
        }
    }
    while (!normalised.empty() && normalised.back() == u' ')
        normalised.pop_back();
    return Core::WStringToUtf8(normalised);
}

// The sub-cells a cell's split text made, at any depth, in tree order.
void PrintSubCells(uint32_t page, const std::string& place, const Converter::Item& item)
{
    for (const auto& child : item.children) {
        const auto* cell = dynamic_cast<const Converter::Cell*>(child.get());
        if (!cell) {
            PrintSubCells(page, place, *child);
            continue;
        }
        const Math::Rectangle& r = cell->rectangle;
        std::printf("sub %u %s %.2f %.2f %.2f %.2f | %s\n", page, place.c_str(), std::min(r.x1, r.x2),
            std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2), BlocksText(cell->text).c_str());
        for (const auto& sub : cell->subItems)
            if (!dynamic_cast<const Converter::Table*>(sub.get()))
                PrintSubCells(page, place, *sub);
    }
}

void PrintTable(uint32_t page, const std::string& place, const Converter::Table& table,
    const Core::PageElementSequence& sequence, int32_t layer)
{
    long anchor = -1;
    const auto& children = sequence.GetChildren();
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] == table.GetElement()) {
            anchor = static_cast<long>(i);
            break;
        }
    const Math::Rectangle& box = table.rectangle;
    std::printf("table %u %s layer %d anchor %ld bbox %.2f %.2f %.2f %.2f\n", page, place.c_str(), layer, anchor,
        std::min(box.x1, box.x2), std::min(box.y1, box.y2), std::max(box.x1, box.x2), std::max(box.y1, box.y2));
    Converter::CellList cells;
    const_cast<Converter::Table&>(table).CollectCells(cells);
    for (const auto& cell : cells) {
        const Math::Rectangle& r = cell->rectangle;
        char background[16] = "-";
        if (cell->background.present)
            std::snprintf(background, sizeof background, "%06X",
                static_cast<unsigned>(cell->background.color) & 0xFFFFFFu);
        std::string sides;
        for (int side = 0; side < 4; ++side)
            sides += " " + (cell->border ? SideText(*cell->border, side) : std::string("-"));
        std::printf("cell %u %s %.2f %.2f %.2f %.2f bg %s border%s | %s\n", page, place.c_str(), std::min(r.x1, r.x2),
            std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2), background, sides.c_str(),
            BlocksText(cell->text).c_str());
        for (const auto& sub : cell->subItems)
            if (!dynamic_cast<const Converter::Table*>(sub.get()))
                PrintSubCells(page, place, *sub);
    }
}

// Nested tables as K/J after their parent, at any depth.
void PrintNested(uint32_t page, const std::string& place, const Converter::Table& table,
    const Core::PageElementSequence& sequence, const std::map<const Converter::Table*, int32_t>& layers)
{
    Converter::CellList cells;
    const_cast<Converter::Table&>(table).CollectCells(cells);
    int j = 0;
    for (const auto& cell : cells)
        for (const auto& item : cell->subItems)
            if (auto nested = std::dynamic_pointer_cast<Converter::Table>(item)) {
                const std::string inner = place + "/" + std::to_string(j++);
                const auto found = layers.find(nested.get());
                PrintTable(page, inner, *nested, sequence, found == layers.end() ? 0 : found->second);
                PrintNested(page, inner, *nested, sequence, layers);
            }
}

int Tables(const Options& options)
{
    Converter::ConvDocument document(Wide(options.password.value_or(std::string())));
    const auto [several, pages] = OpenPages(options, document);
    for (const int32_t listed : pages) {
        const auto p = static_cast<uint32_t>(listed);
        Converter::PageContext context;
        context.pageIndex = p - 1;
        context.page = LoadPage(document, p);
        context.sequence = std::make_shared<Core::PageElementSequence>();
        Converter::CopyPageContent(context.page, context.sequence);
        std::vector<std::shared_ptr<Core::PageElement>> detached;
        Converter::PrepassReport report;
        // The Word driver's analyser: its column limit and its rules for
        // rotated text.
        const auto analyser = std::make_shared<Converter::CellTextParamAnalyser>();
        const Core::PDFPage* object = context.page->GetPageObject();
        analyser->SetPageRotation(object ? object->GetRotate() : 0);
        Converter::TablePrepass(context, detached, analyser, true, false, nullptr, &report);
        std::printf("page %u rulings %d objects %zu\n", p, report.rulingCount, report.objectCount);
        std::map<const Converter::Table*, int32_t> layers;
        for (const auto& [table, layer] : context.tableList)
            layers[table.get()] = layer;
        // The context lists nested tables after their parents; the top
        // level ones are those no cell holds.
        std::set<const Converter::Table*> nestedTables;
        for (const auto& [table, layer] : context.tableList) {
            Converter::TableList inner;
            Converter::NestedTables(table, inner);
            for (const auto& t : inner)
                nestedTables.insert(t.get());
        }
        int k = 0;
        for (const auto& [table, layer] : context.tableList) {
            if (nestedTables.count(table.get()))
                continue;
            const std::string place = std::to_string(k++);
            PrintTable(p, place, *table, *context.sequence, layer);
            PrintNested(p, place, *table, *context.sequence, layers);
        }
        for (const auto& block : context.textList) {
            const Math::Rectangle box = block->GetBoundingBox();
            std::printf("pagetext %u %.2f %.2f %.2f %.2f | %s\n", p, std::min(box.x1, box.x2), std::min(box.y1, box.y2),
                std::max(box.x1, box.x2), std::max(box.y1, box.y2), BlocksText({block}).c_str());
        }
        context.textList.clear();
        context.page->Unload();
    }
    return 0;
}

// --- elements ----------------------------------------------------------------

std::string BoxText(const Math::Rectangle& box)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", std::min(box.x1, box.x2), std::min(box.y1, box.y2),
        std::max(box.x1, box.x2), std::max(box.y1, box.y2));
    return text;
}

void PrintRuns(const char* kind, const Converter::RunStack& stack)
{
    for (const Converter::ElementRun& run : stack) {
        std::string line = std::string("run ") + kind;
        for (const auto& entry : run)
            line += " " + std::to_string(entry.first);
        std::printf("%s\n", line.c_str());
    }
}

int Elements(const Options& options)
{
    if (options.positional.size() != 2)
        throw UsageError("expected FILE PAGE");
    const uint32_t number = ParseNumber(options.positional[1], "PAGE");
    if (number == 0)
        throw UsageError("PAGE counts from 1");
    SetUpCore();
    Converter::ConvDocument document(Wide(options.password.value_or(std::string())));
    if (!document.Load(Wide(options.positional[0]), {}, nullptr))
        throw std::runtime_error("the password does not open the file");
    Converter::PageContext context;
    context.pageIndex = number - 1;
    context.page = LoadPage(document, number);
    context.sequence = std::make_shared<Core::PageElementSequence>();
    Converter::CopyPageContent(context.page, context.sequence);
    std::vector<std::shared_ptr<Core::PageElement>> detached;
    Converter::TablePrepass(context, detached, nullptr, true, false, nullptr);
    ProbeElementExtractor extractor;
    extractor.ProcessPage(&context);

    // One line per collected entry, all collections merged by index.
    std::map<int, std::string> lines;
    for (const auto& [index, element] : extractor.GetPhrases())
        lines[index] = "phrase " + std::to_string(index) + " | "
            + Core::WStringToUtf8(std::static_pointer_cast<Core::CPhrase>(element)->GetUnicodeText());
    for (const auto& [index, element] : extractor.GetRasterImages())
        lines[index] = "image " + std::to_string(index) + " " + BoxText(element->GetBBox());
    for (const auto& [index, group] : extractor.GetImageGroups())
        lines[index] = "imagegroup " + std::to_string(index) + " " + BoxText(group.bounds) + " "
            + std::to_string(group.members.size());
    for (const auto& [index, element] : extractor.GetVectorElements())
        lines[index] = "vector " + std::to_string(index) + " " + BoxText(element->GetBBox());
    for (const auto& [index, table] : extractor.GetTables()) {
        size_t place = 0;
        while (place < context.tableList.size() && context.tableList[place].first != table)
            ++place;
        lines[index] = "table " + std::to_string(index) + " " + std::to_string(place);
    }
    for (const auto& [index, element] : extractor.GetShadings())
        lines[index] = "shading " + std::to_string(index) + " " + BoxText(element->GetBBox());
    for (const auto& [index, line] : lines)
        std::printf("%s\n", line.c_str());
    PrintRuns("image", extractor.GetImageRuns());
    PrintRuns("vector", extractor.GetVectorRuns());
    PrintRuns("type3", extractor.GetType3Runs());
    extractor.Reset();
    context.page->Unload();
    return 0;
}

// The area of the polygons it receives, holes (the other orientation)
// counted negative.
class AreaSink : public graphics::GeometrySink {
public:
    int32_t SetFillRule(int32_t) override { return graphics::kOk; }
    int32_t BeginFigure(graphics::GPoint p) override
    {
        first_ = last_ = p;
        return graphics::kOk;
    }
    int32_t EndFigure(bool) override { return LineTo(first_); }
    int32_t LineTo(graphics::GPoint p) override
    {
        twice += double(last_.x) * p.y - double(p.x) * last_.y;
        last_ = p;
        return graphics::kOk;
    }
    int32_t CurveTo(graphics::GPoint, graphics::GPoint, graphics::GPoint end) override { return LineTo(end); }

    double twice = 0;

private:
    graphics::GPoint first_{0, 0};
    graphics::GPoint last_{0, 0};
};

// The area the geometry fills by its fill rule: its overlap with a box
// around it comes back as polygons that do not overlap.
double FilledArea(const graphics::Geometry& geometry)
{
    graphics::GRect box{0, 0, 0, 0};
    if (geometry.GetBound(nullptr, box) != graphics::kOk)
        return 0;
    graphics::Geometry frame;
    frame.Rectangle({box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1});
    AreaSink sink;
    if (geometry.Combine(frame, graphics::Geometry::kCombineIntersect, nullptr, 0.01f, sink) != graphics::kOk)
        return 0;
    return std::fabs(sink.twice) / 2;
}

class GlyphBoxPrinter : public Core::PageElementVisitor {
public:
    explicit GlyphBoxPrinter(bool area) : area_(area) {}

    void VisitPhrase(const std::shared_ptr<Core::PageElement>& element) override
    {
        const auto phrase = std::static_pointer_cast<Core::CPhrase>(element);
        Math::Rectangle box;
        if (phrase->GetSymbols().empty() || !Converter::GetPhraseOutlineBox(*phrase, box))
            return;
        std::printf("phrase %.2f %.2f %.2f %.2f | %s\n", box.x1, box.y1, box.x2, box.y2,
            Core::WStringToUtf8(phrase->GetUnicodeText()).c_str());
        if (area_)
            std::printf("area %.2f\n", FilledArea(*Converter::BuildPhraseGeometry(*phrase)));
    }

private:
    bool area_;
};

int Glyphs(const Options& options)
{
    if (options.positional.size() != 2)
        throw UsageError("expected FILE PAGE");
    const uint32_t number = ParseNumber(options.positional[1], "PAGE");
    if (number == 0)
        throw UsageError("PAGE counts from 1");
    SetUpCore();
    Converter::ConvDocument document(Wide(options.password.value_or(std::string())));
    if (!document.Load(Wide(options.positional[0]), {}, nullptr))
        throw std::runtime_error("the password does not open the file");
    const auto page = LoadPage(document, number);
    Core::SequenceReadLock content(page);
    if (content.Get()) {
        GlyphBoxPrinter printer(options.area);
        printer.VisitSequence(content.Get());
    }
    return 0;
}

// The image XObjects a page draws, in content order.
class ImageCollector : public Core::PageElementVisitor {
public:
    void VisitRasterImage(const std::shared_ptr<Core::PageElement>& element) override
    {
        const auto raster = std::static_pointer_cast<Core::RasterImage>(element);
        if (auto image = std::dynamic_pointer_cast<Core::XObjectImage>(raster->GetXObject()))
            images.push_back(image);
    }

    std::vector<std::shared_ptr<Core::XObjectImage>> images;
};

int Bitmap(const Options& options)
{
    if (options.positional.size() != 4)
        throw UsageError("expected FILE PAGE N OUT.png");
    const uint32_t number = ParseNumber(options.positional[1], "PAGE");
    const uint32_t index = ParseNumber(options.positional[2], "N");
    if (number == 0 || index == 0)
        throw UsageError("PAGE and N count from 1");
    SetUpCore();
    Converter::ConvDocument document(Wide(options.password.value_or(std::string())));
    if (!document.Load(Wide(options.positional[0]), {}, nullptr))
        throw std::runtime_error("the password does not open the file");
    const auto page = LoadPage(document, number);
    ImageCollector collector;
    {
        Core::SequenceReadLock content(page);
        if (content.Get())
            collector.VisitSequence(content.Get());
    }
    if (index > collector.images.size())
        throw std::runtime_error("the page draws " + std::to_string(collector.images.size()) + " images");
    const auto& xobject = collector.images[index - 1];
    const auto image = xobject->GetImage();
    if (!image)
        throw std::runtime_error("the image did not load");
    const Converter::ColorKeyRanges& key = xobject->GetColorKey();
    std::string diagnostic;
    const auto bitmap = Converter::ImageToBitmap(*image, key.empty() ? nullptr : &key, &diagnostic);
    if (!bitmap)
        throw std::runtime_error("no bitmap: " + diagnostic);
    std::printf("format %d %d %d\n", bitmap->Format(), bitmap->Width(), bitmap->Height());
    cairo_surface_t* surface = bitmap->AcquireSurface();
    if (!surface)
        throw std::runtime_error("out of memory");
    const cairo_status_t written = cairo_surface_write_to_png(surface, options.positional[3].c_str());
    cairo_surface_destroy(surface);
    if (written != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("the PNG could not be written");
    return 0;
}

// The words' --page of ebook-layout: a page from 0.
int EbookLayoutVerb(const zura::Invocation& invocation)
{
    std::optional<int> onlyPage;
    if (invocation.Has("page"))
        onlyPage = invocation.Number("page", 0, 0, 1 << 30);
    return EbookLayout(invocation.arguments[0], onlyPage, invocation.Has("text"));
}

template <int (*verb)(const Options&)>
int WithOptions(const zura::Invocation& invocation)
{
    return verb(FromInvocation(invocation));
}

const zura::DebugGroup kConverterGroup{"converter",
    "The converter framework's page loop and analysis, printed as plain text without an output format.",
    {
        {"run", "FILE [--first N] [--last N] [--cancel-after K] [--partial yes|no]",
            "the page loop's reports: begin, range, percent, page I CAPTION, finish, end, result",
            {{"first", 0, "N", "the first page, from 0"}, {"last", 0, "N", "the last page, from 0"},
                {"cancel-after", 0, "K", "cancel after K pages"},
                {"partial", 0, "yes|no", "the answer to keeping a partial result"}},
            0, 100000, WithOptions<Run>},
        {"font", "NAME... [--serif] [--symbolic]", "the installed font each PDF font name maps to",
            {{"serif", 0, nullptr, "the font is serif"}, {"symbolic", 0, nullptr, "the font is symbolic"}}, 0, 100000,
            WithOptions<Font>},
        {"phrases", "FILE PAGE", "the phrases of a page: origin, size, colour, flags, family and text", {}, 0, 100000,
            WithOptions<Phrases>},
        {"vectors", "FILE PAGES", "the drawings of the pages after clipping, with table detection's parts", {}, 0,
            100000, WithOptions<Vectors>},
        {"tables", "FILE PAGES", "the tables the table detection finds, their cells and the page text", {}, 0, 100000,
            WithOptions<Tables>},
        {"glyphs", "FILE PAGE [--area]", "the box of each phrase's glyph outlines",
            {{"area", 0, nullptr, "also the area the outlines fill"}}, 0, 100000, WithOptions<Glyphs>},
        {"elements", "FILE PAGE", "the page-element extraction with the Word driver's choices", {}, 0, 100000,
            WithOptions<Elements>},
        {"bitmap", "FILE PAGE N OUT.png", "the page's N-th image as the converter's bitmap, written as PNG", {}, 0,
            100000, WithOptions<Bitmap>},
        {"ebook-layout", "BOOK [--page N] [--text]", "the e-book laid out into Letter pages",
            {{"page", 0, "N", "only page N, from 0"}, {"text", 0, nullptr, "the lines' text alone"}}, 1, 1,
            EbookLayoutVerb},
    }};

} // namespace

ZURA_DEBUG_GROUP(kConverterGroup)
