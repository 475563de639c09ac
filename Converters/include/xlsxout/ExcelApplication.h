// The Excel converter's use of the spreadsheet application: saving the
// XML Spreadsheet 2003 workbook as XLSX or XLS, and opening a finished file
// for the user. The application is a private headless LibreOffice started
// on the first use (there is never a running instance to attach to); it
// shows no dialogs, so the dialog callback is kept but never called.
#pragma once

#include "converter/ConvertParameters.h"

#include <memory>
#include <string>

namespace office::excel {
class LibreOfficeExcel;
}

namespace Converter::ExcelConverter {

class ExcelApplication {
public:
    ExcelApplication(OfficeDialogCallback dialogCallback, uintptr_t callbackValue, std::string scratchFolder = {});
    ~ExcelApplication();
    ExcelApplication(const ExcelApplication&) = delete;
    ExcelApplication& operator=(const ExcelApplication&) = delete;

    // Starts the office when none is held.
    bool Attach();
    // Headless: no dialog of the office can block a call.
    void CheckDialogs() {}
    // Starts `soffice FILE` for the user (on a desktop only); false when it
    // cannot be started or fails at once.
    bool OpenForUser(const std::string& path);
    // Opens the XML file and saves it as the target: the Open XML workbook
    // when the extension is exactly ".xlsx", else Excel 97-2003.
    bool SaveAsFormat(const std::string& source, const std::string& target, const std::string& extension);
    // Ends the office when the user sees none of its windows.
    void QuitIfNoWindows();

    // The format SaveAsFormat uses for an extension.
    static int FileFormatFor(const std::string& extension);

private:
    OfficeDialogCallback dialogCallback_;
    uintptr_t callbackValue_;
    std::string scratchFolder_;
    std::unique_ptr<office::excel::LibreOfficeExcel> application_;
};

} // namespace Converter::ExcelConverter
