// Converter::ExcelConverter::Converter: the driver of one PDF-to-Excel
// conversion over the framework's page loop. Each page's detected tables
// become worksheets; a page without tables but with text becomes one
// worksheet of its free text. Finish writes the XML Spreadsheet 2003
// workbook into the temporary folder, lets the office save it as XLSX or
// XLS when asked, and copies the result over the output path.
#pragma once

#include "converter/BaseConverter.h"
#include "xlsxout/StyleManager.h"
#include "xlsxout/WorkbookWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace Core {
class Page;
} // namespace Core

namespace Converter::ExcelConverter {

class ExcelApplication;
class Extractor;

// The result codes of the Excel converter beyond the framework's.
enum ExcelResult : int32_t {
    kShowResultFailed = 0x70007,
    kNoWorksheet = 0x70009,
    // The workbook could not be written, or not copied to the output path;
    // the intermediate file stays in the temporary folder when it exists.
    kWriteFailed = 0x7000A,
    kOfficeSaveFailed = 0x7000B,
};

class Converter : public ::Converter::BaseConverter {
public:
    explicit Converter(const ConvertParameters& parameters);
    ~Converter() override;

    bool Prepare() override;
    void ExportPage(PageContext& page) override;
    void Finish() override;
    void CreateCellTextParamAnalyser(std::shared_ptr<BaseCellTextParamAnalyser>& analyser) override;
    // The Excel converter asks the table pre-pass for both.
    bool IsGroupingEnabled() override { return true; }
    bool IsOutlineConversionEnabled() override { return true; }

    const WorksheetManager& Worksheets() const { return worksheets_; }

private:
    bool Cancelled() const;
    // Saves the workbook to the output path; the code to store, or 0.
    int32_t SaveWorkbook();

    bool useExcel_;
    std::string outputPath_;
    std::string temporaryFolder_;
    WorksheetManager worksheets_;
    StyleManager styles_;
    std::shared_ptr<ExcelApplication> excel_;
    std::vector<std::u16string> installedFamilies_;
    // Built by Prepare.
    std::shared_ptr<Extractor> chain_;
    // The page being exported.
    std::shared_ptr<Core::Page> currentPage_;
    bool graphicsStarted_ = false;
};

// Opens a finished file for the user: in the office, else through the
// desktop (xdg-open, which must end with 0). 0, or 0x70007.
int32_t ShowResultFile(const std::u16string& path);

} // namespace Converter::ExcelConverter
