/*
 * Undoes PNG and TIFF row prediction on the bytes a derived filter supplies through GetRawByte and
 * GetRawBytes. GetByte and GetBytes serve from the current row and call DecodeRow when it is used
 * up; DecodeRow reads one row of raw bytes and rebuilds it from its left neighbours or the row
 * before. Without a PredictorState the raw bytes pass straight through. DrainTo repeats GetBytes
 * until the data ends or the sink has no more room.
 */
#include "filters/Predictor_Filter.h"

#include "platform/IgnoreError.h"
#include "filters/ByteSink.h"
#include "filters/DecodeLimits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Dividing instead of multiplying keeps the tests themselves from overflowing. With 3 colors of 8
// bits, columns must stay below 2147483647 / 3 / 8 = 89478485, so the row's bit count fits an
// int32_t.
bool ValidParameters(int32_t columns, int32_t colors, int32_t bits)
{
    if (columns <= 0 || colors <= 0 || bits <= 0)
        return false;
    if (colors >= kInt32Max / bits)
        return false;
    if (columns >= kInt32Max / colors / bits)
        return false;
    const int32_t rowBits = columns * colors * bits;
    if (rowBits <= 0)
        return false;
    return rowBits / bits / colors == columns;
}

// Picks the neighbour closest to left + up - upperLeft, with ties going to left, then up. For 10,
// 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and up (20) is returned.
uint8_t Paeth(int left, int up, int upperLeft)
{
    const int p = left + up - upperLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc)
        return uint8_t(left);
    if (pb <= pc)
        return uint8_t(up);
    return uint8_t(upperLeft);
}

// Bits count from the most significant end of each byte: 4 bits at offset 4 of 0xA7 give 7. The
// result holds at most 32 bits.
uint32_t ReadBits(const uint8_t* row, int64_t bitOffset, int32_t bits)
{
    uint32_t value = 0;
    for (int32_t i = 0; i < bits; ++i) {
        const int64_t bit = bitOffset + i;
        value = (value << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
    }
    return value;
}

// Works from the lowest bit of the value backwards and leaves the neighbouring bits of shared
// bytes as they were.
void WriteBits(uint8_t* row, int64_t bitOffset, int32_t bits, uint32_t value)
{
    for (int32_t i = bits - 1; i >= 0; --i, value >>= 1) {
        const int64_t bit = bitOffset + i;
        const uint8_t mask = uint8_t(0x80u >> (bit & 7));
        if (value & 1u)
            row[bit >> 3] |= mask;
        else
            row[bit >> 3] &= uint8_t(~mask);
    }
}

} // namespace

// Ten 1-bit samples with one color give pixelBytes 1 and a rowLength of 1 + 2 = 3. The padding
// lets the first pixel read a zero left neighbour without a special case, so nothing may write to
// it.
struct CPredictor_Filter::PredictorState {
    int32_t predictor = 1;
    int32_t columns = 1;
    int32_t colors = 1;
    int32_t bitsPerComponent = 8;
    int32_t samplesPerRow = 0;
    int32_t pixelBytes = 0;
    int64_t rowLength = 0;   // pixel bytes of left padding + the row's data bytes
    // Two rows, each with pixelBytes of zero padding in front: the row being
    // handed out and the row before it (all zero before the first row).
    std::vector<uint8_t> row;
    std::vector<uint8_t> previous;
    // The row's bytes as read, still predicted and without padding or PNG tag.
    std::vector<uint8_t> raw;
    int64_t readIndex = 0;

    bool IsPng() const { return predictor >= 10; }
    int64_t DataLength() const { return rowLength - pixelBytes; }

    void UndoPng(int tag, int64_t count);
    void UndoTiff(int64_t count);
};

CPredictor_Filter::CPredictor_Filter(int32_t predictor, int32_t columns, int32_t colors, int32_t bitsPerComponent)
{
    // Leaving state_ null is what selects the pass-through, for predictor 1 and for unusable
    // parameters alike.
    if (predictor == 1 || !ValidParameters(columns, colors, bitsPerComponent))
        return;
    auto state = std::make_unique<PredictorState>();
    state->predictor = predictor;
    state->columns = columns;
    state->colors = colors;
    state->bitsPerComponent = bitsPerComponent;
    state->samplesPerRow = columns * colors;
    state->pixelBytes = int32_t((int64_t(colors) * bitsPerComponent + 7) / 8);
    state->rowLength = state->pixelBytes + (int64_t(columns) * colors * bitsPerComponent + 7) / 8;
    // Marks the row as used up, so that the first read calls DecodeRow.
    state->readIndex = state->rowLength;
    state_ = std::move(state);
}

