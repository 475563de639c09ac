// Image decoding: attributes, pixel format by colour-space family and depth,
// sample unpacking and decoding, colour conversion, palettes and colour keys.
#include "ImageDecoding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace paintkit {

namespace {

// The deepest reduction the document model decodes at (1/8).
constexpr int32_t kMaxDecodeLevel = 3;

enum BitmapFormat : int32_t {
    kBitmapBgr24 = 1,
    // 32-bit 0xAARRGGBB, premultiplied: the drawing library draws such a
    // bitmap from its own memory, where any other format is first converted
    // into a copy as large. Colour-keyed pixels, clear or opaque, are
    // premultiplied as written.
    kBitmapPargb32 = 2,
    kBitmapIndexed8 = 6,
    kBitmapGray8 = 7,
    kBitmapMask1 = 8,
    kBitmapIndexed1 = 9,
    kBitmapGray1 = 10,
};
constexpr int32_t kLockForWrite = 2;
// More components than any colour space of PDF has (DeviceN allows 32).
constexpr int32_t kMaxComponents = 32;

// Ends the lock of a bitmap on every path.
class BitmapLockScope {
public:
    BitmapLockScope(ServiceObject* bitmap, int32_t width, int32_t height) : bitmap_(bitmap)
    {
        const gfx::GRectI whole{0, 0, width, height};
        locked_ = gfx::bitmap::Lock(bitmap_, &whole, int32_t(kLockForWrite), &lock_) == 0;
    }
    ~BitmapLockScope()
    {
        if (locked_) {
            try {
                gfx::bitmap::Unlock(bitmap_);
            } catch (...) {
            }
        }
    }
    BitmapLockScope(const BitmapLockScope&) = delete;
    BitmapLockScope& operator=(const BitmapLockScope&) = delete;

