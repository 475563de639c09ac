// Every width of the standard font table against fontTools' reading of
// Adobe's AFM files, a reader independent of the generator's.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "standard-fonts/StandardFontTable.h"

namespace {

// Reads the script's whole output through a pipe, then parses it as records of font, glyph and
// width and looks each one up in the table. That pass finds wrong or absent widths; the counts at
// the end find table entries the script did not list.
struct PipeCloser {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
};

std::string RunOracle()
{
    const std::string command = std::string(ZURA_SYSTEM_PYTHON) + " '" + ZURA_AFM_ORACLE_SCRIPT + "' '" +
                                ZURA_PDFBOX_JAR + "'";
    std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    // An empty string parses to no records, so a failed launch shows as a total of 0 against 4172.
    if (!pipe)
        return "";
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, n);
    return output;
}

TEST(StandardFontOracle, EveryWidthMatchesFontToolsReadingOfTheAfmFiles)
{
    const Core::StandardFontTable& table =
        Core::StandardFontTable::Initialize(ZURA_RESOURCES_DIR "/fonts/standard");
    std::map<std::string, std::size_t> perFont;
    std::istringstream lines(RunOracle());
    std::string font;
    std::string glyph;
    float width = 0;
    std::size_t total = 0;
    while (std::getline(lines, font, '\t') && std::getline(lines, glyph, '\t') && lines >> width) {
        // Reading the width stops before the newline, which would otherwise begin the next font
        // name.
        lines.ignore(1);
        const std::size_t index = table.IndexOf(font);
        ASSERT_LT(index, Core::StandardFontTable::Count) << font;
        const auto it = table[index].widths.find(glyph);
        ASSERT_NE(it, table[index].widths.end()) << font << " " << glyph;
        EXPECT_EQ(it->second, width) << font << " " << glyph;
        ++perFont[font];
        ++total;
    }
    EXPECT_EQ(total, 4172u);
    // A font without records gets a count of 0 from operator[], which differs from any non-empty
    // width map.
    for (std::size_t i = 0; i < Core::StandardFontTable::Count; ++i)
        EXPECT_EQ(perFont[table[i].description.FontName], table[i].widths.size()) << i;
}

}  // namespace