CPredictor_Filter::~CPredictor_Filter() = default;

// The fallback for filters that only produce single bytes; an override must likewise return less
// than count only at the end of the data, since callers take a short read as the end.
int32_t CPredictor_Filter::GetRawBytes(uint8_t* dest, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        const int c = GetRawByte();
        if (c < 0)
            break;
        dest[done++] = uint8_t(c);
    }
    return done;
}

// The row's own tag picks the method, whichever PNG predictor value was given. Bytes are rebuilt
// from left to right because cur[i - pb] must already be decoded, and sums wrap modulo 256.
void CPredictor_Filter::PredictorState::UndoPng(int tag, int64_t count)
{
    uint8_t* cur = row.data() + pixelBytes;
    const uint8_t* prev = previous.data() + pixelBytes;
    const uint8_t* in = raw.data();
    const int64_t pb = pixelBytes;
    switch (tag) {
    case 1: // Sub
        for (int64_t i = 0; i < count; ++i)
            cur[i] = uint8_t(in[i] + cur[i - pb]);
        break;
    case 2: // Up
        for (int64_t i = 0; i < count; ++i)
            cur[i] = uint8_t(in[i] + prev[i]);
        break;
    case 3: // Average
        // The neighbours are added as int, so 200 and 100 average to 150 instead of wrapping
        // first.
        for (int64_t i = 0; i < count; ++i)
            cur[i] = uint8_t(in[i] + ((cur[i - pb] + prev[i]) >> 1));
        break;
    case 4: // Paeth
        for (int64_t i = 0; i < count; ++i)
            cur[i] = uint8_t(in[i] + Paeth(cur[i - pb], prev[i], prev[i - pb]));
        break;
    default: // None, and any tag above 4
        std::memcpy(cur, in, size_t(count));
        break;
    }
}

void CPredictor_Filter::PredictorState::UndoTiff(int64_t count)
{
    uint8_t* cur = row.data() + pixelBytes;
    std::memcpy(cur, raw.data(), size_t(count));
    const int32_t bits = bitsPerComponent;
    if (bits == 8) {
        // The first pixel has no left neighbour and stays as stored.
        for (int64_t i = colors; i < count; ++i)
            cur[i] = uint8_t(cur[i] + cur[i - colors]);
        return;
    }
    // Only samples that lie wholly in the bytes read are undone.
    const int64_t samples = std::min<int64_t>(samplesPerRow, count * 8 / bits);
    // The cap at samplesPerRow leaves out padding bits: five 4-bit samples fill 3 bytes, which
    // would otherwise count as six.
    if (bits % 8 == 0) {
        // Multi-byte samples, most significant byte first: add with carry.
        const int64_t sampleBytes = bits / 8;
        for (int64_t s = colors; s < samples; ++s) {
            uint8_t* sample = cur + s * sampleBytes;
            const uint8_t* left = sample - int64_t(colors) * sampleBytes;
            unsigned carry = 0;
            // 0x00F0 plus a left sample of 0x0120 gives low byte 0x10 with carry 1, then high byte
            // 0x02: 0x0210. A carry out of the top byte is dropped.
            for (int64_t b = sampleBytes - 1; b >= 0; --b) {
                const unsigned sum = unsigned(sample[b]) + left[b] + carry;
                sample[b] = uint8_t(sum);
                carry = sum >> 8;
            }
        }
        return;
    }
    // ReadBits yields 32 bits at most, so wider samples of uneven size stay as copied.
    if (bits > 32)
        return;
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    // Ascending order makes each left sample an already restored one; with 4 bits, 10 after 9
    // becomes 19 & 15 = 3.
    for (int64_t s = colors; s < samples; ++s) {
        const uint32_t left = ReadBits(cur, (s - colors) * bits, bits);
        const uint32_t value = ReadBits(cur, s * bits, bits);
        WriteBits(cur, s * bits, bits, (value + left) & mask);
    }
}