    // Row `y` of the bitmap; null when the lock was not had.
    uint8_t* Row(int32_t y) const
    {
        return locked_ && lock_.data != nullptr ? lock_.data + int64_t(y) * lock_.stride : nullptr;
    }
    int32_t Stride() const { return lock_.stride; }

private:
    ServiceObject* bitmap_;
    graphics::BitmapLock lock_{};
    bool locked_ = false;
};

// A sample decoded into the pair's range (32-bit floats, as drawn).
struct SampleDecoder {
    float scale;
    float lo;
    SampleDecoder(int32_t bits, const std::pair<float, float>& pair)
        : scale((pair.second - pair.first) / float((uint32_t(1) << bits) - 1u)), lo(pair.first)
    {
    }
    float operator()(uint32_t sample) const { return float(sample) * scale + lo; }
};

// trunc(v x 255), held within a byte.
uint8_t ToByte(float v)
{
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? uint8_t(255) : uint8_t(scaled);
}

bool IsExactly(const std::shared_ptr<DecodePairs>& decode, float lo, float hi)
{
    return decode && decode->size() == 1 && (*decode)[0].first == lo && (*decode)[0].second == hi;
}

// Calls `fill(out, in)` with each row of the locked bitmap and the image's
// row of samples; stops at a row the lock does not give.
template <class Fill>
void ForEachRow(const ImageDesc& desc, const BitmapLockScope& lock, Fill fill)
{
    const int64_t rowBytes = desc.RowBytes();
    for (int32_t y = 0; y < desc.height; ++y) {
        uint8_t* out = lock.Row(y);
        if (out == nullptr) {
            return;
        }
        fill(out, desc.samples + int64_t(y) * rowBytes);
    }
}

void CopyRows(const ImageDesc& desc, const BitmapLockScope& lock, bool invert)
{
    const size_t count = size_t(std::min<int64_t>(lock.Stride(), desc.RowBytes()));
    ForEachRow(desc, lock, [&](uint8_t* out, const uint8_t* in) {
        if (invert) {
            std::transform(in, in + count, out, [](uint8_t b) { return uint8_t(~b); });
        } else {
            std::memcpy(out, in, count);
        }
    });
}

// One decoder for each of the first `n` components; empty when the pairs
// in use do not cover them.
std::vector<SampleDecoder> Decoders(const ImageDesc& desc, int32_t n)
{
    const DecodePairs pairs = GetDecodePairs(desc);
    std::vector<SampleDecoder> decoders;
    for (int32_t c = 0; c < n && pairs.size() >= size_t(n); ++c) {
        decoders.emplace_back(desc.bits, pairs[size_t(c)]);
    }
    return decoders;
}

// Calls `put(out, x, c, v)` with every sample of a row decoded: pixel x,
// component c of n, value v; nothing when the pairs in use do not cover the
// n components.
template <class Put>
void ForEachDecodedSample(const ImageDesc& desc, const BitmapLockScope& lock, int32_t n, Put put)
{
    const std::vector<SampleDecoder> decode = Decoders(desc, n);
    if (decode.empty()) {
        return;
    }
    const SampleAccessors sample = SampleAccessors::For(desc.bits);
    ForEachRow(desc, lock, [&](uint8_t* out, const uint8_t* in) {
        for (int64_t x = 0; x < desc.width; ++x) {
            for (int32_t c = 0; c < n; ++c) {
                put(out, x, c, decode[size_t(c)](sample.read(in, x * n + c)));
            }
        }
    });
}

float ComponentMax(PDEColorSpace space, int32_t component)
{
    float range[2] = {0, 1};
    PK_READ(PDEColorSpaceGetComponentRange)(space, component, range);
    return range[1];
}

void SetPalette(ServiceObject* graphics, ServiceObject* bitmap, const ImageDesc& desc, int32_t hival)
{
    std::vector<uint32_t> colors(size_t(hival) + 1);
    for (int32_t i = 0; i <= hival; ++i) {
        const float index = float(i);
        uint32_t rgb = 0;
        PK_READ(PDEColorSpaceColorToPackedRGB)(desc.colorSpace.get(), &index, desc.intent, &rgb);
        colors[size_t(i)] = rgb | 0xFF000000u;
    }
    ServiceObject* palette = nullptr;
    gfx::service::CreatePalette(graphics, static_cast<const uint32_t*>(colors.data()), uint32_t(colors.size()),
        &palette);
    const gfx::ObjectPtr held(palette);
    if (held) {
        gfx::bitmap::SetPalette(bitmap, held.get());
    }
}

// The highest palette index of an Indexed space, within a byte.
int32_t HighIndex(const ImageDesc& desc)
{
    const float top = ComponentMax(desc.colorSpace.get(), 0);
    return top >= 255.0f ? 255 : top > 0.0f ? int32_t(top) : 0;
}

// A bitmap of `format` filled by `fill(lock)`; empty when none is made.
template <class Fill>
gfx::ObjectPtr MakeBitmap(ServiceObject* graphics, const ImageDesc& desc, int32_t format, Fill fill)
{
    gfx::ObjectPtr bitmap = gfx::CreateBitmap(graphics, desc.width, desc.height, format);
    if (bitmap) {
        const BitmapLockScope lock(bitmap.get(), desc.width, desc.height);
        fill(lock);
    }
    return bitmap;
}

gfx::ObjectPtr DecodeImageMask(ServiceObject* graphics, const ImageDesc& desc)
{
    return MakeBitmap(graphics, desc, kBitmapMask1,
        [&](const BitmapLockScope& lock) { CopyRows(desc, lock, IsExactly(desc.decode, 1.0f, 0.0f)); });
}

gfx::ObjectPtr DecodeGray1(ServiceObject* graphics, const ImageDesc& desc)
{
    return MakeBitmap(graphics, desc, kBitmapGray1, [&](const BitmapLockScope& lock) {
        const bool inverted = IsExactly(desc.decode, 1.0f, 0.0f);
        if (!desc.decode || inverted || IsExactly(desc.decode, 0.0f, 1.0f)) {
            CopyRows(desc, lock, inverted);
            return;
        }
        const std::vector<SampleDecoder> decode = Decoders(desc, 1);
        if (decode.empty()) {
            return;
        }
        float range[2] = {0, 1};
        PK_READ(PDEColorSpaceGetComponentRange)(desc.colorSpace.get(), 0, range);
        const float span = range[1] - range[0];
        const SampleAccessors bit = SampleAccessors::For(1);
        ForEachRow(desc, lock, [&](uint8_t* out, const uint8_t* in) {
            for (int32_t x = 0; x < desc.width; ++x) {
                // The low bit of trunc((v - min) / (max - min)).
                const float level = span != 0.0f ? (decode[0](bit.read(in, x)) - range[0]) / span : 0.0f;
                const bool set = std::isfinite(level) && std::fabs(level) < 2147483648.0f && (int64_t(level) & 1) != 0;
                bit.write(out, x, set ? 1u : 0u);
            }
        });
    });
}

// An opaque premultiplied pixel, as drawing reads it (blue, green, red,
// alpha in memory).
void PutOpaque(uint8_t* out, int64_t x, uint8_t r, uint8_t g, uint8_t b)
{
    const uint32_t pixel = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    std::memcpy(out + 4 * x, &pixel, sizeof pixel);
}

gfx::ObjectPtr DecodeGray(ServiceObject* graphics, const ImageDesc& desc, bool premultiplied)
{
    return MakeBitmap(graphics, desc, premultiplied ? kBitmapPargb32 : kBitmapGray8, [&](const BitmapLockScope& lock) {
        if (premultiplied && !desc.decode && desc.bits == 8) {
            ForEachRow(desc, lock, [&](uint8_t* out, const uint8_t* in) {
                for (int32_t x = 0; x < desc.width; ++x) {
                    PutOpaque(out, x, in[x], in[x], in[x]);
                }
            });
            return;
        }
        if (premultiplied) {
            ForEachDecodedSample(desc, lock, 1, [](uint8_t* out, int64_t x, int32_t, float v) {
                const uint8_t g = ToByte(v);
                PutOpaque(out, x, g, g, g);
            });
            return;
        }
        if (!desc.decode && desc.bits == 8) {
            CopyRows(desc, lock, false);
            return;
        }
        ForEachDecodedSample(desc, lock, 1, [](uint8_t* out, int64_t x, int32_t, float v) { out[x] = ToByte(v); });
    });
}

gfx::ObjectPtr DecodeRgb(ServiceObject* graphics, const ImageDesc& desc, bool premultiplied)
{
    // Blue, green, red (and opaque alpha when premultiplied) per pixel.
    const int64_t width = premultiplied ? 4 : 3;
    return MakeBitmap(graphics, desc, premultiplied ? kBitmapPargb32 : kBitmapBgr24, [&](const BitmapLockScope& lock) {
        if (!desc.decode && desc.bits == 8) {
            ForEachRow(desc, lock, [&](uint8_t* out, const uint8_t* in) {
                for (int32_t x = 0; x < desc.width; ++x, in += 3, out += width) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    if (premultiplied) {
                        out[3] = 255;
                    }
                }
            });
            return;
        }
        ForEachDecodedSample(desc, lock, 3, [&](uint8_t* out, int64_t x, int32_t c, float v) {
            out[width * x + 2 - c] = ToByte(v);
            if (premultiplied) {
                out[width * x + 3] = 255;
            }
        });
    });
}

