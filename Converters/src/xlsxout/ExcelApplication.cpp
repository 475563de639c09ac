/*
 * Drives an office process that saves a workbook in another format, and separately opens a file on
 * the user's desktop. SaveAsFormat starts the office on first use through Attach and keeps it in
 * application_, so later saves share it until QuitIfNoWindows ends it. OpenForUser launches
 * soffice by itself and needs no attached office.
 */
#include "xlsxout/ExcelApplication.h"

#include "office/AutomationError.h"
#include "office/excel/LibreOfficeExcel.h"

#include <platform/IgnoreError.h>

#include <cstdlib>
#include <filesystem>

namespace Converter::ExcelConverter {

namespace {

bool HasDesktop()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

} // namespace

ExcelApplication::ExcelApplication(OfficeDialogCallback dialogCallback, uintptr_t callbackValue,
    std::string scratchFolder)
    : dialogCallback_(dialogCallback), callbackValue_(callbackValue), scratchFolder_(std::move(scratchFolder))
{
}

ExcelApplication::~ExcelApplication() = default;

int ExcelApplication::FileFormatFor(const std::string& extension)
{
    // The match is exact: ".xlsx" gives kOpenXMLWorkbook, while ".xls" or an empty extension gives
    // kExcel8.
    return extension == ".xlsx" ? office::excel::kOpenXMLWorkbook : office::excel::kExcel8;
}

bool ExcelApplication::Attach()
{
    if (application_)
        return true;
    office::OfficeOptions options;
    options.scratchFolder = scratchFolder_;
    std::string error;
    // A failed start leaves application_ null, so the next call tries again.
    application_ = office::excel::LibreOfficeExcel::Start(options, &error);
    return application_ != nullptr;
}

bool ExcelApplication::OpenForUser(const std::string& path)
{
    CheckDialogs();
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as no file instead of
    // throwing.
    if (!HasDesktop() || !std::filesystem::is_regular_file(path, error))
        return false;
    return office::LaunchAndWatch({"soffice", path}, std::chrono::milliseconds(2000));
}

bool ExcelApplication::SaveAsFormat(const std::string& source, const std::string& target, const std::string& extension)
{
    if (!Attach())
        return false;
    CheckDialogs();
    try {
        const std::string workbook = application_->OpenXML(source);
        application_->SaveAs(workbook, target, FileFormatFor(extension));
        application_->Close(workbook);
        return true;
    } catch (const office::AutomationError&) {
        platform::IgnoreError("a workbook the office cannot save is reported by the missing file");
        return false;
    }
}

void ExcelApplication::QuitIfNoWindows()
{
    if (!application_)
        return;
    CheckDialogs();
    try {
        // With a window open the office keeps running and application_ stays set.
        if (application_->WindowCount() != 0)
            return;
    } catch (const office::AutomationError&) {
        platform::IgnoreError("an office that does not answer is ended all the same");
    }
    application_->Quit();
    // Once cleared, a later Attach starts a new office.
    application_.reset();
}

} // namespace Converter::ExcelConverter
