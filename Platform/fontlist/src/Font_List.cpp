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

// The (file, face) pairs of a font set. fontconfig lists the named
// instances of a variable font as face index + (instance << 16); they are
// the same face of the file, so only the low 16 bits count.
void CollectFaces(const FcFontSet& set, std::vector<FontFace>& faces)
{
    for (int i = 0; i < set.nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set.fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        int index = 0;
        if (FcPatternGetInteger(set.fonts[i], FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        faces.push_back(FontFace{reinterpret_cast<const char*>(file), index & 0xFFFF});
    }
}

void SortUnique(std::vector<FontFace>& faces)
{
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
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
    std::vector<FontFace> faces;
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config || Stopped(stop))
        return faces;
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr));
    if (!pattern || !objects)
        return faces;
    std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config.get(), pattern.get(), objects.get()));
    if (set)
        CollectFaces(*set, faces);
    SortUnique(faces);
    return faces;
}

std::vector<FontFace> ListFontsInFolders(const std::vector<std::string>& folders, const StopRequested& stop)
{
    std::vector<std::string> files;
    for (const auto& folder : folders)
        CollectFiles(folder, files);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    std::vector<FontFace> faces;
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
    SortUnique(faces);
    return faces;
}

} // namespace fontlist
