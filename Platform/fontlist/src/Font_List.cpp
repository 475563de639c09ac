#include "fontlist/Font_List.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fontlist {

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* objects) const { FcObjectSetDestroy(objects); }
};

bool IsEnglish(const char* lang)
{
    return lang && lang[0] == 'e' && lang[1] == 'n' && (lang[2] == '\0' || lang[2] == '-');
}

// The values of a name property with their languages beside them (FC_FAMILY
// and FC_FAMILYLANG, ...): the English ones, or every one when none is.
std::vector<std::string> NamesOf(FcPattern* pattern, const char* object, const char* langObject)
{
    std::vector<std::string> all;
    std::vector<std::string> english;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (!value)
            continue;
        all.emplace_back(reinterpret_cast<const char*>(value));
        FcChar8* lang = nullptr;
        if (FcPatternGetString(pattern, langObject, i, &lang) == FcResultMatch
            && IsEnglish(reinterpret_cast<const char*>(lang)))
            english.push_back(all.back());
    }
    return english.empty() ? all : english;
}

std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return std::string();
    return reinterpret_cast<const char*>(value);
}

int IntegerOf(FcPattern* pattern, const char* object, int fallback)
{
    // Weights may be stored as doubles (or ranges, for variable fonts,
    // which have no single value and keep the fallback).
    int value = 0;
    if (FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch)
        return value;
    double real = 0;
    if (FcPatternGetDouble(pattern, object, 0, &real) == FcResultMatch)
        return static_cast<int>(real);
    return fallback;
}

// A face as listed, with the index fontconfig gave it: the named instances
// of a variable font are listed as face index + (instance << 16).
struct Listed {
    FontFace face;
    int rawIndex = 0;
};

// The faces of a font set with their names. The named instances of a
// variable font are the same face of the file, so only the low 16 bits of
// the index count, and the face's own (default) pattern is kept in their
// place when it is listed.
void CollectFaces(const FcFontSet& set, std::vector<Listed>& faces)
{
    for (int i = 0; i < set.nfont; ++i) {
        FcPattern* pattern = set.fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        int index = 0;
        if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        Listed listed;
        listed.rawIndex = index;
        FontFace& face = listed.face;
        face.path = reinterpret_cast<const char*>(file);
        face.index = index & 0xFFFF;
        face.format = StringOf(pattern, FC_FONTFORMAT);
        face.families = NamesOf(pattern, FC_FAMILY, FC_FAMILYLANG);
        face.styles = NamesOf(pattern, FC_STYLE, FC_STYLELANG);
        face.fullNames = NamesOf(pattern, FC_FULLNAME, FC_FULLNAMELANG);
        face.postScriptName = StringOf(pattern, FC_POSTSCRIPT_NAME);
        face.weight = IntegerOf(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        face.slant = IntegerOf(pattern, FC_SLANT, FC_SLANT_ROMAN);
        faces.push_back(std::move(listed));
    }
}

std::vector<FontFace> SortUnique(std::vector<Listed>& listed)
{
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (!(a.face == b.face))
            return a.face < b.face;
        return a.rawIndex < b.rawIndex;
    });
    std::vector<FontFace> faces;
    faces.reserve(listed.size());
    for (auto& entry : listed) {
        if (faces.empty() || !(faces.back() == entry.face))
            faces.push_back(std::move(entry.face));
    }
    return faces;
}

bool Stopped(const StopRequested& stop)
{
    return stop && stop();
}

// Regular files under a folder, followed through symbolic links, in path
// order. Unreadable folders are passed over.
void CollectFiles(const std::filesystem::path& folder, std::vector<std::string>& files)
{
    namespace fs = std::filesystem;
    std::error_code error;
    auto options = fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied;
    fs::recursive_directory_iterator it(folder, options, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code statError;
        if (it->is_regular_file(statError))
            files.push_back(it->path().string());
    }
}

} // namespace

std::vector<FontFace> ListInstalledFonts(const StopRequested& stop)
{
    std::vector<Listed> faces;
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config || Stopped(stop))
        return {};
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, FC_FAMILY,
        FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME, FC_FULLNAMELANG, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT,
        nullptr));
    if (!pattern || !objects)
        return {};
    // Answered from fontconfig's caches: no font file is opened.
    std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config.get(), pattern.get(), objects.get()));
    if (set)
        CollectFaces(*set, faces);
    return SortUnique(faces);
}

std::vector<FontFace> ListFontsInFolders(const std::vector<std::string>& folders, const StopRequested& stop)
{
    std::vector<std::string> files;
    for (const auto& folder : folders)
        CollectFiles(folder, files);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    std::vector<Listed> faces;
    // File by file, so that a stop request is seen between two files.
    for (const auto& file : files) {
        if (Stopped(stop))
            break;
        std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontSetCreate());
        if (!set)
            break;
        int count = 0;
        FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), static_cast<unsigned>(-1), nullptr, &count,
            set.get());
        CollectFaces(*set, faces);
    }
    return SortUnique(faces);
}

} // namespace fontlist