gfx::ObjectPtr DecodeIndexed(ServiceObject* graphics, const ImageDesc& desc)
{
    const int32_t hival = HighIndex(desc);
    gfx::ObjectPtr bitmap = MakeBitmap(graphics, desc, desc.bits == 1 ? kBitmapIndexed1 : kBitmapIndexed8,
        [&](const BitmapLockScope& lock) {
            if (desc.bits == 1 || (!desc.decode && desc.bits == 8)) {
                CopyRows(desc, lock, desc.bits == 1 && IsExactly(desc.decode, 1.0f, 0.0f));
                return;
            }
            ForEachDecodedSample(desc, lock, 1, [hival](uint8_t* out, int64_t x, int32_t, float v) {
                out[x] = uint8_t(v >= float(hival) ? hival : v > 0.0f ? int32_t(v) : 0);
            });
        });
    if (bitmap) {
        SetPalette(graphics, bitmap.get(), desc, hival);
    }
    return bitmap;
}

// Every other family: n bytes per pixel converted a row at a time by the
// document model.
gfx::ObjectPtr DecodeThroughColorSpace(ServiceObject* graphics, const ImageDesc& desc, bool premultiplied)
{
    const int32_t n = desc.Components();
    const bool direct = !desc.decode && desc.bits == 8;
    const std::vector<SampleDecoder> decode = direct ? std::vector<SampleDecoder>() : Decoders(desc, n);
    if (!direct && decode.empty()) {
        return {};
    }
    return MakeBitmap(graphics, desc, premultiplied ? kBitmapPargb32 : kBitmapBgr24, [&](const BitmapLockScope& lock) {
        const SampleAccessors sample = SampleAccessors::For(desc.bits);
        std::vector<uint8_t> bytes(direct ? 0 : size_t(desc.width) * size_t(n));
        std::vector<float> components(static_cast<size_t>(n));
        std::vector<uint8_t> rgb(size_t(desc.width) * 3);
        ForEachRow(desc, lock, [&](uint8_t* out, const uint8_t* in) {
            for (int64_t x = 0; !direct && x < desc.width; ++x) {
                for (int32_t c = 0; c < n; ++c) {
                    components[size_t(c)] = decode[size_t(c)](sample.read(in, x * n + c));
                }
                PK_READ(PDEColorSpaceComponentsToBytes)(desc.colorSpace.get(), components.data(), bytes.data() + x * n);
            }
            PK_READ(PDEColorSpaceSamplesToRGB)
            (desc.colorSpace.get(), direct ? in : bytes.data(), desc.width, desc.intent, rgb.data());
            for (int32_t x = 0; premultiplied && x < desc.width; ++x) {
                PutOpaque(out, x, rgb[3 * size_t(x)], rgb[3 * size_t(x) + 1], rgb[3 * size_t(x) + 2]);
            }
            for (int32_t x = 0; !premultiplied && x < desc.width; ++x) {
                out[3 * x] = rgb[3 * size_t(x) + 2];
                out[3 * x + 1] = rgb[3 * size_t(x) + 1];
                out[3 * x + 2] = rgb[3 * size_t(x)];
            }
        });
    });
}

