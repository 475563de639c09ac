// The sixteen blend modes against pdftocairo: a hand-written page paints a
// square in each mode over two fixed backdrops; the layer draws the same and
// every square must agree within 2 per channel.
#include "PngProbe.h"

#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/Geometry.h>
#include <graphics/RenderTarget.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace graphics;

// The index is the mode number: one index picks the name written after /BM, the /G resource in the
// page and the value handed to SetBlendMode, so the order must follow the layer's own numbering. A
// name left out shifts the later ones and leaves a null pointer at the end of the array.
const char* const kModeNames[kBlendModeCount] = {"Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten",
    "ColorBurn", "ColorDodge", "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color",
    "Luminosity"};

// Two rows of 20-point squares: row 0 at the top of the page.
struct Row {
    uint32_t backdrop;
    uint32_t source;
};
// Opaque colours, so the result depends on the blend formula alone. In both rows the backdrop is
// brighter in some channels and darker in others, so Darken gives neither colour unchanged: row 0
// becomes 4D6633, with red from the source and the rest from the backdrop.
const Row kRows[] = {{0xFFCC6633, 0xFF4D99E6}, {0xFF33B380, 0xFFE63399}};
// One 20-point cell per mode. The 16 is written out, so it has to change together with
// kBlendModeCount.
constexpr int kWidth = 16 * 20;
constexpr int kHeight = 40;

// PDF colour operands run from 0 to 1 and carry no alpha, so the top byte is dropped: 0xFFCC6633
// becomes "0.8 0.4 0.2".
std::string Rgb(uint32_t color)
{
    std::ostringstream out;
    out << ((color >> 16) & 0xFF) / 255.0 << ' ' << ((color >> 8) & 0xFF) / 255.0 << ' ' << (color & 0xFF) / 255.0;
    return out.str();
}

// A one-page PDF written object by object, with its cross-reference table.
std::string BlendPage()
{
    std::ostringstream content;
    for (int row = 0; row < 2; ++row) {
        // PDF measures y upwards from the bottom edge, so row 0 starts at 40 - 20 = 20 and row 1
        // at 0.
        const int y = kHeight - 20 * (row + 1);
        content << Rgb(kRows[row].backdrop) << " rg 0 " << y << ' ' << kWidth << " 20 re f\n";
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            // q and Q confine the blend mode to this square. Without them the last mode of row 0
            // would still be in force when the backdrop of row 1 is painted.
            content << "q /G" << mode << " gs " << Rgb(kRows[row].source) << " rg " << mode * 20 + 4 << ' ' << y + 4
                    << " 12 12 re f Q\n";
        }
    }
    std::ostringstream states;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        states << "/G" << mode << " << /Type /ExtGState /BM /" << kModeNames[mode] << " >> ";
    }
    const std::string stream = content.str();
    // An object's number is its index here plus one, and the references 2 0 R, 3 0 R and 4 0 R
    // rely on that order.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight)
            + "] /Resources << /ExtGState << " + states.str() + ">> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, because the table must point at its
        // "N 0 obj" line. The first one is 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Entry 0 is the head of the free list and is no real object, so four objects make a table of
    // five entries.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // A cross-reference entry is exactly 20 bytes, so the space before the line break belongs
        // to it: 10 digits, a space, 5 digits, a space, the letter, a space and the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(BlendOracle, SixteenModesAgreeWithPdftocairo)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ZURA_TEST_BINARY_DIR) / "png";
    fs::create_directories(folder);
    const fs::path pdf = folder / "blend-modes.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // pdftocairo opens it. Binary mode keeps the byte offsets true.
    std::ofstream(pdf, std::ios::binary) << BlendPage();
    const fs::path prefix = folder / "blend-modes-pdftocairo";
    // At 72 dpi one point becomes one pixel, which gives a 320 by 40 image. With -singlefile the
    // output is the prefix plus ".png", without a page number.
    const std::string command = "pdftocairo -png -r 72 -singlefile '" + pdf.string() + "' '" + prefix.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::shared_ptr<Bitmap> bitmap;
    ASSERT_EQ(Bitmap::Create(kWidth, kHeight, kFormatPargb32, &bitmap), kOk);
    std::shared_ptr<RenderTarget> target;
    ASSERT_EQ(RenderTarget::CreateForBitmap(bitmap, &target), kOk);
    target->Clear(0xFFFFFFFF);
    for (int row = 0; row < 2; ++row) {
        std::shared_ptr<Brush> backdrop;
        std::shared_ptr<Brush> source;
        Brush::CreateSolid(kRows[row].backdrop, &backdrop);
        Brush::CreateSolid(kRows[row].source, &source);
        target->FillRectangle({0, float(20 * row), float(kWidth), float(20 * row + 20)}, *backdrop);
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            target->PushState();
            ASSERT_EQ(target->SetBlendMode(mode), kOk);
            // The layer counts y from the top, so row 0 covers 4 to 16 here, where the page has 24
            // to 36 from the bottom.
            target->FillRectangle({float(mode * 20 + 4), float(20 * row + 4), float(mode * 20 + 16),
                                      float(20 * row + 16)},
                *source);
            target->PopState();
        }
    }
    // Modes run from 0 to kBlendModeCount - 1, so the count itself is the first value refused.
    EXPECT_EQ(target->SetBlendMode(kBlendModeCount), kBadParameter);
    target->EndPaint();
    const PngProbe ours = PngProbe::Write(*bitmap, "blend-modes-layer");

    const PngProbe oracle = PngProbe::Read(prefix.string() + ".png");
    ASSERT_EQ(oracle.Width(), kWidth);
    ASSERT_EQ(oracle.Height(), kHeight);
    // The page tells the modes apart (a page the oracle drew wrongly would not).
    std::set<uint32_t> seen;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        // The centre of a 12-pixel square, well away from edges that might be smoothed.
        seen.insert(oracle.At(mode * 20 + 10, 10));
    }
    // If the oracle ignored the modes there would be a single colour; the bound leaves room for
    // two coincidences among sixteen.
    EXPECT_GE(seen.size(), 14u);
    for (int row = 0; row < 2; ++row) {
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            const int x = mode * 20 + 10;
            const int y = row * 20 + 10;
            for (const int shift : {16, 8, 0}) {
                EXPECT_NEAR(ours.Channel(x, y, shift), oracle.Channel(x, y, shift), 2)
                    << kModeNames[mode] << " row " << row << " channel " << shift;
            }
        }
    }
}

} // namespace
