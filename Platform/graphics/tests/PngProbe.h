// Writes a bitmap as a PNG file of the test's build folder and reads the
// file back, so that checks look at the pixels the file holds.
#pragma once
#include <graphics/Bitmap.h>

#include <cstdint>
#include <string>
#include <vector>

class PngProbe {
public:
    // png/<name>.png under the test's build folder; an empty probe (and a
    // test failure) when the file cannot be written or read.
    static PngProbe Write(const graphics::Bitmap& bitmap, const std::string& name);
    // A PNG file written elsewhere.
    static PngProbe Read(const std::string& path);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Straight 0xAARRGGBB.
    uint32_t At(int32_t x, int32_t y) const;
    // Channel `shift` (16 red, 8 green, 0 blue, 24 alpha) of a pixel.
    int Channel(int32_t x, int32_t y, int shift) const { return int((At(x, y) >> shift) & 0xFF); }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};