// A colour-key masked image: 32-bit pixels, transparent where every raw
// sample lies within its key pair.
gfx::ObjectPtr DecodeColorKeyed(ServiceObject* graphics, const ImageDesc& desc, const std::vector<int32_t>& key)
{
    const int32_t n = desc.Components();
    const std::vector<SampleDecoder> decode = Decoders(desc, n);
    if (decode.empty()) {
        return {};
    }
    return MakeBitmap(graphics, desc, kBitmapPargb32, [&](const BitmapLockScope& lock) {
        const SampleAccessors sample = SampleAccessors::For(desc.bits);
        std::vector<uint32_t> raw(static_cast<size_t>(n));
        std::vector<float> components(static_cast<size_t>(n));
        ForEachRow(desc, lock, [&](uint8_t* out, const uint8_t* in) {
            for (int64_t x = 0; x < desc.width; ++x) {
                bool keyed = true;
                for (int32_t c = 0; c < n; ++c) {
                    raw[size_t(c)] = sample.read(in, x * n + c);
                    const int64_t s = raw[size_t(c)];
                    keyed = keyed && key[2 * size_t(c)] <= s && s <= key[2 * size_t(c) + 1];
                }
                uint32_t pixel = 0;
                if (!keyed) {
                    for (int32_t c = 0; c < n; ++c) {
                        components[size_t(c)] = decode[size_t(c)](raw[size_t(c)]);
                    }
                    PK_READ(PDEColorSpaceColorToPackedRGB)
                    (desc.colorSpace.get(), components.data(), desc.intent, &pixel);
                    pixel |= 0xFF000000u;
                }
                std::memcpy(out + 4 * x, &pixel, sizeof pixel);
            }
        });
    });
}

