/*
 * Chooses how a file is printed from its extension and the office programs found, and recognises
 * Office product codes by their text. ClassifyPath asks an InstalledOffice whether an application
 * exists in a version; LibreOfficeInstallation builds such an answer from the component files on
 * disk. The product code functions are independent of both and compare parts at fixed positions.
 * Versions are indexes into the tables here, with 0 for 2003, so the tables must keep the same
 * order.
 */
#include "OfficeDetection.h"

#include <office/OfficeProcess.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <vector>

namespace CreatorServiceLib {
namespace {

constexpr size_t kCodeLength = 38;

// The length test comes first because compare throws when the position lies beyond the end.
// Letters must match in case, so codes are expected in capitals.
bool HasAt(const std::string& code, size_t position, const std::string& part)
{
    return code.size() == kCodeLength && code.compare(position, part.size(), part) == 0;
}

// Identifier position and length by version.
constexpr std::array<size_t, kOfficeVersions> kIdentifierPosition = {3, 10, 10, 10};

// The application is used directly as an index, so the order must follow the enumeration; the
// caller checks the range beforehand.
const char* StandaloneIdentifier(OfficeApplication application, int version)
{
    static const char* const kOld[] = {"1A", "1B", "16", "18", "19"};
    static const char* const kNew[] = {"001A", "001B", "0016", "0018", "0019"};
    return version == 0 ? kOld[application] : kNew[application];
}

const std::vector<std::string>& SuiteIdentifiers(int version)
{
    static const std::array<std::vector<std::string>, kOfficeVersions> kSuites = {{
        {"11", "12", "13", "CA", "E3"},
        {"0011", "0012", "0013", "0014", "0020", "002E", "002F", "0030", "0031", "0033", "0035"},
        {"0011", "0012", "0013", "0014", "002F"},
        {"0011", "0012", "0013", "0014", "002F"},
    }};
    return kSuites[static_cast<size_t>(version)];
}

// Keeps the dot and takes only the last part: "a/Report.DOCX" gives ".docx" and "x.tar.gz" gives
// ".gz". A file named just ".doc" also counts as having that extension.
std::string LowerExtension(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    if (name == "." || name == ".." || dot == std::string::npos) {
        return {};
    }
    std::string extension = name.substr(dot);
    for (char& character : extension) {
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return extension;
}

// The kind for an application's two extensions: the later versions first,
// then 2003, which reads the newer format only with the pack.
bool PrintsWith(const InstalledOffice& installed, OfficeApplication application, bool newerFormat)
{
    for (int version = 1; version < kOfficeVersions; ++version) {
        if (installed.hasApplication(application, version)) {
            return true;
        }
    }
    return installed.hasApplication(application, 0) && (!newerFormat || installed.compatibilityPack);
}

} // namespace

bool ProductCodeHasVersion(const std::string& code, int version)
{
    static const char* const kMajor[] = {"", "12", "14", "15"};
    if (version == 0) {
        return HasAt(code, 9, "-6000-11D3-8CFE-0150048383C9");
    }
    if (version < 0 || version >= kOfficeVersions) {
        return false;
    }
    // The digits at position 3 tell the version: "{90120000-..." has "12" there and matches
    // version 1.
    return HasAt(code, 26, "000000FF1CE") && HasAt(code, 3, kMajor[version]);
}

bool ProductCodeHasApplication(const std::string& code, OfficeApplication application, int version)
{
    // The version must be checked before it indexes the tables below.
    if (!ProductCodeHasVersion(code, version) || application < kOutlook || application > kPublisher) {
        return false;
    }
    const size_t position = kIdentifierPosition[static_cast<size_t>(version)];
    if (HasAt(code, position, StandaloneIdentifier(application, version))) {
        return true;
    }
    // A suite counts for whichever application was asked: "{90120000-0012-0000-0000-0000000FF1CE}"
    // is true for each of them in version 1.
    for (const std::string& suite : SuiteIdentifiers(version)) {
        if (HasAt(code, position, suite)) {
            return true;
        }
    }
    return false;
}

bool ProductCodeIsCompatibilityPack(const std::string& code)
{
    return HasAt(code, 26, "000000FF1CE") && HasAt(code, 3, "12") && HasAt(code, 10, "0020");
}

// A known extension whose application is missing ends as kOtherFile, just like an unknown one.
FileKind ClassifyPath(const std::string& path, const InstalledOffice& installed)
{
    const std::string extension = LowerExtension(path);
    if (extension.empty()) {
        return kOtherFile;
    }
    if (extension == ".doc" || extension == ".docx" || extension == ".rtf") {
        // Only .docx is the newer format, so .doc and .rtf need no pack with 2003.
        if (PrintsWith(installed, kWord, extension == ".docx")) {
            return kWordDocument;
        }
    } else if (extension == ".xls" || extension == ".xlsx") {
        if (PrintsWith(installed, kExcel, extension == ".xlsx")) {
            return kExcelWorkbook;
        }
    } else if (extension == ".ppt" || extension == ".pptx") {
        if (PrintsWith(installed, kPowerPoint, extension == ".pptx")) {
            return kPowerPointPresentation;
        }
    } else if (extension == ".html" || extension == ".htm") {
        // One version with Word is enough, and HTML never needs the pack.
        for (const int version : {1, 2, 3, 0}) {
            if (installed.hasApplication(kWord, version)) {
                return kHtmlThroughWord;
            }
        }
    }
    return kOtherFile;
}

InstalledOffice LibreOfficeInstallation(const std::string& soffice)
{
    const std::string program = office::FindProgram(soffice.empty() ? "soffice" : soffice);
    std::error_code error;
    const std::filesystem::path real =
        program.empty() ? std::filesystem::path() : std::filesystem::canonical(program, error);
    // Each component ships its configuration layer in share/registry, one
    // folder above the program folder.
    const std::filesystem::path registry = real.parent_path().parent_path() / "share" / "registry";
    auto has = [&](const char* layer) {
        std::error_code ignored;
        return !program.empty() && !error && std::filesystem::is_regular_file(registry / layer, ignored);
    };
    const bool writer = has("writer.xcd");
    const bool calc = has("calc.xcd");
    const bool impress = has("impress.xcd");
    InstalledOffice installed;
    // Captures the findings by value because the function outlives this call. Everything found is
    // reported as the newest version, which PrintsWith accepts for both formats without a pack.
    installed.hasApplication = [writer, calc, impress](OfficeApplication application, int version) {
        if (version != kOfficeVersions - 1) {
            return false;
        }
        return (application == kWord && writer) || (application == kExcel && calc)
            || (application == kPowerPoint && impress);
    };
    return installed;
}

} // namespace CreatorServiceLib
