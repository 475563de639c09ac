// pdfprobe content FILE PAGE [--password PW]: the operators of page PAGE
// (1-based) as the content parser hands them on, one per line: the operator
// and the number of operands before it ("Tf 2"); an inline image is "BI",
// the number of its dictionary entries and its data length. What the parser
// skipped (damaged tokens, unknown or failing operators) is listed on stderr.
// pdfprobe resources FILE [--password PW]: one line per page and resource
// name of the page's Resources: "PAGE KIND NAME OBJNUM ID", where OBJNUM is
// 0 for a direct object and ID numbers the shared resources in order of
// appearance, so that pages naming one resource show the same ID.
#include "content_trace.h"
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_edit_document.h"

#include "content/Content_Bytes.h"
#include "content/Content_Stream_Parser.h"
#include "cos/Advanced_PDF_Objects.h"
#include "graphics/Page_Repository.h"
#include "pages/PDFPage.h"

#include <charconv>
#include <iostream>
#include <map>

namespace pdfprobe {

namespace {

int32_t ParsePageNumber(const std::string& text, int32_t count)
{
    int32_t page = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), page);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || page < 1)
        throw UsageError("PAGE must be a page number from 1");
    if (page > count)
        throw ProbeError("the document has " + std::to_string(count) + " pages");
    return page;
}

// A name as PDF writes it, without the slash.
std::string NameText(const std::string& name)
{
    Core::PDFObjectName object(name);
    return FormatObject(object).substr(1);
}

} // namespace

int RunContent(const std::vector<std::string>& args)
{
    Arguments parsed = ParseArguments(args, {"--password"});
    if (parsed.positional.size() != 2)
        throw UsageError("expected FILE and PAGE");
    std::unique_ptr<EditDocument> document = OpenEditDocument(parsed.positional[0], parsed.password);
    const int32_t page = ParsePageNumber(parsed.positional[1], document->GetPageCount());
    const Core::PDFPage& leaf = *document->GetPageWithoutLoad(page - 1)->GetPageObject();
    const std::string bytes = Core::ReadContentBytes(leaf.GetContents(), document->GetFile());

    ContentTrace trace(false);
    Core::ContentStreamParser parser(std::make_shared<Core::MemoryContentStream>(bytes), trace);
    trace.SetParser(&parser);
    parser.Run();
    // What the parser skipped over, and where.
    for (const Core::ContentStreamProblem& problem : parser.GetProblems())
        std::cerr << "warning: content byte " << problem.offset << ": " << problem.text << '\n';
    if (const size_t unlisted = parser.GetUnlistedProblemCount())
        std::cerr << "warning: " << unlisted << " more content problems not listed\n";
    for (const ContentTrace::Call& call : trace.GetCalls()) {
        if (call.slot == 64)
            std::cout << "BI " << call.entries << ' ' << call.dataLength << '\n';
        else
            std::cout << call.keyword << ' ' << call.operands << '\n';
    }
    return 0;
}

int RunResources(const std::vector<std::string>& args)
{
    Arguments parsed = ParseArguments(args, {"--password"});
    if (parsed.positional.size() != 1)
        throw UsageError("expected one FILE");
    std::unique_ptr<EditDocument> document = OpenEditDocument(parsed.positional[0], parsed.password);
    Core::PDFFile& file = document->GetFile();
    Core::Repository& repository = *document->GetRepository();
    // Every page's repository stays until the end, so that the resources it
    // loaded stay shared with the pages after it.
    std::vector<std::shared_ptr<Core::PageRepository>> pages;
    std::map<const Core::Resource*, int> ids;
    for (int32_t index = 0; index < document->GetPageCount(); ++index) {
        const Core::PDFPage& leaf = *document->GetPageWithoutLoad(index)->GetPageObject();
        const Core::CPDF_Dictionary* holder = leaf.GetResources();
        Core::PDFObjectDictionary* resources = holder ? holder->Get_Dictionary(&file) : nullptr;
        if (!resources)
            continue;
        auto page = std::make_shared<Core::PageRepository>(repository);
        page->SetResources(std::shared_ptr<Core::PDFObjectDictionary>(resources->Clone()));
        pages.push_back(page);
        for (int32_t kind = 0; kind < Core::kResourceKindCount; ++kind) {
            const auto resourceKind = static_cast<Core::ResourceKind>(kind);
            const char* key = Core::ResourceKindKey(resourceKind);
            Core::PDFObjectDictionary* names = Core::GetDictionaryObject(resources->Get(key), &file);
            if (!names)
                continue;
            for (const auto& entry : names->GetEntries()) {
                const std::string& name = entry.first;
                std::shared_ptr<Core::Resource> resource;
                try {
                    resource = page->GetResource(name, resourceKind);
                } catch (const std::exception& e) {
                    std::cerr << "pdfprobe: page " << index + 1 << ' ' << key << ' ' << NameText(name) << ": "
                              << e.what() << '\n';
                }
                if (!resource)
                    continue;
                const int id = ids.emplace(resource.get(), static_cast<int>(ids.size()) + 1).first->second;
                const Core::PDFObjectReference* reference = resource->GetReference();
                std::cout << index + 1 << ' ' << key << ' ' << NameText(name) << ' '
                          << (reference ? reference->GetNumber() : 0) << ' ' << id << '\n';
            }
        }
    }
    return 0;
}

} // namespace pdfprobe
