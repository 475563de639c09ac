// Page edits saved to a new file (full save). Page numbers are 1-based.
// pdfprobe insert-blank IN OUT AFTER W H [--incremental]: a blank W x H
//   page after page AFTER (0: before the first page); with --incremental
//   OUT is IN followed by an update.
// pdfprobe remove-page IN OUT PAGE: without page PAGE.
// pdfprobe copy-pages IN OUT FROM PAGE...: the listed pages of FROM, in
//   list order, after the last page of IN.
#include "probe_commands.h"
#include "probe_edit_document.h"

#include "pages/Document_Page_Edit.h"
#include "document/PDF_File_Info.h"

#include <charconv>
#include <iostream>

namespace pdfprobe {

namespace {

int32_t ParsePageNumber(const std::string& text, int32_t lowest)
{
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest)
        throw UsageError("not a page number: " + text);
    return value;
}

float ParseSize(const std::string& text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 14400)
        throw UsageError("not a page size: " + text);
    return value;
}

int SaveTo(EditDocument& document, const std::string& path, bool incremental = false)
{
    const int32_t result =
        document.Save(Core::Utf8ToWString(path), incremental, SaveContext(), Core::FileInfoSaveOptions{});
    if (result != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(result));
    return 0;
}

} // namespace

int RunInsertBlank(const std::vector<std::string>& args)
{
    Arguments parsed = ParseArguments(args, {"--password", "--incremental"});
    if (parsed.positional.size() != 5)
        throw UsageError("expected IN OUT AFTER W H");
    const auto& p = parsed.positional;
    const int32_t after = ParsePageNumber(p[2], 0);
    const float width = ParseSize(p[3]), height = ParseSize(p[4]);
    std::unique_ptr<EditDocument> document = OpenEditDocument(p[0], parsed.password);
    if (after > document->GetPageCount())
        throw ProbeError("the document has " + std::to_string(document->GetPageCount()) + " pages");
    document->CreatePageObject(after - 1, Math::Rectangle(0, 0, width, height));
    return SaveTo(*document, p[1], parsed.incremental);
}

int RunRemovePage(const std::vector<std::string>& args)
{
    Arguments parsed = ParseArguments(args, {"--password"});
    if (parsed.positional.size() != 3)
        throw UsageError("expected IN OUT PAGE");
    const auto& p = parsed.positional;
    const int32_t page = ParsePageNumber(p[2], 1);
    std::unique_ptr<EditDocument> document = OpenEditDocument(p[0], parsed.password);
    if (page > document->GetPageCount())
        throw ProbeError("the document has " + std::to_string(document->GetPageCount()) + " pages");
    if (document->GetPageCount() == 1)
        throw ProbeError("the only page of a document cannot be removed");
    document->RemovePage(page - 1);
    return SaveTo(*document, p[1]);
}

int RunCopyPages(const std::vector<std::string>& args)
{
    Arguments parsed = ParseArguments(args, {"--password"});
    if (parsed.positional.size() < 4)
        throw UsageError("expected IN OUT FROM PAGE...");
    const auto& p = parsed.positional;
    std::vector<int32_t> pages;
    for (size_t i = 3; i < p.size(); ++i)
        pages.push_back(ParsePageNumber(p[i], 1) - 1);
    std::unique_ptr<EditDocument> document = OpenEditDocument(p[0], parsed.password);
    std::unique_ptr<EditDocument> source = OpenEditDocument(p[2], parsed.password);
    Core::InsertPageContext context;
    context.step = 100.0f / static_cast<float>(pages.size());
    if (!document->InsertPages(*source, document->GetPageCount() - 1, pages, context))
        throw ProbeError("a page number is past the end of " + p[2]);
    return SaveTo(*document, p[1]);
}

} // namespace pdfprobe
