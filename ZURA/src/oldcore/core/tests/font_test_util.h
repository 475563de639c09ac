// What the font tests share: the build's resource folder (with the
// generated Encodings), the small fonts of fonts/make_test_fonts.py and the
// installed fonts they open.
#pragma once

#include "base/Core_Strings.h"
#include "base/Resource_Paths.h"

#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>

namespace fonttest {

inline const std::string kResources = ZURA_RESOURCES_DIR;
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
inline const std::string kNimbusSans = ZURA_RESOURCES_DIR "/fonts/standard/NimbusSans-Regular.pfb";

// Makes the build's resource folder the core's resource root.
inline void UseBuildResources()
{
    const std::u16string paths[3] = {Core::Utf8ToWString(kResources), u"/tmp", u"/tmp"};
    Core::SetResourcePaths(paths);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder of the generated test fonts, made once per test program.
inline const std::string& TestFontFolder()
{
    static const std::string folder = [] {
        // A folder of its own, as test programs run side by side.
        char name[] = "/tmp/zura-test-fonts-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        const std::string path = name;
        const std::string command = "/usr/bin/python3 " ZURA_TEST_SOURCE_DIR "/fonts/make_test_fonts.py '" + path + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        return path;
    }();
    return folder;
}

inline std::string TestFont(const std::string& name)
{
    return TestFontFolder() + "/" + name;
}

} // namespace fonttest
