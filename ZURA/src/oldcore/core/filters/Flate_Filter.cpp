#include "filters/Flate_Filter.h"

#include "base/Core_Exception.h"
#include "platform/IgnoreError.h"
#include "filters/ByteSink.h"
#include "filters/DecodeLimits.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace Core {
namespace {

constexpr int kAreaSize = 4096;
constexpr int kWindowBits = 15;
constexpr int kLevel = 6;
constexpr int kMemLevel = 8;
// Unused room an encoded buffer may keep before it is copied to its size.
constexpr uLong kShrinkSlack = 4096;

} // namespace

struct CFlate_Filter::Impl {
    z_stream zs{};
    bool initialised = false;
    int status = Z_OK;
    bool failed = false;        // a fatal zlib status ended the filter
    bool outputFilled = false;  // the last inflate call filled its output: more may be pending
    bool completed = false;     // zlib read the stream's end marker (not a data error)
    const uint8_t* source = nullptr;
    size_t sourceLength = 0;
    ByteSource* buffer = nullptr; // a streaming source, read in input-area chunks
    uint8_t input[kAreaSize];
    uint8_t output[kAreaSize];
    int readIndex = 0;
    int validCount = 0;

    void Init()
    {
        zs = z_stream{};
        initialised = inflateInit2(&zs, kWindowBits) == Z_OK;
        status = initialised ? Z_OK : Z_STREAM_ERROR;
        failed = !initialised;
        outputFilled = false;
        completed = false;
        readIndex = validCount = 0;
    }
    void End()
    {
        if (initialised)
            inflateEnd(&zs);
        initialised = false;
    }
    // The whole source is offered to zlib at once: it never reads past it.
    void RefillInput()
    {
        if (zs.avail_in != 0)
            return;
        if (buffer) {
            const int32_t n = buffer->ReadBytes(input, kAreaSize);
            if (n < kAreaSize)
                buffer = nullptr; // ReadBytes answers short only at the end
            zs.next_in = input;
            zs.avail_in = uInt(std::max(n, 0));
            return;
        }
        if (sourceLength == 0)
            return;
        const size_t n = std::min<size_t>(sourceLength, std::numeric_limits<uInt>::max());
        zs.next_in = const_cast<Bytef*>(source);
        zs.avail_in = uInt(n);
        source += n;
        sourceLength -= n;
    }
};

CFlate_Filter::CFlate_Filter(int32_t predictor, int32_t columns, int32_t colors, int32_t bitsPerComponent)
    : CPredictor_Filter(predictor, columns, colors, bitsPerComponent)
{
    // Each filter owns its inflate stream; zlib keeps no shared state
    // between streams, so filters on different threads decode at once.
    m = std::make_unique<Impl>();
    m->Init();
}

CFlate_Filter::~CFlate_Filter()
{
    m->End();
}

void CFlate_Filter::Reset(const uint8_t* data, size_t length, ByteSource* buffer)
{
    m->End();
    m->Init();
    m->source = data;
    m->sourceLength = data ? length : 0;
    m->buffer = buffer;
}

// Inflates into `dest` until it is full or the input is used up. A data error
// ends the stream after the bytes inflated before the damage; any other zlib
// failure ends the filter and drops what this call produced.
size_t CFlate_Filter::Inflate(uint8_t* dest, size_t capacity)
{
    Impl& s = *m;
    if (s.failed || s.status == Z_STREAM_END || capacity == 0)
        return 0;
    capacity = std::min<size_t>(capacity, std::numeric_limits<uInt>::max());
    s.zs.next_out = dest;
    s.zs.avail_out = uInt(capacity);
    while (s.status == Z_OK || s.status == Z_BUF_ERROR) {
        s.RefillInput();
        if (s.zs.avail_out == 0)
            break;
        // Without new input, zlib may still hold output of a code it has read.
        if (s.zs.avail_in == 0 && !s.outputFilled)
            break;
        const uInt before = s.zs.avail_out;
        int r = inflate(&s.zs, Z_NO_FLUSH);
        if (r == Z_STREAM_END)
            s.completed = true;
        if (r == Z_DATA_ERROR)
            r = Z_STREAM_END;
        s.status = r;
        s.outputFilled = s.zs.avail_out == 0;
        if (r == Z_BUF_ERROR || (s.zs.avail_in == 0 && s.zs.avail_out == before))
            break; // no progress possible
    }
    if (s.status != Z_OK && s.status != Z_STREAM_END && s.status != Z_BUF_ERROR) {
        s.failed = true;
        return 0;
    }
    return capacity - s.zs.avail_out;
}

bool CFlate_Filter::RefillOutput()
{
    Impl& s = *m;
    if (s.readIndex < s.validCount)
        return true;
    s.readIndex = 0;
    s.validCount = int(Inflate(s.output, kAreaSize));
    return s.validCount > 0;
}

