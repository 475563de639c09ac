/*
 * Turns each spreadsheet call into one request to the office process it owns and checks that the
 * answer has enough fields. A workbook is known by the handle OpenXML returns, which SaveAs and
 * Close send back.
 */
#include "office/excel/LibreOfficeExcel.h"

#include "office/AutomationError.h"

#include <cstdlib>

namespace office::excel {

std::unique_ptr<LibreOfficeExcel> LibreOfficeExcel::Start(const OfficeOptions& options, std::string* error)
{
    std::unique_ptr<OfficeProcess> process = OfficeProcess::Start(options, error);
    if (!process)
        return nullptr;
    return std::unique_ptr<LibreOfficeExcel>(new LibreOfficeExcel(std::move(process)));
}

// `answers` is the fewest fields accepted, so callers that ask for 1 may index [0] unchecked.
std::vector<std::string> LibreOfficeExcel::Call(const std::vector<std::string>& request, size_t answers)
{
    if (!process_ || !process_->IsRunning())
        throw AutomationError("the office is not running");
    std::vector<std::string> fields = process_->Call(request);
    if (fields.size() < answers)
        throw AutomationError("the office answered " + request.front() + " with too few fields");
    return fields;
}

std::string LibreOfficeExcel::OpenXML(const std::string& path)
{
    return Call({"xl_openxml", path}, 1)[0];
}

void LibreOfficeExcel::SaveAs(const std::string& workbook, const std::string& path, int fileFormat)
{
    Call({"xl_saveas", workbook, path, std::to_string(fileFormat)}, 0);
}

void LibreOfficeExcel::Close(const std::string& workbook)
{
    Call({"close", workbook}, 0);
}

long LibreOfficeExcel::WindowCount()
{
    return std::strtol(Call({"xl_windows"}, 1)[0].c_str(), nullptr, 10);
}

// May be repeated: process_ is kept, and a second quit finds nothing left to end.
void LibreOfficeExcel::Quit()
{
    if (process_)
        process_->Quit();
}

} // namespace office::excel
