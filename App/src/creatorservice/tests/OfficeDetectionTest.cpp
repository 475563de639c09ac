/*
 * Checks office detection from three sides: reading installer product codes, sorting file paths
 * into kinds by what is installed, and recognising a LibreOffice installation on disk. The first
 * two tests are table driven and touch no files; the third builds a small fake installation in the
 * temporary folder and removes it again. Versions are small indexes, 0 for 2003 up to 3 for 2013,
 * and the product code functions and InstalledOffice share that numbering.
 */
#include "OfficeDetection.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

namespace {

using namespace CreatorServiceLib;

TEST(OfficeDetection, ProductCodesByVersionAndApplication)
{
    struct Case {
        const char* code;
        int version;
        OfficeApplication application;
        // The two answers are kept apart because a code can fit the version and still lack the
        // application: 0030 counts as Word for version 1 but not for version 2.
        bool version_matches;
        bool application_matches;
    };
    const Case cases[] = {
        // 2003: Word alone ("1B" at 3), the Professional suite ("11").
        {"{901B0409-6000-11D3-8CFE-0150048383C9}", 0, kWord, true, true},
        {"{90110409-6000-11D3-8CFE-0150048383C9}", 0, kExcel, true, true},
        {"{90160409-6000-11D3-8CFE-0150048383C9}", 0, kWord, true, false},
        // 2007, 2010, 2013: "000000FF1CE" at 26, the major version at 3.
        {"{90120000-001B-0000-0000-0000000FF1CE}", 1, kWord, true, true},
        {"{90140000-0011-0000-0000-0000000FF1CE}", 2, kPowerPoint, true, true},
        {"{90150000-0018-0409-0000-0000000FF1CE}", 3, kPowerPoint, true, true},
        {"{90150000-0018-0409-0000-0000000FF1CE}", 2, kPowerPoint, false, false},
        {"{90140000-0030-0000-0000-0000000FF1CE}", 2, kWord, true, false},
        {"{90120000-0030-0000-0000-0000000FF1CE}", 1, kWord, true, true},
        // Too short, lower case, another vendor.
        {"{90120000-001B-0000-0000-0000000FF1C}", 1, kWord, false, false},
        {"{90120000-001b-0000-0000-0000000ff1ce}", 1, kWord, false, false},
        {"{12345678-001B-0000-0000-123456789012}", 1, kWord, false, false},
        {"", 0, kWord, false, false},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(ProductCodeHasVersion(entry.code, entry.version), entry.version_matches) << entry.code;
        // The application answer depends on the version too: the 2013 PowerPoint code asked about
        // version 2 gives false here as well.
        EXPECT_EQ(ProductCodeHasApplication(entry.code, entry.application, entry.version), entry.application_matches)
            << entry.code;
    }
    EXPECT_TRUE(ProductCodeIsCompatibilityPack("{90120000-0020-0409-0000-0000000FF1CE}"));
    EXPECT_FALSE(ProductCodeIsCompatibilityPack("{90140000-0020-0409-0000-0000000FF1CE}"));
    // Version 4 lies past the indexes used above and must give false, even for a code that matches
    // version 1.
    EXPECT_FALSE(ProductCodeHasVersion("{90120000-001B-0000-0000-0000000FF1CE}", 4));
}

TEST(OfficeDetection, ClassificationFollowsTheInstalledApplications)
{
    using Installed = std::set<std::pair<OfficeApplication, int>>;
    auto office = [](Installed apps, bool pack) {
        // The inner lambda captures its own copy of the set, so the InstalledOffice stays usable
        // after this call's argument is gone.
        return InstalledOffice{[apps](OfficeApplication application, int version) {
                                   return apps.count({application, version}) != 0;
                               },
            pack};
    };
    // Each application has a different newer version, so the table shows that 1, 2 and 3 each
    // suffice for the newer formats.
    const InstalledOffice modern = office({{kWord, 3}, {kExcel, 2}, {kPowerPoint, 1}}, false);
    const InstalledOffice old = office({{kWord, 0}, {kExcel, 0}, {kPowerPoint, 0}}, false);
    const InstalledOffice oldWithPack = office({{kWord, 0}, {kExcel, 0}, {kPowerPoint, 0}}, true);
    const InstalledOffice none = office({}, false);
    struct Case {
        const char* path;
        const InstalledOffice* installed;
        FileKind kind;
    };
    // Some rows pin down how the extension is read: case does not matter, the last dot decides,
    // and a dot in a folder name does not count, so "/d.doc/notes" is kOtherFile.
    const Case cases[] = {
        {"/d/a.docx", &modern, kWordDocument},
        {"/d/A.DOC", &modern, kWordDocument},
        {"/d/a.rtf", &modern, kWordDocument},
        {"/d/a.xlsx", &modern, kExcelWorkbook},
        {"/d/a.pptx", &modern, kPowerPointPresentation},
        {"/d/a.htm", &modern, kHtmlThroughWord},
        {"/d/a.docx", &old, kOtherFile},
        {"/d/a.doc", &old, kWordDocument},
        {"/d/a.xlsx", &old, kOtherFile},
        {"/d/a.pptx", &oldWithPack, kPowerPointPresentation},
        {"/d/a.docx", &oldWithPack, kWordDocument},
        {"/d/a.html", &old, kHtmlThroughWord},
        {"/d/a.docx", &none, kOtherFile},
        {"/d/a.html", &none, kOtherFile},
        {"/d/notes", &modern, kOtherFile},
        {"/d/a.txt", &modern, kOtherFile},
        {"/d/a.pdf.doc", &modern, kWordDocument},
        {"/d.doc/notes", &modern, kOtherFile},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(ClassifyPath(entry.path, *entry.installed), entry.kind) << entry.path;
    }
}

TEST(OfficeDetection, LibreOfficeComponentsStandForTheApplications)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("office-detection-" + std::to_string(::getpid()));
    fs::create_directories(root / "program");
    fs::create_directories(root / "share" / "registry");
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // permissions are set and it is looked up.
    std::ofstream(root / "program" / "soffice") << "#!/bin/sh\n";
    fs::permissions(root / "program" / "soffice", fs::perms::owner_all);
    std::ofstream(root / "share" / "registry" / "writer.xcd") << "";
    // Only the writer and impress files are made, which is why the Excel checks below expect
    // false.
    std::ofstream(root / "share" / "registry" / "impress.xcd") << "";
    const InstalledOffice installed = LibreOfficeInstallation((root / "program" / "soffice").string());
    EXPECT_TRUE(installed.hasApplication(kWord, 3));
    EXPECT_FALSE(installed.hasApplication(kWord, 0));
    EXPECT_FALSE(installed.hasApplication(kExcel, 3));
    EXPECT_TRUE(installed.hasApplication(kPowerPoint, 3));
    EXPECT_FALSE(installed.hasApplication(kOutlook, 3));
    EXPECT_FALSE(installed.hasApplication(kPublisher, 3));
    EXPECT_EQ(ClassifyPath("/d/a.docx", installed), kWordDocument);
    EXPECT_EQ(ClassifyPath("/d/a.xlsx", installed), kOtherFile);
    // The old format is accepted although version 0 was denied above: version 3 alone is enough
    // for .ppt.
    EXPECT_EQ(ClassifyPath("/d/a.ppt", installed), kPowerPointPresentation);

    const InstalledOffice missing = LibreOfficeInstallation((root / "nowhere").string());
    EXPECT_FALSE(missing.hasApplication(kWord, 3));
    fs::remove_all(root);
}

} // namespace
