// The attachment commands of docprobe.
//   attachments FILE: one line per attachment in name order: NAME SIZE.
//   extract FILE NAME OUT: writes the attachment's bytes to OUT.
//   attach FILE OUT PATH [--name NAME]: adds PATH as an attachment named
//     NAME (the file's own name by default) and saves to OUT.
#include "docprobe.h"

#include <charsetkit/Strings.h>

#include <filesystem>
#include <iostream>

namespace docprobe {

namespace {

// Runs once for each attachment that PDDocEnumAttachments reports. data is the name vector
// ListAttachments passed in, so both must agree on its type.
int32_t ZURA_STDCALL ListOne(const char16_t* name, PDFileSpec spec, void* data)
{
    auto* names = static_cast<std::vector<std::u16string>*>(data);
    names->emplace_back(name);
    // The spec handle is given back here, since only the name is kept.
    HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(spec);
    return 0;
}

} // namespace

// Works in two passes: ListOne first gathers the names, then each name is looked up again for its
// size.
std::vector<std::pair<std::string, int64_t>> ListAttachments(PDDoc doc)
{
    HFTTable table = Docgraph();
    std::vector<std::u16string> names;
    const int32_t result = HFT_DOCGRAPH(table, PDDocEnumAttachments)(doc, &ListOne, &names);
    // A document without the part that holds attachments gives an empty list; any other failure
    // goes to Check.
    if (result != PD_MISSING_PART) {
        Check(result, "PDDocEnumAttachments");
    }
    std::vector<std::pair<std::string, int64_t>> listed;
    for (const std::u16string& name : names) {
        int64_t size = 0;
        const int32_t result = HFT_DOCGRAPH(table, PDDocGetAttachmentSize)(doc, name.c_str(), &size);
        // A size that cannot be read becomes -1 and the attachment stays in the list.
        // RunAttachments prints such an entry as "NAME -".
        listed.emplace_back(charsetkit::Utf8Replacing(name), result == PD_OK ? size : -1);
    }
    return listed;
}

int RunAttachments(const zura::Invocation& invocation)
{
    Document document(invocation.arguments[0], invocation.Password());
    for (const auto& [name, size] : ListAttachments(document.get())) {
        std::cout << name << ' ' << (size >= 0 ? std::to_string(size) : "-") << '\n';
    }
    return 0;
}

int RunExtract(const zura::Invocation& invocation)
{
    const std::vector<std::string>& args = invocation.arguments;
    Document document(args[0], invocation.Password());
    const std::u16string name = Utf16(args[1]), out = PathUtf16(args[2]);
    Check(HFT_DOCGRAPH(Docgraph(), PDDocExtractAttachment)(document.get(), name.c_str(), out.c_str()),
        "PDDocExtractAttachment");
    return 0;
}

int RunAttach(const zura::Invocation& invocation)
{
    const std::vector<std::string>& positional = invocation.arguments;
    std::string name = invocation.ValueOr("name", "");
    // An empty --name counts as none, so "dir/report.txt" is attached as "report.txt".
    if (name.empty()) {
        name = std::filesystem::path(positional[2]).filename().string();
    }
    Document document(positional[0], invocation.Password());
    HFTTable table = Docgraph();
    const std::u16string key = Utf16(name), path = PathUtf16(positional[2]);
    Check(HFT_DOCGRAPH(table, PDDocAddAttachment)(document.get(), key.c_str(), path.c_str()), "PDDocAddAttachment");
    // The attachment has so far been added only to the open document; this save writes it to OUT.
    SaveDocument(document.get(), positional[1]);
    return 0;
}

// Saves with flags 0, so without PD_SAVE_INCREMENTAL, which RunSave can set. The path string must
// live until PDDocSave returns, as the record holds only a pointer to it.
void SaveDocument(PDDoc doc, const std::string& path)
{
    const std::u16string out = PathUtf16(path);
    const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), 0u, nullptr, out.c_str(), nullptr, nullptr, nullptr};
    Check(HFT_DOCGRAPH(Docgraph(), PDDocSave)(doc, &params), "PDDocSave");
}

} // namespace docprobe
