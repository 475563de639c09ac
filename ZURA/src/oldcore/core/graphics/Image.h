#pragma once
// A decoded raster: size, bit depth, colour space, /Decode pairs, flags and
// a buffer of packed samples (rows padded to whole bytes, most significant
// bit first) with per-pixel float access in the colour space's units.
//
// 16-bit samples are kept as PDF stores them, most significant byte first,
// so decoded stream data is copied in without reordering.
#include "platform/PackedSamples.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Core {

class ColorSpace;

class Image {
public:
    using DecodePairs = std::vector<std::pair<float, float>>;
    enum SampleAccess : int32_t { kRead = 1, kWrite = 2 };

    // Reading and writing sample `index` of a row, chosen once by depth.
    using SampleAccessors = platform::SampleAccessors;

    // An image without samples.
    Image(int32_t width, int32_t height, int32_t bitsPerComponent, std::shared_ptr<ColorSpace> colorSpace,
        DecodePairs decode, int32_t renderingIntent, bool imageMask, bool interpolate);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetBitsPerComponent() const { return bitsPerComponent_; }
    // A new depth drops the samples held (their layout no longer fits).
    void SetBitsPerComponent(int32_t bitsPerComponent);
    std::shared_ptr<ColorSpace> GetColorSpace() const { return colorSpace_; }
    // A new colour space refits the /Decode pairs to its component count.
    void SetColorSpace(std::shared_ptr<ColorSpace> colorSpace);
    // At most one pair per component (`GetComponentCount`), whatever the
    // file said.
    DecodePairs GetDecodeArray() const { return decode_; }
    void ClearDecodeArray() { decode_.clear(); }
    // Replaces the /Decode pairs, fitted to the component count as when read.
    void SetDecodeArray(DecodePairs decode)
    {
        decode_ = std::move(decode);
        FitDecodeArray();
    }
    int32_t GetRenderingIntent() const { return renderingIntent_; }
    void SetRenderingIntent(int32_t intent) { renderingIntent_ = intent; }
    bool IsImageMask() const { return imageMask_; }
    bool IsInterpolated() const { return interpolate_; }
    void SetInterpolate(bool interpolate) { interpolate_ = interpolate; }
    // Components per pixel: 1 for an image mask, 0 without colour space.
    int32_t GetComponentCount() const;
    const SampleAccessors& GetAccessors() const { return accessors_; }
    int32_t GetAccessMode() const { return access_; }

    // Pixels per inch as drawn (96 until the drawing sets them).
    float GetResolutionX() const { return resolutionX_; }
    float GetResolutionY() const { return resolutionY_; }
    void SetResolution(float x, float y)
    {
        resolutionX_ = x;
        resolutionY_ = y;
    }

    // (components x bits x width + 7) / 8.
    int64_t GetRowBytes() const;
    // height x row bytes; 0 when that does not fit in 32 bits, the sizes are
    // not positive, the depth has no accessors or there are no components.
    int32_t GetDataSize() const;
    // The sample buffer, allocated zero-filled on first use (null when the
    // size is 0 or the memory cannot be had); records the access mode.
    // Access other than kRead (and the call without one, which hands out
    // the buffer to write) ends what SetCodestream set up.
    uint8_t* GetSamples(int32_t access);
    uint8_t* GetSamples();
    bool HasSamples() const { return samples_ != nullptr || pending_; }
    // The buffer as it stands, allocating nothing (null before first use);
    // samples still to be decoded from a codestream are decoded first.
    uint8_t* GetSampleBuffer() const;
    // Makes `samples` (GetDataSize() bytes) the image's buffer.
    void ResetSamples(std::shared_ptr<uint8_t[]> samples);

    // The samples are those of a JPEG or JPEG 2000 codestream (whose
    // components the colour space already fits), decoded when they are
    // first asked for, so an image only drawn smaller never decodes whole;
    // any samples held are dropped. Safe to read from several threads.
    void SetCodestream(std::shared_ptr<const std::vector<uint8_t>> codestream);
    // The samples at 1/2^level of the image's size (level 1 to 3), decoded
    // from that codestream while it still gives the samples, and kept with
    // the image: the buffer stays valid until the samples are replaced or
    // written. False when there is no codestream, or it decodes to other
    // components than the image has.
    bool GetReducedSamples(int32_t level, const uint8_t*& samples, int32_t& width, int32_t& height) const;
    // Whether the samples still come from such a codestream.
    bool HasCodestream() const;
    // Copies min(length, data size) bytes into the samples (the rest stays
    // zero); false when the image has no room for samples.
    bool FillSamples(const uint8_t* data, int64_t length);
    // Takes `data` (from new[], `length` bytes) as the samples in place of
    // copying it, when it holds the whole data size; false, leaving `data`
    // with the caller, when it is shorter or the image has no samples.
    bool AdoptSamples(std::unique_ptr<uint8_t[]>& data, int64_t length);

    // A file the image's samples were spilled to, deleted with the image.
    void SetTemporaryFile(std::u16string path);

    // The pixel's components: each sample s maps to min + s / (2^bits - 1) x
    // (max - min) with the /Decode pair or the colour space's range. Outside
    // the image, or without samples, every component is 0.
    std::vector<float> GetPixel(int32_t x, int32_t y) const;
    // Stores each component c as the integer part of (c - min) / (max - min)
    // x (2^bits - 1), limited to the sample's bits. Ignored outside the image.
    void SetPixel(int32_t x, int32_t y, const std::vector<float>& components);

private:
    std::pair<float, float> Range(int32_t component) const;
    void FitDecodeArray();
    // Decodes the codestream's samples when they are still to be had.
    void DecodePending() const;
    // Ends what SetCodestream set up: the samples no longer come from it.
    void DropCodestream();
    uint8_t* AllocateSamples();

    struct Reduced {
        int32_t level = 0;
        int32_t width = 0;
        int32_t height = 0;
        std::unique_ptr<uint8_t[]> samples;
    };

    int32_t width_;
    int32_t height_;
    int32_t bitsPerComponent_;
    std::shared_ptr<ColorSpace> colorSpace_;
    DecodePairs decode_;
    int32_t renderingIntent_;
    bool imageMask_;
    bool interpolate_;
    SampleAccessors accessors_;
    int32_t access_ = 0;
    // Set by the first read of samples still to be decoded (under
    // decodeLock_, with the codestream and the reduced samples).
    mutable std::shared_ptr<uint8_t[]> samples_;
    mutable std::mutex decodeLock_;
    mutable std::atomic<bool> pending_{false};
    std::shared_ptr<const std::vector<uint8_t>> codestream_;
    mutable std::vector<Reduced> reduced_;
    bool temporaryFile_ = false;
    std::u16string temporaryPath_;
    float resolutionX_ = 96.0f;
    float resolutionY_ = 96.0f;
};

} // namespace Core
