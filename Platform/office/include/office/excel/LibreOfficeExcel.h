// office::excel: the spreadsheet subset of the office layer, the calls the
// Excel converter makes of the application: open an XML Spreadsheet 2003
// file, save it as an Open XML or an Excel 97-2003 workbook, close it, count
// the windows the user sees and quit. Over one private headless
// LibreOffice (OfficeProcess). Every call raises AutomationError on failure.
#pragma once

#include "office/OfficeProcess.h"

#include <memory>
#include <string>

namespace office::excel {

// The file formats of SaveAs, as the application numbers them.
inline constexpr int kOpenXMLWorkbook = 51;
inline constexpr int kExcel8 = -4143;

class LibreOfficeExcel {
public:
    // Null (with the reason in *error) when no office could be started.
    static std::unique_ptr<LibreOfficeExcel> Start(const OfficeOptions& options, std::string* error);

    // Loads the file with the "MS Excel 2003 XML" filter; its handle.
    std::string OpenXML(const std::string& path);
    // 51: "Calc MS Excel 2007 XML"; -4143: "MS Excel 97".
    void SaveAs(const std::string& workbook, const std::string& path, int fileFormat);
    void Close(const std::string& workbook);
    // The documents the user sees; the office's own are hidden.
    long WindowCount();
    void Quit();

private:
    explicit LibreOfficeExcel(std::unique_ptr<OfficeProcess> process) : process_(std::move(process)) {}
    std::vector<std::string> Call(const std::vector<std::string>& request, size_t answers);

    std::unique_ptr<OfficeProcess> process_;
};

} // namespace office::excel