template <class Handle, class Attrs, class Space, class Intent, class Decode, class Samples>
ImageDesc Describe(Handle handle, Attrs attrs, Space space, Intent intent, Decode decode, Samples samples,
    bool withSamples = true)
{
    ImageDesc desc;
    PDEImageAttrs record{};
    record.size = int32_t(sizeof(PDEImageAttrs));
    attrs(handle, &record);
    desc.width = record.width;
    desc.height = record.height;
    desc.bits = record.bitsPerComponent;
    desc.imageMask = record.imageMask != 0;
    space(handle, desc.colorSpace.Out());
    intent(handle, &desc.intent);
    int32_t n = 1;
    if (desc.colorSpace) {
        PK_READ(PDEColorSpaceGetNumComponents)(desc.colorSpace.get(), &n);
    }
    if (n >= 1 && n <= kMaxComponents) {
        std::vector<float> values(2 * size_t(n));
        if (decode(handle, values.data()) == PD_OK) {
            auto pairs = std::make_shared<DecodePairs>();
            for (int32_t c = 0; c < n; ++c) {
                pairs->emplace_back(values[2 * size_t(c)], values[2 * size_t(c) + 1]);
            }
            desc.decode = std::move(pairs);
        }
    }
    if (withSamples) {
        uint8_t* buffer = nullptr;
        samples(handle, &buffer);
        desc.samples = buffer;
    }
    return desc;
}

bool Decodable(const ImageDesc& desc)
{
    return desc.samples != nullptr && desc.RowBytes() > 0 && (desc.imageMask || desc.colorSpace);
}

} // namespace

int32_t ImageDesc::Components() const
{
    if (imageMask) {
        return 1;
    }
    int32_t n = 0;
    if (colorSpace) {
        PK_READ(PDEColorSpaceGetNumComponents)(colorSpace.get(), &n);
    }
    return n;
}

int64_t ImageDesc::RowBytes() const
{
    const int32_t n = Components();
    if (width <= 0 || height <= 0 || n <= 0 || n > kMaxComponents || SampleAccessors::For(bits).read == nullptr) {
        return 0;
    }
    const int64_t row = (int64_t(n) * bits * width + 7) / 8;
    return row * height <= std::numeric_limits<int32_t>::max() ? row : 0;
}

ImageDesc DescribeInlineImage(PDEElement element)
{
    return Describe(element, PK_READ(PDEInlineImageGetAttrs), PK_READ(PDEInlineImageGetColorSpace),
        PK_READ(PDEInlineImageGetIntent), PK_READ(PDEInlineImageGetDecode), PK_READ(PDEInlineImageGetSampleBuffer));
}

ImageDesc DescribeImageXObject(PDEXObject xobject, bool withSamples)
{
    return Describe(xobject, PK_READ(PDEImageGetAttrs), PK_READ(PDEImageGetColorSpace), PK_READ(PDEImageGetIntent),
        PK_READ(PDEImageGetDecode), PK_READ(PDEImageGetSampleBuffer), withSamples);
}

DecodePairs GetDecodePairs(const ImageDesc& desc)
{
    if (desc.decode) {
        return *desc.decode;
    }
    DecodePairs pairs;
    if (!desc.colorSpace) {
        pairs.emplace_back(0.0f, 1.0f);
        return pairs;
    }
    int32_t family = -1;
    PK_READ(PDEColorSpaceGetFamily)(desc.colorSpace.get(), &family);
    if (family == kFamilyIndexed) {
        pairs.emplace_back(0.0f, float((uint32_t(1) << std::clamp(desc.bits, 1, 16)) - 1u));
        return pairs;
    }
    const int32_t n = desc.Components();
    for (int32_t c = 0; c < n; ++c) {
        float range[2] = {0, 1};
        PK_READ(PDEColorSpaceGetComponentRange)(desc.colorSpace.get(), c, range);
        pairs.emplace_back(range[0], range[1]);
    }
    return pairs;
}

