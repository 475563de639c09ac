// pdfprobe outline FILE: one line per outline item, depth first:
//   depth <TAB> title <TAB> open|closed <TAB> target page (1-based, or -)
// pdfprobe attachments FILE: one line per attachment: name <TAB> size
// pdfprobe extract IN NAME OUT: writes the attachment's content to OUT
// pdfprobe attach IN OUT PATH: IN with the file at PATH added as an
//   attachment named by its file name, saved to OUT (full save)
// pdfprobe ocgs FILE: one line per optional-content group, in reference
//   order: name <TAB> ON|OFF in the default configuration
// Text is printed as UTF-8.
#include "probe_commands.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "navigation/EmbeddedFileManager.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"
#include "optcontent/OCProperties.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDF_Destination.h"
#include "document/FileInfo.h"
#include "navigation/PDFFileSpecification.h"
#include "cos/PDFObject.h"
#include "navigation/PDFOutlineHierarchy.h"

#include <filesystem>
#include <iostream>

namespace pdfprobe {

namespace {

std::unique_ptr<ProbeDocument> Open(const std::string& path, const std::optional<std::string>& password)
{
    return OpenDocument(path, password, ClosingWarnings::Silent);
}

std::unique_ptr<ProbeDocument> OpenOne(const zura::Invocation& args, size_t count, Arguments& parsed)
{
    parsed = args;
    if (parsed.arguments.size() != count)
        throw UsageError("wrong number of arguments");
    return Open(parsed.arguments[0], parsed.Password());
}

// The page a destination names: its reference's position in the page list,
// or the page number it gives directly. -1 when there is none.
int32_t DestinationPage(ProbeDocument& document, const Core::CPDF_Destination* destination)
{
    if (!destination)
        return -1;
    if (const Core::PDFObjectReference* page = destination->GetPageReference())
        return document.FindPageIndexByReference(*page);
    return destination->IsByNumber() ? destination->GetPageIndex() : -1;
}

int32_t ItemPage(ProbeDocument& document, Core::PDFOutlineHierarchy& outline, Core::OutlineNode* node)
{
    if (auto destination = outline.GetDestination(node))
        return DestinationPage(document, destination.get());
    auto actions = outline.GetAction(node);
    const Core::PDFActionTree::Node* first = actions ? actions->GetTree().GetRoot().firstChild : nullptr;
    if (!first || !first->value || first->value->GetKind() != Core::PDFAction::GoTo)
        return -1;
    return DestinationPage(document, static_cast<Core::PDFActionGoTo*>(first->value.get())->GetDestination().get());
}

void PrintItems(ProbeDocument& document, Core::PDFOutlineHierarchy& outline, Core::OutlineNode& parent, int depth)
{
    for (Core::OutlineNode* node = parent.firstChild; node; node = node->next) {
        const int32_t page = ItemPage(document, outline, node);
        std::cout << depth << '\t' << Core::WStringToUtf8(outline.GetTitle(node)) << '\t'
                  << (outline.GetCount(node) < 0 ? "closed" : "open") << '\t';
        if (page >= 0)
            std::cout << page + 1;
        else
            std::cout << '-';
        std::cout << '\n';
        PrintItems(document, outline, *node, depth + 1);
    }
}

} // namespace

int RunOutline(const zura::Invocation& args)
{
    Arguments parsed;
    auto document = OpenOne(args, 1, parsed);
    if (Core::PDFOutlineHierarchy* outline = document->GetOutlines())
        PrintItems(*document, *outline, outline->GetRoot(), 0);
    return 0;
}

int RunAttachments(const zura::Invocation& args)
{
    Arguments parsed;
    auto document = OpenOne(args, 1, parsed);
    auto manager = document->GetEmbeddedFileManager();
    for (const std::u16string& name : manager->GetNames()) {
        auto specification = manager->Get(name);
        std::cout << Core::WStringToUtf8(name) << '\t' << specification->GetSize(document->GetFilePath()) << '\n';
    }
    return 0;
}

int RunExtract(const zura::Invocation& args)
{
    Arguments parsed;
    auto document = OpenOne(args, 3, parsed);
    document->GetEmbeddedFileManager()->Extract(Core::Utf8ToWString(parsed.arguments[1]),
        Core::Utf8ToWString(parsed.arguments[2]));
    return 0;
}

int RunOcgs(const zura::Invocation& args)
{
    Arguments parsed;
    auto document = OpenOne(args, 1, parsed);
    auto properties = document->GetOCProperties();
    if (!properties)
        return 0;
    auto config = properties->GetDefaultConfig();
    for (const auto& [reference, group] : properties->GetGroups()) {
        const bool on = !config || config->IsOn(group.get());
        std::cout << Core::WStringToUtf8(group->GetName()) << '\t' << (on ? "ON" : "OFF") << '\n';
    }
    return 0;
}

int RunAttach(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 3)
        throw UsageError("expected IN OUT PATH");
    const auto& p = parsed.arguments;
    const std::u16string path = Core::Utf8ToWString(p[2]);
    const std::filesystem::path source(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        throw ProbeError("not a readable file: " + p[2]);
    auto document = Open(p[0], parsed.Password());
    auto specification = Core::EmbeddedFileManager::CreateFromFile(path);
    if (!specification)
        throw ProbeError("cannot read " + p[2]);
    document->GetEmbeddedFileManager()->Set(source.filename().u16string(), specification);
    document->SetModified(true);
    const int32_t result = document->Save(Core::Utf8ToWString(p[1]), false, SaveContext(), Core::FileInfoSaveOptions{});
    if (result != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(result));
    return 0;
}

} // namespace pdfprobe
