// What one conversion shares with every writer: the package, the body
// stream, the temporary-file registry, the font repository, the output
// mode and the scale of the page being written.
#pragma once

namespace Common {
class FileLocker;
} // namespace Common

namespace Converter {
class FontRepository;
class InstalledTextMeter;
} // namespace Converter

namespace Converter::WordConverter {

class MainStream;
class OpenXMLDocument;

struct GlobalContext {
    OpenXMLDocument* package = nullptr;
    MainStream* stream = nullptr;
    Common::FileLocker* locker = nullptr;
    FontRepository* fontRepository = nullptr;
    // Widths of text in the installed fonts a reader shows it in; without
    // one, runs get no character spacing.
    InstalledTextMeter* textMeter = nullptr;
    bool useWord = false;
    // The body is written in the DOCX dialect.
    bool docx = true;
    // Major version of the Word in use; meaningful only with useWord.
    int wordVersion = 0;
    // Each document written needs its own WordArt shape type.
    bool wordArtPending = true;
    // The page's scale factor, set for every page.
    float scale = 1;
};

} // namespace Converter::WordConverter