namespace {

// The bitmap of an image that fits one at its size; `premultiplied` asks
// for 32-bit premultiplied pixels where the format would be 8-bit grey or
// 24-bit colour.
gfx::ObjectPtr DecodeFitting(ServiceObject* graphics, const ImageDesc& desc, bool premultiplied)
{
    if (desc.imageMask) {
        return DecodeImageMask(graphics, desc);
    }
    int32_t family = -1;
    PK_READ(PDEColorSpaceGetFamily)(desc.colorSpace.get(), &family);
    switch (family) {
    case kFamilyDeviceGray:
        return desc.bits == 1 ? DecodeGray1(graphics, desc) : DecodeGray(graphics, desc, premultiplied);
    case kFamilyDeviceRGB: return desc.Components() == 3 ? DecodeRgb(graphics, desc, premultiplied) : gfx::ObjectPtr();
    case kFamilyIndexed: return desc.Components() == 1 ? DecodeIndexed(graphics, desc) : gfx::ObjectPtr();
    default: return DecodeThroughColorSpace(graphics, desc, premultiplied);
    }
}

// Every `step`-th sample of every `step`-th row of the image: the samples of
// the image at 1/step of its size, in a buffer of the same layout.
std::vector<uint8_t> EveryStepSample(const ImageDesc& desc, int32_t step, int32_t width, int32_t height)
{
    const int32_t n = desc.Components();
    const SampleAccessors sample = SampleAccessors::For(desc.bits);
    const int64_t inRow = desc.RowBytes();
    const int64_t outRow = (int64_t(n) * desc.bits * width + 7) / 8;
    std::vector<uint8_t> out(size_t(outRow * height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = desc.samples + int64_t(y) * step * inRow;
        uint8_t* row = out.data() + int64_t(y) * outRow;
        for (int64_t x = 0; x < width; ++x) {
            for (int32_t c = 0; c < n; ++c) {
                sample.write(row, x * n + c, sample.read(in, x * step * n + c));
            }
        }
    }
    return out;
}

// Whether averaging blocks of samples keeps the image's meaning: 8-bit
// samples of a colour space (not palette indexes, not a stencil); a soft
// mask's of any depth.
bool Averageable(const ImageDesc& desc, bool softMask)
{
    if (desc.imageMask || (desc.bits != 8 && !softMask) || !desc.colorSpace) {
        return false;
    }
    int32_t family = -1;
    PK_READ(PDEColorSpaceGetFamily)(desc.colorSpace.get(), &family);
    return family != kFamilyIndexed;
}

// The bits set among `count` bits of `row` from bit `first` on (most
// significant first): a 1-bit mask's samples, read a byte at a time.
int64_t CountSetBits(const uint8_t* row, int64_t first, int64_t count)
{
    int64_t at = first;
    const int64_t end = first + count;
    int64_t set = 0;
    for (; at < end && at % 8 != 0; ++at) {
        set += (row[at / 8] >> (7 - at % 8)) & 1;
    }
    for (; end - at >= 8; at += 8) {
        set += std::popcount(row[at / 8]);
    }
    for (; at < end; ++at) {
        set += (row[at / 8] >> (7 - at % 8)) & 1;
    }
    return set;
}

// The 8-bit samples of the image at 1/step of its size: each the rounded
// mean of a step x step block (the blocks of the last row and column hold
// what is left of the image). Samples of another depth are scaled to 8 bits
// first.
std::vector<uint8_t> BlockMeans(const ImageDesc& desc, int32_t step, int32_t width, int32_t height)
{
    const int32_t n = desc.Components();
    const int64_t inRow = desc.RowBytes();
    const size_t outRow = size_t(width) * size_t(n);
    const SampleAccessors sample = SampleAccessors::For(desc.bits);
    const uint32_t maxSample = desc.bits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << desc.bits) - 1u;
    std::vector<uint8_t> out(outRow * size_t(height));
    std::vector<uint64_t> sums(outRow);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int32_t top = y * step;
        const int32_t rows = std::min(step, desc.height - top);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* in = desc.samples + int64_t(top + r) * inRow;
            for (int32_t x = 0; x < width; ++x) {
                uint64_t* sum = sums.data() + size_t(x) * size_t(n);
                const int32_t columns = std::min(step, desc.width - x * step);
                if (desc.bits == 8) {
                    const uint8_t* block = in + int64_t(x) * step * n;
                    for (int32_t i = 0; i < columns; ++i, block += n) {
                        for (int32_t c = 0; c < n; ++c) {
                            sum[c] += block[c];
                        }
                    }
                    continue;
                }
                const int64_t first = int64_t(x) * step * n;
                if (desc.bits == 1 && n == 1) {
                    sum[0] += uint64_t(CountSetBits(in, first, columns)) * 255u;
                    continue;
                }
                for (int32_t i = 0; i < columns; ++i) {
                    for (int32_t c = 0; c < n; ++c) {
                        sum[c] +=
                            (uint64_t(sample.read(in, first + int64_t(i) * n + c)) * 255u + maxSample / 2) / maxSample;
                    }
                }
            }
        }
        uint8_t* row = out.data() + size_t(y) * outRow;
        for (int32_t x = 0; x < width; ++x) {
            const uint64_t count = uint64_t(rows) * uint64_t(std::min(step, desc.width - x * step));
            for (int32_t c = 0; c < n; ++c) {
                const size_t at = size_t(x) * size_t(n) + size_t(c);
                row[at] = uint8_t((sums[at] + count / 2) / count);
            }
        }
    }
    return out;
}

