// The ToUnicode CMaps of real files read by the core and by pdfminer: each
// stream, extracted with pikepdf (fonts/tounicode_pdfminer_oracle.py), must
// parse, and its code-to-text table must equal pdfminer's. The files were made
// by pdfTeX, LuaTeX, XeTeX, dvipdfmx, ReportLab and Ghostscript; those not
// installed are skipped.
#include "fonts/FontCMap.h"

#include "crypt_test_util.h"
#include "fonts/cmap_test_util.h"
#include "loader_test_util.h"
#include "oracle_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using loadertest::TempDir;
using namespace oracletest;

const char* const kRealFiles[] = {
    "/usr/share/R/doc/manual/R-intro.pdf",
    "/usr/share/doc/ghostscript/GS9_Color_Management.pdf",
    "/usr/share/doc/texlive-doc/luatex/base/luatex.pdf",
    "/usr/share/doc/texlive-doc/xelatex/xltxtra/xltxtra.pdf",
    "/usr/share/doc/texlive-doc/latex/fontspec/fontspec.pdf",
    "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf",
    "/usr/share/doc/texlive-doc/dvipdfmx/dvipdfmx.pdf",
    "/usr/share/doc/texlive-doc/latex/polyglossia/example-japanese.pdf",
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Our table in pdfminer's terms: the code as a number, the text as UTF-16BE.
std::map<std::string, std::string> OurTable(const Core::FontCMap& cmap)
{
    std::map<std::string, std::string> table;
    for (const auto& [code, text] : cmap.GetUnicodeTable()) {
        char number[16];
        std::snprintf(number, sizeof number, "%x", Core::FontCMap::CodeToNumber(code));
        std::string utf16;
        for (char16_t unit : text) {
            utf16.push_back(static_cast<char>(unit >> 8));
            utf16.push_back(static_cast<char>(unit & 0xFF));
        }
        table.emplace(number, ToHex(utf16));
    }
    return table;
}

std::map<std::string, std::string> PdfminerTable(const std::filesystem::path& path)
{
    std::map<std::string, std::string> table;
    std::istringstream lines(ReadFile(path));
    std::string code, text;
    while (lines >> code >> text)
        table[code] = text;
    return table;
}

TEST(ToUnicodeOracle, RealFilesReadAsPdfminerReadsThem)
{
    TempDir dir;
    std::string command = kPython + " "
        + Quote(std::string(ZURA_TEST_SOURCE_DIR) + "/fonts/tounicode_pdfminer_oracle.py") + " "
        + Quote(dir.Path().string());
    for (const char* file : kRealFiles)
        command += " " + Quote(file);
    const auto [output, status] = Capture(command);
    ASSERT_EQ(status, 0);
    const int count = std::atoi(output.c_str());
    if (count == 0)
        GTEST_SKIP() << "none of the real files is installed";

    size_t mappings = 0;
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path base = dir.Path() / std::to_string(i);
        Core::FontCMap cmap;
        ASSERT_TRUE(ParseCMapText(cmap, ReadFile(base.string() + ".cmap"))) << base;
        const std::map<std::string, std::string> ours = OurTable(cmap);
        EXPECT_EQ(ours, PdfminerTable(base.string() + ".txt")) << base;
        mappings += ours.size();
    }
    EXPECT_GT(mappings, 1000u);
}

} // namespace