bool CPredictor_Filter::DecodeRow()
{
    PredictorState& st = *state_;
    if (st.row.empty()) {
        // Rows are allocated on first use, and only when a whole row could be
        // handed out within the output limit.
        if (st.rowLength > Core::GetDecodeOutputLimit()) {
            rowRejected_ = true;
            return false;
        }
        try {
            // The zeros serve as the padding and as the row above the first one.
            st.row.assign(size_t(st.rowLength), 0);
            st.previous.assign(size_t(st.rowLength), 0);
            st.raw.assign(size_t(st.DataLength()), 0);
        } catch (const std::bad_alloc&) {
            platform::IgnoreError("a row that cannot be allocated is rejected like one past the output limit");
            // An allocated row beside a missing previous or raw would pass the empty() test on the
            // next call and be decoded into.
            st.row.clear();
            rowRejected_ = true;
            return false;
        }
    }
    int tag = 0;
    if (st.IsPng()) {
        // Read before the swap, so that running out of data here leaves both rows untouched.
        tag = GetRawByte();
        if (tag < 0)
            return false;
    }
    // The row just handed out becomes the previous row.
    st.row.swap(st.previous);
    const int64_t want = st.DataLength();
    int64_t got = 0;
    while (got < want) {
        const int32_t chunk = int32_t(std::min<int64_t>(want - got, kInt32Max));
        const int32_t n = GetRawBytes(st.raw.data() + got, chunk);
        got += n;
        if (n < chunk)
            break;
    }
    if (got == 0) {
        // Nothing was read, so the swap is undone and the last row stays current.
        st.row.swap(st.previous);
        return false;
    }
    // Positions the data did not reach keep the previous row's bytes.
    if (got < want)
        std::memcpy(st.row.data() + st.pixelBytes + got, st.previous.data() + st.pixelBytes + got, size_t(want - got));
    // After the swap row held the data of two rows back; the undo step replaces the first got
    // bytes and the copy above the rest. A cut row is thus still handed out at full length.
    if (st.IsPng())
        st.UndoPng(tag, got);
    else if (st.predictor == 2)
        st.UndoTiff(got);
    else
        std::memcpy(st.row.data() + st.pixelBytes, st.raw.data(), size_t(got));
    st.readIndex = st.pixelBytes;
    return true;
}

int CPredictor_Filter::GetByte()
{
    if (!state_)
        return GetRawByte();
    PredictorState& st = *state_;
    if (st.readIndex >= st.rowLength && !DecodeRow())
        return -1;
    return st.row[size_t(st.readIndex++)];
}

int32_t CPredictor_Filter::GetBytes(uint8_t* dest, int32_t count)
{
    if (!state_)
        return GetRawBytes(dest, count);
    PredictorState& st = *state_;
    int32_t done = 0;
    while (done < count) {
        if (st.readIndex >= st.rowLength && !DecodeRow())
            break;
        const int32_t n = int32_t(std::min<int64_t>(count - done, st.rowLength - st.readIndex));
        std::memcpy(dest + done, st.row.data() + st.readIndex, size_t(n));
        st.readIndex += n;
        done += n;
    }
    return done;
}

void CPredictor_Filter::DrainTo(Core::detail::ByteSink& sink, size_t minimumChunk)
{
    for (;;) {
        size_t granted = 0;
        // Asking for as much as is already held makes the requests grow: 16384, 16384, 32768 and
        // so on while they are granted in full.
        uint8_t* dest = sink.Reserve(std::max<size_t>(sink.Size(), minimumChunk), granted);
        if (!dest) {
            // One more byte tells output that exactly filled the room from output that was cut;
            // only the latter is an overflow.
            if (GetByte() >= 0)
                sink.MarkOverflow();
            return;
        }
        const int32_t chunk = int32_t(std::min<size_t>(granted, size_t(std::numeric_limits<int32_t>::max())));
        const int32_t n = GetBytes(dest, chunk);
        sink.Commit(size_t(n));
        if (n < chunk)
            return;
    }
}