// Decodes an image no bitmap can hold at its size (a side past the
// largest bitmap, or more bytes than a bitmap may have) at 1/step of it:
// no page shows such an image at full size.
template <class Decode>
gfx::ObjectPtr DecodeReduced(const ImageDesc& desc, Decode decode)
{
    constexpr int64_t kBytesPerPixel = 4; // the widest bitmap format drawn
    const auto fits = [](int64_t w, int64_t h) {
        return w <= graphics::kMaxBitmapSide && h <= graphics::kMaxBitmapSide
            && w * h * kBytesPerPixel <= int64_t(graphics::kMaxBitmapBytes);
    };
    if (fits(desc.width, desc.height)) {
        return decode(desc);
    }
    int32_t step = 2;
    while (!fits((desc.width + step - 1) / step, (desc.height + step - 1) / step)) {
        ++step;
    }
    ImageDesc reduced;
    reduced.width = (desc.width + step - 1) / step;
    reduced.height = (desc.height + step - 1) / step;
    reduced.bits = desc.bits;
    reduced.imageMask = desc.imageMask;
    reduced.colorSpace = desc.colorSpace;
    reduced.intent = desc.intent;
    reduced.decode = desc.decode;
    const std::vector<uint8_t> samples = EveryStepSample(desc, step, reduced.width, reduced.height);
    reduced.samples = samples.data();
    return decode(reduced);
}

} // namespace

gfx::ObjectPtr CreateImageBitmap(ServiceObject* graphics, const ImageDesc& desc, DrawnDecode drawn)
{
    if (!Decodable(desc)) {
        return {};
    }
    const auto decode = [graphics, drawn](const ImageDesc& fitting) {
        return DecodeFitting(graphics, fitting, drawn.premultiplied);
    };
    const int32_t step = std::clamp(drawn.step, 1, std::max(desc.width, desc.height));
    if (step < 2 || !Averageable(desc, drawn.softMask)) {
        return DecodeReduced(desc, decode);
    }
    ImageDesc reduced = desc;
    reduced.width = (desc.width + step - 1) / step;
    reduced.height = (desc.height + step - 1) / step;
    reduced.bits = 8;
    const std::vector<uint8_t> samples = BlockMeans(desc, step, reduced.width, reduced.height);
    reduced.samples = samples.data();
    return DecodeReduced(reduced, decode);
}

