// A folder of installed font files the installed-font tests scan instead of
// the machine's configuration, so that they see a fixed set of fonts:
// TrueType (DejaVu, Liberation, IPA), Type 1 and CFF (URW), a TrueType
// collection (WenQuanYi Micro Hei) and a file that is not a font.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fonttest {

inline const std::vector<std::string>& InstalledTestFontFiles()
{
    static const std::vector<std::string> files = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
        "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1",
        "/usr/share/fonts/type1/urw-base35/NimbusRoman-Bold.t1",
        "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm",
    };
    return files;
}

// The test folder (links to the files above), made once per test program
// and removed when it ends; empty when one of the files is not installed.
inline const std::string& InstalledTestFontFolder()
{
    struct Folder {
        std::string path;
        Folder()
        {
            for (const auto& file : InstalledTestFontFiles()) {
                if (access(file.c_str(), R_OK) != 0)
                    return;
            }
            char name[] = "/tmp/zura-installed-fonts-XXXXXX";
            if (!mkdtemp(name))
                std::abort();
            path = name;
            for (const auto& file : InstalledTestFontFiles()) {
                const std::string link = path + "/" + file.substr(file.rfind('/') + 1);
                if (symlink(file.c_str(), link.c_str()) != 0)
                    std::abort();
            }
        }
        ~Folder()
        {
            if (!path.empty()) {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        }
    };
    static const Folder folder;
    return folder.path;
}

#define ZURA_REQUIRE_INSTALLED_TEST_FONTS()                                                                            \
    do {                                                                                                               \
        if (fonttest::InstalledTestFontFolder().empty())                                                               \
            GTEST_SKIP() << "the test fonts are not installed (scripts/install-deps.sh installs them)";                \
    } while (0)

} // namespace fonttest
