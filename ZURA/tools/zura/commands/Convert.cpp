// zura convert IN OUT [-p PAGES] [--office]: a PDF to Word (.docx, .doc)
// or Excel (.xlsx, .xls through the office suite; .xml, XML Spreadsheet
// 2003, written directly), or an e-book (.epub,
// .fb2, .mobi, .azw3, .txt, .html ...) to PDF, chosen by the extensions. An
// extension the converters do not write is refused.
#include "../Commands.h"

#include <office/OfficeProcess.h>

#include <algorithm>
#include <filesystem>

namespace zura {

namespace {

std::string Extension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool OneOf(const std::string& extension, std::initializer_list<const char*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return extension == item; });
}

int Run(const Invocation& invocation)
{
    const std::string& input = invocation.arguments[0];
    const std::string& target = invocation.arguments[1];
    const std::string in = Extension(input), out = Extension(target);
    const bool word = OneOf(out, {".docx", ".doc"});
    const bool excel = OneOf(out, {".xlsx", ".xls", ".xml"});
    if (!word && !excel && out != ".pdf") {
        throw UsageError(target + ": the converters write .docx, .doc, .xlsx, .xls, .xml (Excel 2003) or .pdf");
    }
    if (out == ".pdf" && in == ".pdf") {
        throw UsageError(input + ": a PDF converts to .docx, .doc, .xlsx, .xls or .xml");
    }
    CheckReadable(input);
    // The Excel converter writes XML Spreadsheet 2003 itself and the office
    // suite saves that as .xlsx or .xls; the Word converter writes .docx
    // itself and the office suite saves .doc (or .docx with --office).
    const bool throughOffice =
        out != ".pdf" && (invocation.Has("office") || out == ".doc" || out == ".xls" || out == ".xlsx");
    if (throughOffice && office::FindProgram(office::OfficeOptions().program).empty()) {
        // Told before any work, and no half-made result is left behind.
        throw Failure(target + ": " + out + " is saved through LibreOffice, which is not installed (no "
            + office::OfficeOptions().program + " on PATH); .docx and .xml are written without it");
    }
    docprobe::SetTraceProgress(false);
    OutputFile output(target);
    if (out == ".pdf") {
        if (invocation.Has("pages") || invocation.Has("password") || invocation.Has("office")) {
            throw UsageError("an e-book converts whole: -p, --password and --office are for PDF input");
        }
        RunVerbWriting(invocation, "convert-ebook", {input, output.temporary(), "--app-name", "zura"}, output);
        output.Commit();
        return kExitDone;
    }
    std::vector<std::string> words = {input, output.temporary()};
    {
        // Opening it first tells a missing password or a file that is no
        // PDF in words of its own.
        const docprobe::Document document = OpenInput(invocation);
        if (const std::optional<std::string> pages = invocation.Value("pages")) {
            const auto runs = PageRuns(PageList(*pages, document.PageCount(), invocation.arguments[0]));
            if (runs.size() != 1) {
                throw UsageError("convert takes one run of pages, such as 2-9");
            }
            words.insert(words.end(),
                {"--pages", std::to_string(runs[0].first) + "-" + std::to_string(runs[0].second)});
        }
    }
    if (throughOffice) {
        words.push_back(word ? "--word" : "--excel");
    }
    RunVerbWriting(invocation, word ? "convert-word" : "convert-excel", words, output);
    output.Commit();
    return kExitDone;
}

} // namespace

const CommandSpec kConvertCommand{"convert", "IN OUT [-p PAGES] [--office]",
    "Convert a PDF to Word (.docx, .doc) or Excel (.xlsx, .xls, .xml), or an e-book (EPUB, FB2, MOBI ...) to PDF; "
    "the extensions choose the converter.",
    {{"pages", 'p', "PAGES", "one run of pages to convert, e.g. 2-9 (default all)"},
        {"office", 0, nullptr, "save through the office suite (LibreOffice); .doc, .xls and .xlsx always are"}},
    2, 2, Run};

} // namespace zura
