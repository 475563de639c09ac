/*
 * Keeps an image's packed samples, taken from plain bytes or decoded on demand from a compressed
 * codestream, and converts single pixels to and from floats. SetCodestream only stores the data
 * and sets pending_; the first call that needs samples runs DecodePending, while GetReducedSamples
 * decodes smaller versions and caches them. Asking for the buffer to write, or replacing it, drops
 * the codestream, because the two would no longer agree. decodeLock_ guards the decoding and the
 * cache, and it is not recursive, so DropCodestream must not be called while it is held.
 */
#include "graphics/Image.h"

#include "filters/DecodeLimits.h"
#include "filters/ImageCodecs.h"
#include "graphics/ColorSpace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

namespace Core {

Image::Image(int32_t width, int32_t height, int32_t bitsPerComponent, std::shared_ptr<ColorSpace> colorSpace,
    DecodePairs decode, int32_t renderingIntent, bool imageMask, bool interpolate)
    : width_(width),
      height_(height),
      bitsPerComponent_(bitsPerComponent),
      colorSpace_(std::move(colorSpace)),
      decode_(std::move(decode)),
      renderingIntent_(renderingIntent),
      imageMask_(imageMask),
      interpolate_(interpolate),
      accessors_(SampleAccessors::For(bitsPerComponent))
{
    // Runs in the body because the component count it needs comes from colorSpace_ and imageMask_,
    // which must be set by then.
    FitDecodeArray();
}

void Image::SetBitsPerComponent(int32_t bitsPerComponent)
{
    if (bitsPerComponent == bitsPerComponent_)
        return;
    bitsPerComponent_ = bitsPerComponent;
    accessors_ = SampleAccessors::For(bitsPerComponent);
    // The codestream goes as well as the buffer, or a later read would fill the image from it
    // again.
    DropCodestream();
    samples_.reset();
}

void Image::SetColorSpace(std::shared_ptr<ColorSpace> colorSpace)
{
    colorSpace_ = std::move(colorSpace);
    FitDecodeArray();
}

// One /Decode pair per component: extra pairs are dropped, and an array too
// short to cover every component is dropped whole (the default ranges then
// apply), so that readers that size their arrays by the component count
// never see more pairs than that.
void Image::FitDecodeArray()
{
    // With three components, four pairs are cut to three and a single pair is dropped; with no
    // components the list becomes empty.
    const size_t components = static_cast<size_t>(std::max(GetComponentCount(), 0));
    if (decode_.size() < components)
        decode_.clear();
    else
        decode_.resize(components);
}

Image::~Image()
{
    if (temporaryFile_) {
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(temporaryPath_), ignored);
    }
}

void Image::SetTemporaryFile(std::u16string path)
{
    temporaryPath_ = std::move(path);
    temporaryFile_ = !temporaryPath_.empty();
}

int32_t Image::GetComponentCount() const
{
    if (imageMask_)
        return 1;
    return colorSpace_ ? colorSpace_->GetComponentCount() : 0;
}

int64_t Image::GetRowBytes() const
{
    if (width_ <= 0)
        return 0;
    // The first factor is widened so that the product is computed in 64 bits. Adding 7 rounds up
    // to whole bytes: 3 components of 4 bits at width 3 are 36 bits, which take 5 bytes.
    return (int64_t(GetComponentCount()) * bitsPerComponent_ * width_ + 7) / 8;
}

int32_t Image::GetDataSize() const
{
    if (width_ <= 0 || height_ <= 0 || !accessors_.read || GetComponentCount() <= 0)
        return 0;
    const int64_t rowBytes = GetRowBytes();
    // Dividing the limit avoids forming a product that is too large: at height 1000 a row may have
    // at most 2147483 bytes.
    if (rowBytes > std::numeric_limits<int32_t>::max() / height_)
        return 0;
    return int32_t(rowBytes * height_);
}

uint8_t* Image::GetSamples(int32_t access)
{
    access_ = access;
    // Decoding comes before dropping: the other way round, the samples still to be decoded would
    // be lost and the caller would get zeros.
    DecodePending();
    // A reader keeps the codestream, so reduced versions can still be made from it afterwards.
    if (access != kRead)
        DropCodestream();
    return AllocateSamples();
}