gfx::ObjectPtr DecodeInlineImageBitmap(gfx::ObjectPtr graphics, PDEElement element, DrawnDecode drawn)
{
    if (element == nullptr) {
        return {};
    }
    const ImageDesc desc = DescribeInlineImage(element);
    return CreateImageBitmap(graphics.get(), desc, drawn);
}

gfx::ObjectPtr DecodeImageXObjectBitmap(gfx::ObjectPtr graphics, PDEXObject xobject, DrawnDecode drawn)
{
    if (xobject == nullptr) {
        return {};
    }
    ImageDesc desc = DescribeImageXObject(xobject, false);
    const int32_t n = desc.Components();
    std::vector<int32_t> key(2 * size_t(n));
    const bool keyed = !desc.imageMask && n > 0 && PK_READ(PDEImageGetColorKeyMask)(xobject, key.data()) == PD_OK;
    // A JPEG or JPEG 2000 image drawn at half its size or less decodes at
    // the largest power of two below (libjpeg's 1/2, 1/4, 1/8, or a lower
    // resolution level: the deepest the data has), the rest of the step by
    // block means; its whole samples are then never decoded.
    int32_t deepest = 0;
    while (deepest < kMaxDecodeLevel && (drawn.step >> (deepest + 1)) >= 1) {
        ++deepest;
    }
    for (int32_t level = deepest; !keyed && !desc.imageMask && level > 0; --level) {
        uint8_t* reducedSamples = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        const int32_t status = PK_READ(PDEImageGetReduced)(xobject, level, &reducedSamples, &width, &height);
        if (status != PD_OK && status != PD_FAILED) {
            break; // not a codestream the document model decodes reduced
        }
        if (status == PD_OK && reducedSamples != nullptr && width > 0 && height > 0) {
            ImageDesc reduced = desc;
            reduced.width = width;
            reduced.height = height;
            reduced.bits = 8;
            reduced.samples = reducedSamples;
            return CreateImageBitmap(graphics.get(), reduced, DrawnDecode{drawn.step >> level, drawn.premultiplied});
        }
    }
    uint8_t* buffer = nullptr;
    PK_READ(PDEImageGetSampleBuffer)(xobject, &buffer);
    desc.samples = buffer;
    if (!Decodable(desc)) {
        return {};
    }
    if (!keyed) {
        return CreateImageBitmap(graphics.get(), desc, drawn);
    }
    return DecodeReduced(desc,
        [&](const ImageDesc& fitting) { return DecodeColorKeyed(graphics.get(), fitting, key); });
}

gfx::ObjectPtr DecodeSoftMaskBitmap(gfx::ObjectPtr graphics, PDEXObject xobject, DrawnDecode drawn)
{
    drawn.softMask = true;
    return DecodeImageXObjectBitmap(std::move(graphics), xobject, drawn);
}

int32_t ChooseDrawnStep(int32_t width, int32_t height, const gfx::GMatrix& m)
{
    // The lengths, in device pixels, of the unit square's sides.
    const double across = std::hypot(double(m.a), double(m.b));
    const double down = std::hypot(double(m.c), double(m.d));
    if (!(across >= 1.0) || !(down >= 1.0) || !std::isfinite(across) || !std::isfinite(down)) {
        return 1;
    }
    const double step = std::min(std::floor(double(width) / across), std::floor(double(height) / down));
    return step >= 2.0 ? int32_t(std::min(step, 65536.0)) : 1;
}

int32_t ChooseInterpolationMode(int32_t width, int32_t height, const gfx::GMatrix& m)
{
    const gfx::GPoint corners[4] = {gfx::Map(m, 0, 0), gfx::Map(m, 1, 0), gfx::Map(m, 0, 1), gfx::Map(m, 1, 1)};
    float x0 = corners[0].x;
    float x1 = x0;
    float y0 = corners[0].y;
    float y1 = y0;
    for (const gfx::GPoint& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return float(width) * 1.5f > x1 - x0 || float(height) * 1.5f > y1 - y0 ? 2 : 0;
}

} // namespace paintkit
