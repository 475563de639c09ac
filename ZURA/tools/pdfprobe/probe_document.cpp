// The document the subcommands open and the page-opening steps they share
// (probe_document.h), and two subcommands that read it:
// pdfprobe pages FILE [--password PW]: the page count, then one line per page
// (0-based index, effective MediaBox, CropBox, Rotate).
// pdfprobe info FILE [--password PW]: the document information entries, one
// Key=Value line each, text as UTF-8.
#include "probe_document.h"
#include "probe_commands.h"
#include "probe_errors.h"

#include "base/CoreStrings.h"
#include "cos/PDFObjectWrapper.h"
#include "resources/PageRepository.h"
#include "pages/DocumentPages.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "cos/PDFObject.h"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace pdfprobe {

ProbeDocument::ProbeDocument(std::u16string password, ClosingWarnings warnings)
    : password_(std::move(password)), warnings_(warnings)
{
}

ProbeDocument::~ProbeDocument()
{
    StopPageLoader();
    if (warnings_ == ClosingWarnings::Print)
        PrintWarnings(GetFile());
}

bool ProbeDocument::Authenticate()
{
    // The password given is tried first: a file that opens without one (only
    // its attachments are encrypted) still needs it to read them.
    if (!password_.empty() && GetFile().Authenticate(password_))
        return true;
    return GetFile().Authenticate(u"");
}

const Core::PDFPage& ProbeDocument::PageObject(int32_t index)
{
    // Past the pages the tree holds when its /Count says more than it holds.
    const std::shared_ptr<Core::Page> page = GetPageWithoutLoad(index);
    if (!page || !page->GetPageObject())
        throw ProbeError("page " + std::to_string(index + 1) + " is not in the page tree");
    return *page->GetPageObject();
}

std::unique_ptr<ProbeDocument> OpenDocument(const std::string& path, const std::optional<std::string>& password,
    ClosingWarnings warnings)
{
    NoteInputFile(path);
    auto document = std::make_unique<ProbeDocument>(Core::Utf8ToWString(password.value_or(std::string())), warnings);
    if (!document->Load(Core::Utf8ToWString(path), {}, nullptr))
        throw ProbeError(password ? "the password does not open the file"
                                  : "the file is encrypted: give its password with --password");
    return document;
}

std::unique_ptr<ProbeDocument> OpenFileArgument(const zura::Invocation& args, const char* usage)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 1)
        throw UsageError(usage);
    return OpenDocument(parsed.arguments[0], parsed.Password());
}

void CheckPageInDocument(ProbeDocument& document, int32_t number)
{
    const int32_t count = document.GetPageCount();
    if (number > count)
        throw ProbeError("the document has " + std::to_string(count) + " pages");
}

int32_t ParsePageNumber(const std::string& text, ProbeDocument& document, const char* usage)
{
    int32_t page = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), page);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || page < 1)
        throw UsageError(usage);
    CheckPageInDocument(document, page);
    return page;
}

std::vector<int32_t> ParsePageList(const std::string& text, ProbeDocument& document)
{
    std::vector<int32_t> pages;
    if (text == "all") {
        for (int32_t page = 1; page <= document.GetPageCount(); ++page)
            pages.push_back(page);
        return pages;
    }
    pages.push_back(ParsePageNumber(text, document, "PAGE must be a page number from 1 or all"));
    return pages;
}

void ForEachLoadedPage(ProbeDocument& document, const std::string& pages,
    const std::function<void(int32_t number, const std::shared_ptr<Core::Page>& page)>& visit)
{
    Core::DocumentPages& list = document.Pages().GetDocumentPages();
    std::shared_ptr<Core::Page> previous;
    for (const int32_t number : ParsePageList(pages, document)) {
        const std::shared_ptr<Core::Page> page = list.GetPage(number - 1);
        if (previous)
            previous->Unload();
        previous = page;
        if (page)
            visit(number, page);
    }
}

const Arguments& ParseFileAndPage(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 2)
        throw UsageError("expected FILE and PAGE");
    return parsed;
}

OpenedPage OpenPage(const Arguments& parsed)
{
    OpenedPage opened;
    opened.document = OpenDocument(parsed.arguments[0], parsed.Password());
    const int32_t number = ParsePageNumber(parsed.arguments[1], *opened.document);
    opened.page = &opened.document->PageObject(number - 1);
    return opened;
}

Core::PDFObjectDictionary* PageResourceDictionary(const Core::PDFPage& page, Core::PDFFile& file)
{
    const Core::CPDF_Dictionary* holder = page.GetResources();
    return holder ? holder->Get_Dictionary(&file) : nullptr;
}

std::shared_ptr<Core::PageRepository> MakePageResources(ProbeDocument& document, Core::PDFObjectDictionary* resources)
{
    auto page = std::make_shared<Core::PageRepository>(*document.GetRepository());
    if (resources)
        page->SetResources(std::shared_ptr<Core::PDFObjectDictionary>(resources->Clone()));
    return page;
}

namespace {

// Two decimals, independent of the locale.
std::string Fixed(float value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string out(text, result.ptr);
    return out == "-0.00" ? "0.00" : out;
}

// The box with its corners in normalised order.
std::string BoxText(const Math::Rectangle& box)
{
    const float x1 = std::min(box.x1, box.x2), x2 = std::max(box.x1, box.x2);
    const float y1 = std::min(box.y1, box.y2), y2 = std::max(box.y1, box.y2);
    return Fixed(x1) + " " + Fixed(y1) + " " + Fixed(x2) + " " + Fixed(y2);
}

void PrintText(const char* key, const std::u16string& value)
{
    if (!value.empty())
        std::cout << key << '=' << Core::WStringToUtf8(value) << '\n';
}

} // namespace

int RunPages(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    // Every page is listed: the whole tree is read first, so that the count
    // is the pages it holds and not a /Count it contradicts.
    document->GetPageTree();
    const int32_t count = document->GetPageCount();
    std::cout << "pages " << count << '\n';
    for (int32_t i = 0; i < count; ++i) {
        const Core::PDFPage& page = document->PageObject(i);
        std::cout << i << " media " << BoxText(page.GetMediaBox()) << " crop " << BoxText(page.GetCropBox())
                  << " rotate " << page.GetRotate() << '\n';
    }
    return 0;
}

int RunInfo(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    const Core::FileInfo& info = *document->GetFileInfo();
    PrintText("Title", info.title);
    PrintText("Author", info.author);
    PrintText("Subject", info.subject);
    PrintText("Keywords", info.keywords);
    PrintText("Creator", info.creator);
    PrintText("Producer", info.producer);
    if (info.HasCreationDate())
        std::cout << "CreationDate=" << info.GetCreationDate().ToString() << '\n';
    if (info.HasModDate())
        std::cout << "ModDate=" << info.GetModDate().ToString() << '\n';
    PrintText("Trapped", info.trapped);
    // Entries the document model does not name, when they are text.
    for (const auto& [key, value] : info.GetOtherEntries()) {
        Core::PDFObject* resolved = Core::ResolveObject(value.get(), &document->GetFile());
        if (const Core::PDFObjectString* text = Core::AsString(resolved))
            PrintText(key.c_str(), text->GetTextString());
    }
    return 0;
}

} // namespace pdfprobe
