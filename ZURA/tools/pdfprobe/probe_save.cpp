// pdfprobe save IN OUT [--password PW] [--incremental] [--set-info KEY=VALUE]...
//                      [--security KIND USER OWNER | --no-security] [--resave OUT2]
// Opens IN, changes what the options say and saves to OUT: a complete new
// file, or with --incremental IN followed by an update. --set-info sets a
// document information entry to a text string; --security gives the file
// new security settings of kind 0 to 4 (RC4 40, RC4 128, AES 128, AES 256,
// AES 256 revision 6) with the two passwords; --no-security writes it plain.
// --resave then saves the same open file, which now reads OUT, once more
// without changes to OUT2 (a complete file).
#include "probe_commands.h"
#include "probe_common.h"

#include "base/CoreStrings.h"
#include "file/PDFFile.h"
#include "file/PDFFileSaver.h"
#include "cos/PDFObject.h"
#include "security/CryptSystem.h"

#include <optional>

namespace pdfprobe {

namespace {

struct SaveOptions {
    std::string input;
    std::string output;
    std::optional<std::string> password;
    bool incremental = false;
    std::vector<std::pair<std::string, std::string>> info;
    std::optional<int32_t> securityKind;
    std::string userPassword;
    std::string ownerPassword;
    bool noSecurity = false;
    std::optional<std::string> resave;
};

SaveOptions ParseSaveOptions(const zura::Invocation& args)
{
    SaveOptions options;
    const std::vector<std::string>& positional = args.arguments;
    options.password = args.Password();
    options.incremental = args.Has("incremental");
    for (const std::string& pair : args.All("set-info")) {
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("--set-info takes KEY=VALUE");
        options.info.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    if (const std::vector<std::string>& security = args.All("security"); !security.empty()) {
        const std::string& kind = security[0];
        if (kind.size() != 1 || kind[0] < '0' || kind[0] > '4')
            throw UsageError("KIND is 0 to 4");
        options.securityKind = kind[0] - '0';
        options.userPassword = security[1];
        options.ownerPassword = security[2];
    }
    options.noSecurity = args.Has("no-security");
    options.resave = args.Value("resave");
    if (positional.size() != 2)
        throw UsageError("expected IN and OUT");
    if (options.securityKind && options.noSecurity)
        throw UsageError("--security and --no-security exclude each other");
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

// The information dictionary to change: a changed copy of the file's, or a
// new object named by the trailer.
void SetInfo(Core::PDFFile& file, const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (entries.empty())
        return;
    Core::CPDF_Xref_Table& table = *file.Get_Xref_Table();
    std::shared_ptr<Core::PDFObjectDictionary> info;
    int32_t number = 0;
    if (const auto* reference = Core::PDFObjectCast<Core::PDFObjectReference>(table.Get_Info())) {
        number = static_cast<int32_t>(reference->GetNumber());
        if (auto* old = Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(*reference)))
            info.reset(old->Clone());
    }
    if (!info)
        info = std::make_shared<Core::PDFObjectDictionary>();
    for (const auto& [key, value] : entries) {
        Core::PDFObjectLiteral text("");
        text.SetTextString(Core::Utf8ToWString(value));
        info->Set(key, text);
    }
    if (number > 0 && file.ObjectExists(Core::PDFObjectReference(static_cast<uint32_t>(number), 0))) {
        file.UpdateObject(number, info);
        return;
    }
    std::shared_ptr<Core::PDFObjectReference> reference = file.AddObject(info);
    table.Set_Info(reference.get());
}

void SetSecurity(Core::PDFFile& file, const SaveOptions& options)
{
    if (!options.securityKind && !options.noSecurity)
        return;
    std::shared_ptr<CryptSystem> security = file.GetSecurityHandler();
    if (!security)
        throw ProbeError("the file has no security handler");
    CryptSettings settings;
    if (options.securityKind) {
        settings.SetAlgorithmKind(*options.securityKind);
        settings.userPassword = Core::Utf8ToWString(options.userPassword);
        settings.ownerPassword = Core::Utf8ToWString(options.ownerPassword);
    }
    security->SetSettings(settings);
}

} // namespace

int RunSave(const zura::Invocation& args)
{
    const SaveOptions options = ParseSaveOptions(args);
    std::unique_ptr<Core::PDFFile> file = OpenFile(options.input, options.password);
    SetInfo(*file, options.info);
    SetSecurity(*file, options);
    Core::SavePDFFileTo(*file, Core::Utf8ToWString(options.output),
        options.incremental ? Core::SaveMode::Incremental : Core::SaveMode::Full, SaveContext());
    if (options.resave)
        Core::SavePDFFileTo(*file, Core::Utf8ToWString(*options.resave), Core::SaveMode::Full, SaveContext());
    return 0;
}

} // namespace pdfprobe
