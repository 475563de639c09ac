// What the font tests share: the build's resource folder (with the
// generated Encodings), the small fonts of fonts/make_test_fonts.py and the
// installed fonts they open.
#pragma once

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"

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

// The folder of the small test fonts, made by the build.
inline std::string TestFontFolder()
{
    return ZURA_TEST_BINARY_DIR "/fixtures/test-fonts";
}

inline std::string TestFont(const std::string& name)
{
    return TestFontFolder() + "/" + name;
}

} // namespace fonttest
