// How a file is printed to the conversion server's printer: its kind from
// its extension and from which office applications are installed, and the
// rules that tell an office product code's version and application.
#pragma once
#include <functional>
#include <string>

namespace CreatorServiceLib {

enum FileKind : int {
    kWordDocument = 0,
    kExcelWorkbook = 1,
    kPowerPointPresentation = 2,
    kHtmlThroughWord = 3,
    kOtherFile = 4,
};

enum OfficeApplication : int { kOutlook = 0, kWord = 1, kExcel = 2, kPowerPoint = 3, kPublisher = 4 };

// Office versions by index: 0 the 2003 scheme of product codes, 1, 2 and 3
// the later one (12, 14 and 15).
constexpr int kOfficeVersions = 4;

// Whether a 38-character product code (braces included) belongs to the
// version index.
bool ProductCodeHasVersion(const std::string& code, int version);
// Whether the code carries the application's own identifier, or that of a
// suite holding it, at the version's identifier position.
bool ProductCodeHasApplication(const std::string& code, OfficeApplication application, int version);
// The compatibility pack for the newer file formats.
bool ProductCodeIsCompatibilityPack(const std::string& code);

// Which application is installed in which version, and whether the pack is.
struct InstalledOffice {
    std::function<bool(OfficeApplication, int)> hasApplication;
    bool compatibilityPack = false;
};

FileKind ClassifyPath(const std::string& path, const InstalledOffice& installed);

// The office applications LibreOffice stands in for, from the components
// installed beside `soffice` (the one on PATH when empty): Writer for Word,
// Calc for Excel, Impress for PowerPoint, each counted as the newest version
// (3); nothing for Outlook and Publisher.
InstalledOffice LibreOfficeInstallation(const std::string& soffice = {});

} // namespace CreatorServiceLib
