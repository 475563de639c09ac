// Converter::FontRepository: maps the font names a PDF uses to the names of
// fonts installed here, which is what an output document must name. The
// installed families are keyed by their names without punctuation, so that
// "TimesNewRoman" finds "Times New Roman"; every name resolved is cached.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Converter {

class FontRepository {
public:
    // The installed font names, in any order and with repeats.
    explicit FontRepository(const std::vector<std::u16string>& installedNames);

    // The installed name for a PDF font name (a subset prefix "ABCDEF+" is
    // dropped first). When nothing installed matches, or a symbolic font is
    // named "...Symbol...", the name falls back by what it says and then by
    // the descriptor's flags: "Courier New" for a fixed-pitch font or a
    // name with "Courier", "Mono", "CMTT" or "Typewriter"; "Arial" for a
    // sans-serif name; "Times New Roman" for a name with "Roman", "Rom",
    // "Times", "CMR" or "Serif" or a font with the serif flag; "Arial"
    // otherwise.
    std::u16string GetFontName(const std::u16string& pdfName, bool serif, bool symbolic, bool fixedPitch = false);

private:
    // Key without punctuation -> installed name.
    std::map<std::u16string, std::u16string> installed_;
    // PDF name without its subset prefix -> chosen name.
    std::map<std::u16string, std::u16string> resolved_;
};

// A repository over the families of the core's installed-font catalogue;
// waits for the catalogue's scan. Empty of installed names when the core
// has no catalogue.
std::shared_ptr<FontRepository> CreateFontRepository();

// The text without the blank and the other printable ASCII characters that
// are neither letters nor digits.
std::u16string RemovePunctuation(const std::u16string& text);

} // namespace Converter
