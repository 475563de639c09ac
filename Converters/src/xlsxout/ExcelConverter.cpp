#include "xlsxout/ExcelConverter.h"

#include "xlsxout/ExcelApplication.h"
#include "xlsxout/ExcelExtraction.h"
#include "xlsxout/ExtractorChain.h"
#include "xlsxout/FormTextExtraction.h"

#include "base/File.h"
#include "converter/TableModel.h"
#include "fonts/SystemFonts.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"

#include <charsetkit/Paths.h>
#include <graphics/Bitmap.h>
#include <office/OfficeProcess.h>
#include <platform/IgnoreError.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace Converter::ExcelConverter {

namespace {

// The bytes of a path the caller gave (empty for none, or for one that is
// no path): a file name need not be UTF-8.
std::string PathBytes(const char16_t* path)
{
    std::string out;
    if (path != nullptr)
        charsetkit::Utf16ToPath(std::u16string_view(path), &out);
    return out;
}

// The extension of the output path, its full stop included; empty when the
// file name has none.
std::string ExtensionOf(const std::string& path)
{
    const std::filesystem::path name = std::filesystem::path(path).filename();
    return name.extension().string();
}

void RemoveFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error)
        platform::IgnoreError("a working file that cannot be removed stays in the temporary folder");
}

// Copies the file over the target through a new file beside it that is
// renamed into place once complete: a full disk or a failed read leaves a
// previous target as it was.
bool ReplaceWithCopy(const std::string& source, const std::string& target)
{
    std::FILE* input = std::fopen(source.c_str(), "rb");
    if (!input)
        return false;
    std::u16string wideTarget;
    charsetkit::PathToUtf16(target, &wideTarget);
    const bool copied = Common::WriteFileReplacing(wideTarget, [input](Common::File& output) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const size_t got = std::fread(buffer.data(), 1, buffer.size(), input);
            if (got > 0 && !output.WriteAll(buffer.data(), static_cast<int32_t>(got)))
                return false;
            if (got < buffer.size())
                return std::ferror(input) == 0;
        }
    });
    std::fclose(input);
    return copied;
}

std::vector<std::u16string> InstalledFamilies()
{
    std::set<std::u16string> families;
    if (const std::shared_ptr<Core::SystemFonts> fonts = Core::GetSystemFonts())
        for (const Core::SystemFonts::FontEntry& entry : fonts->GetFonts())
            families.insert(entry.family);
    return {families.begin(), families.end()};
}

} // namespace

Converter::Converter(const ConvertParameters& parameters)
    : ::Converter::BaseConverter(parameters),
      useExcel_(static_cast<uint8_t>(parameters.saveThroughOffice) != 0),
      outputPath_(PathBytes(parameters.outputPath)),
      // Each conversion keeps its own copy of the folder it was given.
      temporaryFolder_(PathBytes(parameters.temporaryFolder)),
      excel_(std::make_shared<ExcelApplication>(parameters.officeDialog, parameters.callerValue, temporaryFolder_))
{
    if (temporaryFolder_.empty())
        temporaryFolder_ = std::filesystem::temp_directory_path().string();
}

Converter::~Converter() = default;

bool Converter::Cancelled() const
{
    return GetProgressMonitor()->IsCancelled();
}

bool Converter::Prepare()
{
    graphicsStarted_ = graphics::Startup() == 0;
    installedFamilies_ = InstalledFamilies();
    chain_ = MakeExtractorChain(GetDocument());
    return true;
}

void Converter::ExportPage(PageContext& page)
{
    if (!page.page) {
        SetExportProgress(1);
        return;
    }
    currentPage_ = page.page;
    if (!chain_)
        chain_ = MakeExtractorChain(GetDocument());
    chain_->Reset();
    const Core::PDFPage* object = page.page->GetPageObject();
    const int rotation = object ? object->GetRotate() : 0;
    const Math::Rectangle crop = object ? object->GetCropBox() : Math::Rectangle(0, 0, 612, 792);
    const Math::Matrix matrix = chain_->PageMatrix(rotation, crop);

    const ExtractedObjectList tables = chain_->Extract(page, matrix, rotation);
    if (!Cancelled()) {
        if (tables.empty()) {
            // The free text is read afresh below: the page analysis' text
            // goes first rather than stay beside it.
            std::vector<std::shared_ptr<Core::TextBlock>>().swap(page.textList);
            // The page's own text and the text its forms paint.
            const FormAwarePageText text = CollectFormAwareText(page.page);
            if (!text.blocks.empty())
                if (auto table = BuildFreeTextTable(text.blocks, matrix, rotation, installedFamilies_))
                    table->Accept(worksheets_, styles_);
        } else {
            for (const auto& table : tables) {
                table->Accept(worksheets_, styles_);
                if (Cancelled())
                    break;
            }
        }
    }
    currentPage_.reset();
    SetExportProgress(1);
}

int32_t Converter::SaveWorkbook()
{
    const std::string xml = WriteWorkbookFile(temporaryFolder_, worksheets_, styles_);
    if (xml.empty())
        return kWriteFailed;
    std::string result = xml;
    if (useExcel_) {
        const std::string extension = ExtensionOf(outputPath_);
        const std::string target = std::filesystem::path(xml).replace_extension(extension).string();
        std::error_code error;
        if (!excel_->SaveAsFormat(xml, target, extension) || !std::filesystem::is_regular_file(target, error)) {
            RemoveFile(target);
            return kOfficeSaveFailed;
        }
        RemoveFile(xml);
        result = target;
    }
    if (!ReplaceWithCopy(result, outputPath_)) {
        // The only copy of the result stays in the temporary folder.
        return kWriteFailed;
    }
    // Saved: a cancel that comes during or after the write still ends as a
    // cancel with the result saved, however late the caller answers it.
    SetPartialResultSaved(true);
    RemoveFile(result);
    return 0;
}

void Converter::Finish()
{
    const bool hasSheets = !worksheets_.Empty();
    const bool cancelled = Cancelled();
    bool save = true;
    if (cancelled) {
        if (!hasSheets) {
            save = false;
        } else {
            const PartialSaveCallback confirm = GetPartialSaveCallback();
            save = confirm == nullptr || confirm(GetPartialSaveValue()) != 0;
        }
    }
    if (!hasSheets) {
        StoreResult(kNoWorksheet);
    } else if (save) {
        if (const int32_t code = SaveWorkbook(); code != 0)
            StoreResult(code);
    }
    if (useExcel_ && save)
        excel_->QuitIfNoWindows();
    excel_.reset();
    if (graphicsStarted_)
        graphics::Shutdown();
    graphicsStarted_ = false;
}

void Converter::CreateCellTextParamAnalyser(std::shared_ptr<BaseCellTextParamAnalyser>& analyser)
{
    analyser = std::make_shared<CellTextParamAnalyser>();
}

int32_t ShowResultFile(const std::u16string& path)
{
    std::string file;
    charsetkit::Utf16ToPath(path, &file);
    ExcelApplication excel(nullptr, 0);
    if (excel.OpenForUser(file))
        return 0;
    return office::RunToEnd({"xdg-open", file}, std::chrono::seconds(60)) == 0 ? 0 : kShowResultFailed;
}

} // namespace Converter::ExcelConverter
