// Times the font subsetter and the installed-font scan; bench/subset_bench.sh
// runs it next to hb-subset and fc-list.
//   system_fonts_bench subset FONT FIRST_GLYPH COUNT RUNS OUT
//   system_fonts_bench scan
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "fonts/FontSubset.h"
#include "fonts/SystemFonts.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Expects the mode word plus five arguments, hence 7 with the program name. Returns 2 for a wrong
// count and 1 when no subset results.
int Subset(int argc, char** argv)
{
    if (argc != 7)
        return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned first = static_cast<unsigned>(std::atoi(argv[3]));
    const unsigned count = static_cast<unsigned>(std::atoi(argv[4]));
    const int runs = std::atoi(argv[5]);
    std::set<std::uint32_t> glyphs;
    // The range is half open: first 10 and count 3 select glyphs 10, 11 and 12.
    for (unsigned glyph = first; glyph < first + count; ++glyph)
        glyphs.insert(glyph);
    std::optional<std::string> subset;
    // The font is already in memory and the glyph set built, so neither file reading nor set
    // building is timed.
    const auto start = Clock::now();
    for (int run = 0; run < runs; ++run)
        subset = Core::SubsetFontProgram(program, 0, glyphs);
    // This is the mean over all runs, not the best one. A run count of 0 skips the loop, leaves
    // the subset empty and ends in the failure return below.
    const double each = MillisecondsSince(start) / runs;
    if (!subset)
        return 1;
    std::ofstream(argv[6], std::ios::binary) << *subset;
    std::cout << each << '\n';
    return 0;
}

int Scan()
{
    // The clock starts before the constructor and is read after GetFonts, so the scan is counted
    // whichever of the two performs it.
    const auto start = Clock::now();
    Core::SystemFonts fonts;
    const std::size_t faces = fonts.GetFonts().size();
    std::cout << MillisecondsSince(start) << ' ' << faces << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the mode is chosen, so both modes run with the same resource paths.
    const std::u16string paths[3] = {Core::Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
    Core::SetResourcePaths(paths);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "subset")
        return Subset(argc, argv);
    if (mode == "scan")
        return Scan();
    std::cerr << "usage: system_fonts_bench subset FONT FIRST_GLYPH COUNT RUNS OUT | scan\n";
    return 2;
}