int CFlate_Filter::GetRawByte()
{
    if (!RefillOutput())
        return -1;
    return m->output[m->readIndex++];
}

int32_t CFlate_Filter::GetRawBytes(uint8_t* dest, int32_t count)
{
    Impl& s = *m;
    int32_t done = 0;
    // First what is left in the output area, then straight into `dest`.
    if (s.readIndex < s.validCount) {
        const int n = std::min(count, s.validCount - s.readIndex);
        std::memcpy(dest, s.output + s.readIndex, size_t(n));
        s.readIndex += n;
        done = n;
    }
    while (done < count) {
        const size_t n = Inflate(dest + done, size_t(count - done));
        if (n == 0)
            break;
        done += int32_t(n);
    }
    return done;
}

bool CFlate_Filter::DecodeBytes(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    Reset(data, length > 0 ? size_t(length) : 0);
    if (length <= 0 || !data)
        return true;
    // The first guess stays modest: a first block far larger than the
    // output costs fresh memory (and its page faults) on every decode.
    detail::ByteSink sink(int64_t(length) * 2);
    DrainTo(sink, 4096);
    // Nothing decoded is a failure unless the stream ended properly: a
    // complete stream of no bytes (an empty page's content) is valid.
    const bool ok = (sink.Size() > 0 || m->completed) && !sink.Overflowed() && !RowRejected();
    sink.Release(out, outLength);
    return ok;
}

bool CFlate_Filter::DecodeTo(ByteSource* source, ByteTarget* target)
{
    if (!source || !target)
        return false;
    Reset(nullptr, 0, source);
    const int64_t limit = GetDecodeOutputLimit();
    int64_t total = 0;
    bool ok = true;
    uint8_t chunk[kAreaSize];
    try {
        for (;;) {
            const int32_t n = GetBytes(chunk, kAreaSize);
            if (n <= 0)
                break;
            if (total + n > limit) {
                target->WriteBytes(chunk, int32_t(limit - total));
                ok = false; // past the decode output limit
                break;
            }
            target->WriteBytes(chunk, n);
            total += n;
            if (n < kAreaSize)
                break;
        }
        // A target that holds bytes back reports a failed last write only
        // when asked to write now.
        target->FlushBytes();
    } catch (const CCore_Exception&) {
        platform::IgnoreError("the target did not take the bytes: the decode fails");
        ok = false;
    }
    m->buffer = nullptr; // the source is the caller's: do not keep it
    return ok && !RowRejected();
}

bool FlateEncodeStream(ByteSource& source, ByteTarget& target)
{
    z_stream zs{};
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    uint8_t input[kAreaSize];
    uint8_t output[kAreaSize];
    bool ok = true;
    try {
        int flush = Z_NO_FLUSH;
        while (ok && flush != Z_FINISH) {
            const int32_t n = source.ReadBytes(input, kAreaSize);
            // ReadBytes answers short only at the end of the source.
            flush = (n < kAreaSize || source.AtEnd()) ? Z_FINISH : Z_NO_FLUSH;
            zs.next_in = input;
            zs.avail_in = uInt(std::max(n, 0));
            int r = Z_OK;
            do {
                zs.next_out = output;
                zs.avail_out = kAreaSize;
                r = deflate(&zs, flush);
                if (r == Z_STREAM_ERROR) {
                    ok = false;
                    break;
                }
                const int32_t produced = kAreaSize - int32_t(zs.avail_out);
                if (produced > 0)
                    target.WriteBytes(output, produced);
            } while (zs.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
        }
    } catch (const CCore_Exception&) {
        platform::IgnoreError("the target did not take the bytes: the encode fails");
        ok = false;
    }
    deflateEnd(&zs);
    return ok;
}

bool FlateEncode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    if (length <= 0 || !data)
        return false;
    const int64_t capacity = int64_t(length) + int64_t(std::floor(double(length) * 0.001)) + 13;
    uint8_t* buffer = detail::NewEncodeOutput(capacity);
    if (!buffer)
        return false;
    z_stream zs{};
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete[] buffer;
        return false;
    }
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = uInt(length);
    zs.next_out = buffer;
    zs.avail_out = uInt(capacity);
    const int r = deflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    deflateEnd(&zs);
    if (r != Z_STREAM_END) {
        delete[] buffer;
        return false;
    }
    // The buffer was sized for incompressible input; the caller usually
    // keeps the bytes (a stream held until the save), so text that
    // compressed well moves to a buffer of its own size.
    if (produced > 0 && uLong(capacity) - produced > kShrinkSlack) {
        if (uint8_t* fitted = detail::NewEncodeOutput(int64_t(produced))) {
            std::memcpy(fitted, buffer, produced);
            delete[] buffer;
            buffer = fitted;
        }
    }
    out = buffer;
    outLength = int32_t(produced);
    return true;
}

} // namespace Core