uint8_t* Image::GetSamples()
{
    DecodePending();
    DropCodestream();
    return AllocateSamples();
}

uint8_t* Image::GetSampleBuffer() const
{
    DecodePending();
    return samples_.get();
}

void Image::ResetSamples(std::shared_ptr<uint8_t[]> samples)
{
    // Without this a decode still pending would later overwrite the new buffer.
    DropCodestream();
    samples_ = std::move(samples);
}

void Image::SetCodestream(std::shared_ptr<const std::vector<uint8_t>> codestream)
{
    std::lock_guard<std::mutex> hold(decodeLock_);
    reduced_.clear();
    samples_.reset();
    codestream_ = std::move(codestream);
    // A null codestream leaves the image with no samples and nothing to decode.
    pending_ = codestream_ != nullptr;
}

// Leaves samples_ alone, but frees the reduced buffers, so pointers handed out by
// GetReducedSamples end here.
void Image::DropCodestream()
{
    std::lock_guard<std::mutex> hold(decodeLock_);
    pending_ = false;
    codestream_.reset();
    reduced_.clear();
}

void Image::DecodePending() const
{
    // The atomic flag lets reads after the first skip the lock. It is tested again under the lock
    // because another thread may have finished the decode in the meantime.
    if (!pending_)
        return;
    std::lock_guard<std::mutex> hold(decodeLock_);
    if (!pending_ || !codestream_)
        return;
    const int32_t size = GetDataSize();
    uint8_t* out = nullptr;
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> decoded;
    if (codestream_->size() <= size_t(INT32_MAX)
        && DecodeImageCodestream(codestream_->data(), int32_t(codestream_->size()), out, length,
            // The colour space was fitted to the JPEG 2000 components when
            // the image loaded: other components are not these samples.
            [this](int32_t components) { return components == GetComponentCount(); }))
        decoded.reset(out);
    // As a decoded stream fills the samples: a short decode leaves the rest
    // zero, a failed one leaves the image without samples.
    if (decoded && size > 0 && length >= size) {
        // A buffer that is long enough is taken over without copying. In the branch below it is
        // too short, so copying its length fits.
        samples_ = std::shared_ptr<uint8_t[]>(std::move(decoded));
    } else if (decoded && size > 0 && size <= GetDecodeOutputLimit()) {
        samples_ = std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size)]());
        if (samples_ && length > 0)
            std::memcpy(samples_.get(), decoded.get(), size_t(length));
    }
    // Cleared last, so a thread that sees false also sees the finished samples_. It is cleared
    // after a failure too, so the decode is not tried again; the codestream itself stays for
    // GetReducedSamples.
    pending_ = false;
}

bool Image::GetReducedSamples(int32_t level, const uint8_t*& samples, int32_t& width, int32_t& height) const
{
    if (level < 1 || level > kMaxJpegReduction || bitsPerComponent_ != 8 || imageMask_)
        return false;
    // Held during the decode as well, so two threads asking for the same level decode it once.
    std::lock_guard<std::mutex> hold(decodeLock_);
    if (!codestream_)
        return false;
    for (const Reduced& reduced : reduced_) {
        if (reduced.level == level) {
            samples = reduced.samples.get();
            width = reduced.width;
            height = reduced.height;
            return true;
        }
    }
    if (codestream_->size() > size_t(INT32_MAX))
        return false;
    Reduced reduced;
    reduced.level = level;
    uint8_t* out = nullptr;
    int32_t length = 0;
    int32_t components = 0;
    if (!DecodeImageCodestreamReduced(codestream_->data(), int32_t(codestream_->size()), level, out, length,
            reduced.width, reduced.height, components))
        return false;
    // Takes ownership before the checks, so a rejected result is freed on return. Failures are not
    // cached and the next call decodes again.
    reduced.samples.reset(out);
    if (components != GetComponentCount() || reduced.width <= 0 || reduced.height <= 0
        || int64_t(length) < int64_t(reduced.width) * reduced.height * components)
        return false;
    samples = reduced.samples.get();
    width = reduced.width;
    height = reduced.height;
    // The pointer handed out stays valid: moving the entry, now or when the vector grows, moves
    // only the owner and not the buffer.
    reduced_.push_back(std::move(reduced));
    return true;
}

