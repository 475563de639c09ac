/*
 * Sets up the view of an e-book document: it creates the engine's document, gives it fonts and
 * fixes the text size. Books ask for fonts by familiar names, so a table pairs each such face with
 * an installed family that replaces it. The constructor walks this table, looks up the file of
 * each face, registers it with the document and then maps the asked-for family to the installed
 * one. Faces that can't be found or registered are skipped, so construction goes on with whatever
 * the machine offers.
 */
#include "ebook/Engine.h"
#include "folioin/EBookManager.h"

namespace EBook {

namespace {

// The page fonts a book may ask for by their usual names, each as the
// installed family that stands in for it and the face's style.
struct PageFont {
    const char* file;
    // The name a book uses; it is mapped to installedFamily once a face has been registered.
    const char* family;
    const char* installedFamily;
    // Together with italic this picks the face within installedFamily when its file is looked up.
    bool bold;
    bool italic;
};

// One row for each style of a family. Different names may share a replacement: Comic Sans MS and
// Verdana both lead to DejaVu Sans.
constexpr PageFont kPageFonts[] = {
    {"arial.ttf", "Arial", "Liberation Sans", false, false},
    {"ariali.ttf", "Arial", "Liberation Sans", false, true},
    {"arialb.ttf", "Arial", "Liberation Sans", true, false},
    {"arialbi.ttf", "Arial", "Liberation Sans", true, true},
    {"arialn.ttf", "Arial Narrow", "Liberation Sans Narrow", false, false},
    {"arialni.ttf", "Arial Narrow", "Liberation Sans Narrow", false, true},
    {"arialnb.ttf", "Arial Narrow", "Liberation Sans Narrow", true, false},
    {"arialnbi.ttf", "Arial Narrow", "Liberation Sans Narrow", true, true},
    {"cour.ttf", "Courier New", "Liberation Mono", false, false},
    {"couri.ttf", "Courier New", "Liberation Mono", false, true},
    {"courbd.ttf", "Courier New", "Liberation Mono", true, false},
    {"courbi.ttf", "Courier New", "Liberation Mono", true, true},
    {"times.ttf", "Times New Roman", "Liberation Serif", false, false},
    {"timesi.ttf", "Times New Roman", "Liberation Serif", false, true},
    {"timesb.ttf", "Times New Roman", "Liberation Serif", true, false},
    {"timesbi.ttf", "Times New Roman", "Liberation Serif", true, true},
    {"comic.ttf", "Comic Sans MS", "DejaVu Sans", false, false},
    {"comicbd.ttf", "Comic Sans MS", "DejaVu Sans", true, false},
    {"verdana.ttf", "Verdana", "DejaVu Sans", false, false},
    {"verdanai.ttf", "Verdana", "DejaVu Sans", false, true},
    {"verdanab.ttf", "Verdana", "DejaVu Sans", true, false},
    {"verdanaz.ttf", "Verdana", "DejaVu Sans", true, true},
    {"bookos.ttf", "Bookman Old Style", "URW Bookman", false, false},
    {"bookosi.ttf", "Bookman Old Style", "URW Bookman", false, true},
    {"bookosb.ttf", "Bookman Old Style", "URW Bookman", true, false},
    {"bookosbi.ttf", "Bookman Old Style", "URW Bookman", true, true},
    {"calibri.ttf", "Calibri", "Carlito", false, false},
    {"calibrii.ttf", "Calibri", "Carlito", false, true},
    {"calibrib.ttf", "Calibri", "Carlito", true, false},
    {"calibriz.ttf", "Calibri", "Carlito", true, true},
    {"cambria.ttf", "Cambria", "Caladea", false, false},
    {"cambriai.ttf", "Cambria", "Caladea", false, true},
    {"cambriab.ttf", "Cambria", "Caladea", true, false},
    {"cambriaz.ttf", "Cambria", "Caladea", true, true},
    {"georgia.ttf", "Georgia", "DejaVu Serif", false, false},
    {"georgiai.ttf", "Georgia", "DejaVu Serif", false, true},
    {"georgiab.ttf", "Georgia", "DejaVu Serif", true, false},
    {"georgiaz.ttf", "Georgia", "DejaVu Serif", true, true},
};

// The font-size list of the view holds this one size; a requested size
// takes the nearest of the list.
constexpr int kFontSize = 10;

} // namespace

EBookDocViewWrapper::EBookDocViewWrapper() : view_(std::make_unique<ebook::Document>())
{
    // A face the machine does not have is simply not registered.
    const ebook::InstalledFonts installed;
    for (const PageFont& font : kPageFonts) {
        const std::string path = installed.Find(font.installedFamily, font.bold, font.italic);
        // An empty path means no such face and never reaches RegisterFont. Skipping the row also
        // skips its family mapping, so a name is mapped only if at least one of its faces was
        // registered.
        if (path.empty() || !view_->RegisterFont(path))
            continue;
        // Repeated for each registered face of a family, up to four times for Arial, with the same
        // pair of names.
        view_->RegisterFamily(font.family, font.installedFamily);
    }
    view_->SetFontSize(kFontSize);
}

// Defined here because deleting the document through its unique_ptr needs the complete
// ebook::Document type.
EBookDocViewWrapper::~EBookDocViewWrapper() = default;

} // namespace EBook
