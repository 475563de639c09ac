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
#include "probe_document.h"

#include "content/ContentBytes.h"
#include "content/ContentStreamParser.h"
#include "cos/PDFObjectWrapper.h"
#include "resources/PageRepository.h"
#include "pages/PDFPage.h"

#include <iostream>
#include <map>

namespace pdfprobe {

namespace {

// A name as PDF writes it, without the slash.
std::string NameText(const std::string& name)
{
    Core::PDFObjectName object(name);
    return FormatObject(object).substr(1);
}

} // namespace

int RunContent(const zura::Invocation& args)
{
    const OpenedPage opened = OpenPage(ParseFileAndPage(args));
    const std::string bytes = Core::ReadContentBytes(opened.page->GetContents(), opened.document->GetFile());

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
        // What a compatibility section keeps as read is no operator of its
        // own: its markers are listed as they run.
        if (call.slot == 75)
            continue;
        if (call.slot == 64)
            std::cout << "BI " << call.entries << ' ' << call.dataLength << '\n';
        else
            std::cout << call.keyword << ' ' << call.operands << '\n';
    }
    return 0;
}

int RunResources(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args);
    Core::PDFFile& file = document->GetFile();
    // Every page's repository stays until the end, so that the resources it
    // loaded stay shared with the pages after it.
    std::vector<std::shared_ptr<Core::PageRepository>> pages;
    std::map<const Core::Resource*, int> ids;
    for (int32_t index = 0; index < document->GetPageCount(); ++index) {
        Core::PDFObjectDictionary* resources = PageResourceDictionary(document->PageObject(index), file);
        if (!resources)
            continue;
        std::shared_ptr<Core::PageRepository> page = MakePageResources(*document, resources);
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
