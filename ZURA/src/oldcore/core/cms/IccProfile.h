// Core::IccProfile and Core::IccTransform: shared holders of Little CMS
// profile and transform handles, and the builders of the CalGray, CalRGB,
// Lab and sRGB profiles. Little CMS stays out of this header: the handles
// are opaque.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Core {

class IccProfile {
public:
    // Opens a profile file; a null handle when it cannot be read.
    static std::shared_ptr<IccProfile> FromFile(const std::string& path);
    // Opens a profile from its bytes; a null handle when they are no profile.
    static std::shared_ptr<IccProfile> FromMemory(const void* bytes, size_t length);
    // Takes a handle (may be null) that the profile closes.
    explicit IccProfile(void* handle) : handle_(handle) {}
    ~IccProfile();
    IccProfile(const IccProfile&) = delete;
    IccProfile& operator=(const IccProfile&) = delete;

    void* GetHandle() const { return handle_; }

private:
    void* handle_;
};

// One side of a transform: 8 bits per channel always.
struct IccFormat {
    int32_t channels = 0;
    int32_t extra = 0;
    bool swap = false;
};

// The Little CMS pixel-format word of one side: one byte per channel, the
// channel and extra counts in their fields, the colour-space field left 0.
uint32_t IccFormatWord(const IccFormat& format);

// Converts 8-bit pixels between two profiles. From a space of four or more
// channels (CMYK, n-colour ICC spaces) a single colour goes through the
// profiles' own pipeline, evaluated exactly: Little CMS's precomputed grid
// for such a space has 17^4 nodes and costs tens of milliseconds to build,
// far more than a page's fill colours cost to convert one by one. Runs of
// more than one pixel (image rows, colour tables) go through the grid,
// built on the first run. Other spaces use the grid for everything, as
// its build is cheap there.
class IccTransform {
public:
    // Creates the transform under the process-wide transform lock; a null
    // handle when Little CMS refuses (a null profile, profiles that do not
    // fit the formats). The profiles are kept when the grid for runs of
    // pixels is built later.
    IccTransform(const IccFormat& input, const IccFormat& output, int32_t intent,
        std::shared_ptr<IccProfile> inputProfile, std::shared_ptr<IccProfile> outputProfile);
    ~IccTransform();
    IccTransform(const IccTransform&) = delete;
    IccTransform& operator=(const IccTransform&) = delete;

    void* GetHandle() const { return handle_; }
    const IccFormat& GetInputFormat() const { return input_; }
    const IccFormat& GetOutputFormat() const { return output_; }
    // Converts count pixels; does nothing without a handle.
    void Apply(const uint8_t* in, uint8_t* out, size_t count) const;

private:
    // The transform runs of pixels go through: the grid, built on first use
    // when single colours have a transform of their own.
    void* RunHandle() const;

    IccFormat input_;
    IccFormat output_;
    int32_t intent_ = 0;
    void* handle_ = nullptr;
    // Kept for the grid of runs when single colours convert exactly.
    std::shared_ptr<IccProfile> inputProfile_;
    std::shared_ptr<IccProfile> outputProfile_;
    mutable std::atomic<void*> runHandle_{nullptr};
};

std::shared_ptr<IccProfile> CreateCalGrayProfile(const float whitePoint[3], float gamma);
std::shared_ptr<IccProfile> CreateCalRgbProfile(const float whitePoint[3], const float gamma[3], const float matrix[9]);
std::shared_ptr<IccProfile> CreateLabProfile(const float whitePoint[3]);
// The standard sRGB profile, built in memory.
std::shared_ptr<IccProfile> CreateSrgbProfile();

} // namespace Core
