/*
 * Saves a bitmap through cairo and decodes the file again into straight-alpha pixels, kept row
 * after row with no padding. Write hands over to Read once the file is on disk, so both give the
 * same kind of probe, which At then looks into. A failure is recorded with gtest but does not stop
 * the test: the caller goes on with an empty probe, or with 0 for a pixel.
 */
#include "PngProbe.h"

#include <graphics/PixelConverter.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

PngProbe PngProbe::Write(const graphics::Bitmap& bitmap, const std::string& name)
{
    PngProbe probe;
    const std::filesystem::path folder = std::filesystem::path(ZURA_TEST_BINARY_DIR) / "png";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    cairo_surface_t* surface = bitmap.AcquireSurface();
    if (surface == nullptr || cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << "cannot write " << path;
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
        return probe;
    }
    cairo_surface_destroy(surface);
    return Read(path);
}

PngProbe PngProbe::Read(const std::string& path)
{
    PngProbe probe;
    cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
    // Cairo answers a failed read with a surface in an error state, not with null, so the status
    // decides.
    if (cairo_surface_status(read) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << "cannot read " << path;
        cairo_surface_destroy(read);
        return probe;
    }
    cairo_surface_flush(read);
    probe.width_ = cairo_image_surface_get_width(read);
    probe.height_ = cairo_image_surface_get_height(read);
    const uint8_t* data = cairo_image_surface_get_data(read);
    const int stride = cairo_image_surface_get_stride(read);
    const bool opaque = cairo_image_surface_get_format(read) == CAIRO_FORMAT_RGB24;
    for (int32_t y = 0; y < probe.height_; ++y) {
        // The stride counts bytes and may exceed four per pixel, so rows are found by it and not
        // by the width.
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < probe.width_; ++x) {
            // RGB24 leaves the top byte undefined, so alpha is forced: 0x00123456 becomes
            // 0xFF123456.
            probe.pixels_.push_back(opaque ? (row[x] | 0xFF000000u) : graphics::PixelConverter::Unpremultiply(row[x]));
        }
    }
    cairo_surface_destroy(read);
    return probe;
}

uint32_t PngProbe::At(int32_t x, int32_t y) const
{
    // An empty probe has width and height 0, so every coordinate ends here.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the PNG";
        return 0;
    }
    return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}