bool Image::HasCodestream() const
{
    std::lock_guard<std::mutex> hold(decodeLock_);
    return codestream_ != nullptr;
}

uint8_t* Image::AllocateSamples()
{
    if (!samples_) {
        const int32_t size = GetDataSize();
        // Sizes come from files: beyond what a decoder may produce, nothing
        // is allocated.
        if (size > 0 && size <= GetDecodeOutputLimit())
            samples_ = std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size)]());
    }
    return samples_.get();
}

bool Image::FillSamples(const uint8_t* data, int64_t length)
{
    // Done before GetSamples, which would otherwise decode the pending codestream only for it to
    // be overwritten.
    DropCodestream();
    uint8_t* samples = GetSamples(kWrite);
    if (!samples)
        return false;
    // A negative length counts as 0 and surplus input is cut off. Null data copies nothing but
    // still succeeds when there is a buffer.
    const int64_t count = std::min<int64_t>(std::max<int64_t>(length, 0), GetDataSize());
    if (data && count > 0)
        std::memcpy(samples, data, size_t(count));
    return true;
}

bool Image::AdoptSamples(std::unique_ptr<uint8_t[]>& data, int64_t length)
{
    const int32_t size = GetDataSize();
    // Every refusal comes before the move, so the caller still owns data when false is returned.
    if (!data || size <= 0 || length < size)
        return false;
    DropCodestream();
    access_ = kWrite;
    samples_ = std::shared_ptr<uint8_t[]>(std::move(data));
    return true;
}

// A Decode pair comes first, then 0 to 1 for a mask or an image without colour space, then the
// colour space's own range.
std::pair<float, float> Image::Range(int32_t component) const
{
    if (size_t(component) < decode_.size())
        return decode_[size_t(component)];
    if (imageMask_ || !colorSpace_)
        return {0.0f, 1.0f};
    return {colorSpace_->GetRangeMin(component), colorSpace_->GetRangeMax(component)};
}

std::vector<float> Image::GetPixel(int32_t x, int32_t y) const
{
    const int32_t n = GetComponentCount();
    std::vector<float> out(size_t(n), 0.0f);
    DecodePending();
    if (!samples_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return out;
    const float maxValue = float((1u << bitsPerComponent_) - 1u);
    const uint8_t* row = samples_.get() + GetRowBytes() * y;
    for (int32_t c = 0; c < n; ++c) {
        // Components are interleaved, so component 1 of pixel 2 in a three-component row is sample
        // 7. At 8 bits, a sample of 51 gives 0.2 for the range 0 to 1 and 0.8 for the inverted
        // range 1 to 0.
        const uint32_t s = accessors_.read(row, int64_t(x) * n + c);
        const auto [lo, hi] = Range(c);
        out[size_t(c)] = lo + float(s) / maxValue * (hi - lo);
    }
    return out;
}

void Image::SetPixel(int32_t x, int32_t y, const std::vector<float>& components)
{
    // Tested before GetSamples, so an ignored call neither allocates a buffer nor drops the
    // codestream.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    uint8_t* samples = GetSamples(kWrite);
    if (!samples)
        return;
    const int32_t n = GetComponentCount();
    const uint32_t maxValue = (1u << bitsPerComponent_) - 1u;
    uint8_t* row = samples + GetRowBytes() * y;
    // Components missing from a short vector keep their stored samples.
    for (int32_t c = 0; c < n && size_t(c) < components.size(); ++c) {
        const auto [lo, hi] = Range(c);
        // An empty range would divide by zero, so it stores 0.
        const float scaled = hi != lo ? (components[size_t(c)] - lo) / (hi - lo) * float(maxValue) : 0.0f;
        // Integer part, kept within the sample's bits.
        const double t = std::trunc(double(scaled));
        // Limited as a double before the cast, since a value outside the integer's range cannot be
        // converted. At 8 bits over 0 to 1, 0.5 scales to 127.5 and stores 127, 1.2 stores 255 and
        // -0.1 stores 0.
        const uint32_t s = t <= 0 ? 0u : t >= double(maxValue) ? maxValue : uint32_t(t);
        accessors_.write(row, int64_t(x) * n + c, s);
    }
}

} // namespace Core
