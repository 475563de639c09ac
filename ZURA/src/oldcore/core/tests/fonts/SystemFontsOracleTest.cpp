// The installed-font catalogue and lookups judged by fontconfig's own tools
// over the test folder: the faces and PostScript names fc-scan reads, the
// file fc-match picks for a style, and pdfprobe findfont's choice.
#include "standard-fonts/FontDescription.h"
#include "fonts/FontSubstitution.h"
#include "fonts/SystemFonts.h"

#include "font_test_util.h"
#include "oracle_test_util.h"
#include "fonts/system_fonts_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace Core;

namespace {

std::string RunCommand(const std::string& command)
{
    // Only the first half of what Capture returns is kept, so a command that fails is noticed only
    // by the text it gave or did not give.
    return oracletest::Capture(command).first;
}

// Splits at newlines and drops them. A newline at the end adds no empty last line, and empty text
// gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string FolderFile(const std::string& name)
{
    return fonttest::InstalledTestFontFolder() + "/" + name;
}

// (file, face) -> PostScript name, as fc-scan reads each file of the folder.
std::map<std::pair<std::string, int>, std::string> ScanWithFontconfig()
{
    std::map<std::pair<std::string, int>, std::string> faces;
    for (const auto& file : fonttest::InstalledTestFontFiles()) {
        // The file is rebuilt from its last path component under the test folder, so that the keys
        // are spelled like the catalogue's paths. A name without a slash stays whole, because npos
        // + 1 wraps to 0.
        const std::string path = FolderFile(file.substr(file.rfind('/') + 1));
        // The doubled backslashes leave \t and \n for fc-scan itself to expand, which gives one
        // tab-separated line for each face or instance.
        for (const auto& line : Lines(RunCommand("fc-scan --format '%{file}\\t%{index}\\t%{postscriptname}\\n' "
                 + oracletest::Quote(path)))) {
            const auto tab1 = line.find('\t');
            const auto tab2 = line.find('\t', tab1 + 1);
            if (tab1 == std::string::npos || tab2 == std::string::npos)
                continue;
            // Named instances of variable fonts count as their face.
            const int index = std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1)) & 0xFFFF;
            // The mask keeps the low 16 bits: index 65536 (0x10000), a named instance of face 0,
            // becomes 0 and shares that face's key. The last line read for a key sets its name.
            faces[{line.substr(0, tab1), index}] = line.substr(tab2 + 1);
        }
    }
    return faces;
}

} // namespace

TEST(SystemFontsOracle, FacesAndPostScriptNamesAreThoseFcScanReads)
{
    ZURA_REQUIRE_INSTALLED_TEST_FONTS();
    fonttest::UseBuildResources();
    const auto expected = ScanWithFontconfig();
    // Two empty maps would pass every check below, so an fc-scan that gave nothing has to stop the
    // test here.
    ASSERT_FALSE(expected.empty());

    SystemFonts fonts({fonttest::InstalledTestFontFolder()});
    std::map<std::pair<std::string, int>, std::string> actual;
    for (const auto& entry : fonts.GetFonts())
        actual[{entry.path, entry.faceIndex}] = entry.trueType ? WStringToUtf8(entry.postScriptName) : "";
    // Equal sizes, together with each expected key being found below, mean that both sides hold
    // exactly the same faces.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [face, postScriptName] : expected) {
        auto it = actual.find(face);
        ASSERT_NE(it, actual.end()) << face.first << " face " << face.second;
        // Faces that are not TrueType were stored with an empty name, so for them only the path
        // and face index are compared.
        if (!it->second.empty()) {
            EXPECT_EQ(it->second, postScriptName) << face.first << " face " << face.second;
        }
    }
}

TEST(SystemFontsOracle, AMissingProgramGetsTheFileFcMatchPicks)
{
    ZURA_REQUIRE_INSTALLED_TEST_FONTS();
    fonttest::UseBuildResources();
    // fontconfig configured to see the test folder only.
    char cache[] = "/tmp/zura-fc-cache-XXXXXX";
    // mkdtemp writes the final name over the X's, which is why the template is a writable array.
    ASSERT_NE(mkdtemp(cache), nullptr);
    const std::string config = std::string(cache) + "/fonts.conf";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before fc-match reads it.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << fonttest::InstalledTestFontFolder()
                          << "</dir><cachedir>" << cache << "</cachedir></fontconfig>\n";
    const std::string picked =
        RunCommand("FONTCONFIG_FILE=" + oracletest::Quote(config) + " fc-match 'Liberation Serif:bold' file");
    const std::string prefix = ":file=";
    // The prefix is checked first because the substr below relies on it to leave the bare path.
    ASSERT_EQ(picked.compare(0, prefix.size(), prefix), 0) << picked;
    const std::string expected = Lines(picked.substr(prefix.size())).at(0);

    SystemFonts fonts({fonttest::InstalledTestFontFolder()});
    FontDescription descriptor;
    descriptor.FontName = "LiberationSerif-Bold";
    // Weight 700 is the counterpart of ":bold" in the fc-match query, so both sides are asked for
    // the same style.
    descriptor.FontWeight = 700;
    SystemFonts::FontEntry entry;
    ASSERT_TRUE(MatchSystemFont(fonts, "LiberationSerif-Bold", descriptor, nullptr, entry));
    EXPECT_EQ(entry.path, expected);
    oracletest::Shell("rm -rf " + oracletest::Quote(cache));
}

TEST(SystemFontsOracle, PdfprobeFindsAJapaneseFontForAKanaInALatinFont)
{
    ZURA_REQUIRE_INSTALLED_TEST_FONTS();
    const std::string probe = oracletest::kProbe + " findfont ";
    const std::string folder = " --folder " + oracletest::Quote(fonttest::InstalledTestFontFolder());

    std::string output = RunCommand(probe + "DejaVuSans --char 'あ'" + folder);
    // The newline in the searched text makes the match cover the path to its end, not just a
    // beginning of it.
    EXPECT_NE(output.find("file " + FolderFile("ipag.ttf") + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("how script\n"), std::string::npos) << output;

    // A face of a collection other than the first, by its PostScript name.
    output = RunCommand(probe + "WenQuanYiMicroHeiMono" + folder);
    // Searching for both lines as one string also requires the face number to follow directly
    // after its file.
    EXPECT_NE(output.find("file " + FolderFile("wqy-microhei.ttc") + "\nface 1\n"), std::string::npos) << output;

    // The font itself when it has the character.
    output = RunCommand(probe + "DejaVuSans --char U+0041" + folder);
    EXPECT_NE(output.find("file " + FolderFile("DejaVuSans.ttf") + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("how substitute\n"), std::string::npos) << output;
}
