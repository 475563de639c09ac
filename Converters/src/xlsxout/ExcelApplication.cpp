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
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

} // namespace

ExcelApplication::ExcelApplication(OfficeDialogCallback dialogCallback, uintptr_t callbackValue,
    std::string scratchFolder)
    : m_dialogCallback(dialogCallback), m_callbackValue(callbackValue), m_scratchFolder(std::move(scratchFolder))
{
}

ExcelApplication::~ExcelApplication() = default;

int ExcelApplication::FileFormatFor(const std::string& extension)
{
    return extension == ".xlsx" ? office::excel::kOpenXMLWorkbook : office::excel::kExcel8;
}

bool ExcelApplication::Attach()
{
    if (m_application)
        return true;
    office::OfficeOptions options;
    options.scratchFolder = m_scratchFolder;
    std::string error;
    m_application = office::excel::LibreOfficeExcel::Start(options, &error);
    return m_application != nullptr;
}

bool ExcelApplication::OpenForUser(const std::string& path)
{
    CheckDialogs();
    std::error_code error;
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
        const std::string workbook = m_application->OpenXML(source);
        m_application->SaveAs(workbook, target, FileFormatFor(extension));
        m_application->Close(workbook);
        return true;
    } catch (const office::AutomationError&) {
        platform::IgnoreError("a workbook the office cannot save is reported by the missing file");
        return false;
    }
}

void ExcelApplication::QuitIfNoWindows()
{
    if (!m_application)
        return;
    CheckDialogs();
    try {
        if (m_application->WindowCount() != 0)
            return;
    } catch (const office::AutomationError&) {
        platform::IgnoreError("an office that does not answer is ended all the same");
    }
    m_application->Quit();
    m_application.reset();
}

} // namespace Converter::ExcelConverter
