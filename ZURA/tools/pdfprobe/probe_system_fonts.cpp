// pdfprobe findfont: which installed face the lookups choose for a font name,
// and for a character the named font may lack.
#include "probe_commands.h"
#include "probe_common.h"

#include "base/CoreStrings.h"
#include "standard-fonts/FontDescription.h"
#include "fonts/FontResource.h"
#include "fonts/FontSubstitution.h"
#include "fonts/FreeTypeFace.h"
#include "fonts/SystemFonts.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace pdfprobe {

namespace {

// An absent character means the named face is reported without a glyph check; an empty folder list
// selects the default font catalogue.
struct FindFontArguments {
    std::string name;
    std::optional<char16_t> character;
    std::vector<std::string> folders;
};

// A character given as itself (UTF-8) or as U+XXXX.
char16_t ParseCharacter(const std::string& text)
{
    // The length test leaves a lone "U" to be read as itself. "U+20AC" is parsed from its third
    // character as hexadecimal, giving 0x20AC.
    if (text.size() > 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '+') {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text.c_str() + 2, &end, 16);
        // Trailing characters, zero and values above 0xFFFF fall through to the UTF-8 reading,
        // where "U+1F600" gives seven units and is rejected.
        if (*end == '\0' && value > 0 && value <= 0xFFFF)
            return static_cast<char16_t>(value);
    }
    const std::u16string units = Core::Utf8ToWString(text);
    // Empty text gives no unit and a character beyond U+FFFF takes two in UTF-16, so neither fits
    // the single char16_t returned.
    if (units.size() != 1)
        throw UsageError("--char takes one character of the Basic Multilingual Plane or U+XXXX");
    return units[0];
}

FindFontArguments ParseFindFontArguments(const zura::Invocation& args)
{
    FindFontArguments parsed;
    const bool haveName = args.arguments.size() == 1;
    if (haveName)
        parsed.name = args.arguments[0];
    // This runs before the name is checked, so a bad --char is reported first when both are wrong.
    if (const std::optional<std::string> character = args.Value("char"))
        parsed.character = ParseCharacter(*character);
    parsed.folders = args.All("folder");
    if (!haveName || parsed.name.empty())
        throw UsageError("expected one NAME");
    return parsed;
}

void PrintEntry(const Core::SystemFonts::FontEntry& entry, const std::string& how)
{
    std::cout << "file " << entry.path << '\n'
              << "face " << entry.faceIndex << '\n'
              << "postscript " << Core::WStringToUtf8(entry.postScriptName) << '\n'
              << "styled " << Core::WStringToUtf8(entry.styledName) << '\n'
              << "family " << Core::WStringToUtf8(entry.family) << '\n'
              << "format " << (entry.trueType ? "TrueType" : "Type1") << '\n'
              << "style " << static_cast<int>(entry.style) << '\n'
              << "how " << how << '\n';
}

// How SystemFonts::FindFont came to its entry.
std::string HowFound(const Core::SystemFonts::FontEntry& entry, const std::u16string& name)
{
    // The PostScript name is tested first, so a face whose two names are equal reports
    // "postscript". An entry that is not TrueType reports "approximate" even on an exact match.
    if (entry.trueType && entry.postScriptName == name)
        return "postscript";
    if (entry.trueType && entry.styledName == name)
        return "styled";
    return "approximate";
}

// The face for the name: the substitution a font without a program of its
// own gets (its style taken from the name's ending), else the catalogue's
// name lookup.
std::optional<std::pair<Core::SystemFonts::FontEntry, std::string>> FindNamed(Core::SystemFonts& fonts,
    const std::string& name)
{
    const std::u16string wide = Core::Utf8ToWString(name);
    Core::FontDescription descriptor;
    descriptor.FontName = name;
    const int style = Core::LookUpStyleSuffix(wide);
    // Bit 1 of the style sets the weight and bit 2 the flags: style 3 gives 700 and 64, style 0
    // gives 400 and 0.
    descriptor.FontWeight = (style & 1) ? 700.0f : 400.0f;
    descriptor.Flags = (style & 2) ? 64 : 0;
    Core::SystemFonts::FontEntry entry;
    if (Core::MatchSystemFont(fonts, name, descriptor, nullptr, entry))
        return std::make_pair(entry, std::string("substitute"));
    auto found = fonts.FindFont(wide);
    if (found == fonts.GetFonts().end())
        return std::nullopt;
    return std::make_pair(*found, HowFound(*found, wide));
}

// Sets serif once the face opens, even if the glyph is missing, because the caller passes it on to
// the fallback search. If the face cannot be opened, serif keeps the caller's value.
bool FaceShows(const Core::SystemFonts::FontEntry& entry, char16_t character, bool& serif)
{
    // Declared before the face so that it is destroyed after it.
    Core::CFree_Type freeType;
    auto face = freeType.CreateFaceFromFile(entry.path, entry.faceIndex);
    if (!face)
        return false;
    serif = face->IsSerif();
    // The charmap must be selected before the lookup, which takes a Unicode value; glyph index 0
    // means the face lacks the character.
    face->SelectWindowsUnicodeCharmap();
    return face->GetCharIndex(character) != 0;
}

} // namespace

int RunFindFont(const zura::Invocation& args)
{
    const FindFontArguments parsed = ParseFindFontArguments(args);
    auto fonts = parsed.folders.empty() ? std::make_shared<Core::SystemFonts>()
                                        : std::make_shared<Core::SystemFonts>(parsed.folders);
    auto named = FindNamed(*fonts, parsed.name);
    if (!parsed.character) {
        if (!named)
            throw ProbeError("no installed font for " + parsed.name);
        PrintEntry(named->first, named->second);
        return 0;
    }
    bool serif = false;
    // With a character given, an unmatched name is no error: the search goes on to the script
    // fallback with serif still false.
    if (named && FaceShows(named->first, *parsed.character, serif)) {
        PrintEntry(named->first, named->second);
        return 0;
    }
    Core::SystemFonts::FontEntry fallback;
    if (!Core::FindScriptFallbackFont(*fonts, *parsed.character, serif, fallback))
        throw ProbeError("no installed font for the character");
    PrintEntry(fallback, "script");
    return 0;
}

} // namespace pdfprobe
