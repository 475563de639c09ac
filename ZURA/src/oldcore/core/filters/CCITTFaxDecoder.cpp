#include "filters/CCITTFaxDecoder.h"

#include "filters/BitIterator.h"
#include "filters/ByteSink.h"
#include "filters/CCITTTables.h"
#include "filters/DecodeLimits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Core {
namespace {

using namespace ccitt;

// Bit reader of the general decoder: up to 32 bits, most significant first;
// bits past the end of the input read as zero.
class BitReader {
public:
    BitReader(const uint8_t* data, int32_t length) : data_(data), length_(data ? length : 0) {}

    void Refill()
    {
        while (valid_ <= 24 && position_ < length_) {
            buffer_ |= uint32_t(data_[position_++]) << (24 - valid_);
            valid_ += 8;
        }
    }
    bool Exhausted() const { return valid_ == 0 && position_ >= length_; }
    int Valid() const { return valid_; }
    uint32_t Peek(int bits) const { return buffer_ >> (32 - bits); }
    void Consume(int bits)
    {
        buffer_ = bits >= 32 ? 0 : buffer_ << bits;
        valid_ -= bits;
        consumed_ += bits;
    }
    // Skips up to `bits` bits (fewer when the input ends).
    void Skip(int bits)
    {
        Refill();
        Consume(std::min(bits, valid_));
    }
    int64_t Consumed() const { return consumed_; }

private:
    const uint8_t* data_;
    int32_t length_;
    int32_t position_ = 0;
    uint32_t buffer_ = 0;
    int valid_ = 0;
    int64_t consumed_ = 0;
};

bool Pixel(const uint8_t* row, int32_t p)
{
    return p >= 0 && ((row[p >> 3] >> (7 - (p & 7))) & 1);
}

// First position >= from whose pixel differs from the pixel before it (an
// imaginary white pixel stands before position 0); `columns` when none.
int32_t NextChange(const uint8_t* row, int32_t from, int32_t columns)
{
    if (from >= columns)
        return columns;
    if (from < 0)
        from = 0;
    const bool colour = Pixel(row, from - 1);
    const uint8_t same = colour ? 0xFF : 0x00;
    int32_t p = from;
    // Bits up to the next byte boundary.
    while ((p & 7) && p < columns) {
        if (Pixel(row, p) != colour)
            return p;
        ++p;
    }
    if (p >= columns)
        return columns;
    const int32_t rowBytes = (columns + 7) / 8;
    int32_t byte = p >> 3;
    while (byte < rowBytes && row[byte] == same)
        ++byte;
    if (byte >= rowBytes)
        return columns;
    p = byte * 8;
    while (p < columns && Pixel(row, p) == colour)
        ++p;
    return std::min(p, columns);
}

// Sets the pixels from..to-1 (black).
void SetBlack(uint8_t* row, int32_t from, int32_t to)
{
    from = std::max(from, 0);
    if (from >= to)
        return;
    int32_t firstFull = (from + 7) & ~7;
    if (firstFull > to)
        firstFull = to;
    for (int32_t p = from; p < firstFull; ++p)
        row[p >> 3] |= uint8_t(0x80u >> (p & 7));
    const int32_t lastFull = to & ~7;
    if (lastFull > firstFull)
        std::memset(row + (firstFull >> 3), 0xFF, size_t((lastFull - firstFull) >> 3));
    for (int32_t p = std::max(lastFull, firstFull); p < to; ++p)
        row[p >> 3] |= uint8_t(0x80u >> (p & 7));
}

enum RunState { kExpectCode = 0, kMakeUp = 1, kRowComplete = 2, kHorizontalFirst = 3, kHorizontalSecond = 4 };

} // namespace

CCITTFaxDecoder::CCITTFaxDecoder(int32_t k, bool endOfLine, bool encodedByteAlign, int32_t columns, int32_t rows,
    bool endOfBlock, bool blackIs1)
    : k_(k),
      endOfLine_(endOfLine),
      byteAlign_(encodedByteAlign),
      columns_(columns),
      rows_(rows),
      endOfBlock_(endOfBlock),
      blackIs1_(blackIs1)
{
}

// A row must fit in the output limit; the columns come from the file.
bool CCITTFaxDecoder::ValidSize() const
{
    return columns_ >= 1 && RowBytes() <= GetDecodeOutputLimit();
}

bool CCITTFaxDecoder::Decode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength) const
{
    // Pure one-dimensional data goes to the resynchronising decoder first.
    // Two-dimensional data (K > 0 as well as Group 4) goes to the general
    // decoder first: the simple decoder would count its rows by their
    // end-of-line codes and report success with rows it cannot decode.
    const bool simpleFirst = k_ == 0;
    if (simpleFirst ? DecodeSimple1D(data, length, out, outLength) : DecodeGeneral(data, length, out, outLength))
        return true;
    delete[] out;
    out = nullptr;
    outLength = 0;
    return simpleFirst ? DecodeGeneral(data, length, out, outLength) : DecodeSimple1D(data, length, out, outLength);
}

bool CCITTFaxDecoder::DecodeGeneral(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength) const
{
    out = nullptr;
    outLength = 0;
    if (!ValidSize())
        return false;
    const int32_t columns = columns_;
    const int32_t rowBytes = RowBytes();
    std::vector<uint8_t> current(size_t(rowBytes), 0);
    std::vector<uint8_t> reference(size_t(rowBytes), 0);
    std::vector<uint8_t> emitted(blackIs1_ ? 0 : size_t(rowBytes));
    detail::ByteSink sink(std::min<int64_t>(int64_t(length) * 8, int64_t(rowBytes) * std::max(rows_, 1)));
    BitReader in(data, length);

    int runState = kExpectCode;
    bool black = false;
    int32_t a0 = -1;
    int mode = k_ < 0 ? 2 : 1;
    int eolCount = 0;
    int32_t rowsDone = 0;
    bool error = false;
    const int endOfData = k_ < 0 ? 2 : 6;

    // One run code of the current colour; false on an invalid code or a run
    // past the end of the row. Sets `cut` when the code runs past the input.
    auto decodeRun = [&](bool& cut) {
        if (a0 < 0)
            a0 = 0;
        const RunCode& rc = LookupRun(black, in.Peek(kLookupBits));
        if (rc.length == 0)
            return false;
        if (rc.length > in.Valid()) {
            cut = true;
            return true;
        }
        in.Consume(rc.length);
        if (a0 + rc.run > columns)
            return false;
        if (black)
            SetBlack(current.data(), a0, a0 + rc.run);
        a0 += rc.run;
        if (rc.run > 63) {
            // Make-up: the same colour continues; a one-dimensional run is
            // inside a make-up sequence until its terminating code.
            if (runState == kExpectCode)
                runState = kMakeUp;
            return true;
        }
        black = !black;
        if (runState == kHorizontalFirst)
            runState = kHorizontalSecond;
        else
            runState = kExpectCode;
        return true;
    };

    for (;;) {
        if (runState == kRowComplete) {
            // Rows are built with 1 for black; the output has 0 for black
            // unless /BlackIs1 is set.
            if (!blackIs1_) {
                for (size_t i = 0; i < current.size(); ++i)
                    emitted[i] = uint8_t(~current[i]);
            }
            if (!sink.Append(blackIs1_ ? current.data() : emitted.data(), current.size()))
                break;
            reference.swap(current);
            std::fill(current.begin(), current.end(), 0);
            ++rowsDone;
            runState = kExpectCode;
            black = false;
            a0 = -1;
            if (!endOfBlock_ && rows_ != 0 && rowsDone >= rows_)
                break;
            if (k_ > 0 && eolCount == 0)
                mode = rowsDone % k_ == 0 ? 1 : 2;
            if (byteAlign_) {
                // With end-of-line codes the next one ends on a byte boundary;
                // without them the next row starts on one.
                const int64_t target = endOfLine_ ? 4 : 0;
                in.Skip(int((target - in.Consumed() % 8 + 8) % 8));
            }
        }

        in.Refill();
        if (in.Exhausted()) {
            if (a0 < 1)
                break;
            runState = kRowComplete;
            continue;
        }
        const uint32_t top12 = in.Peek(kEndOfLineLength);
        if (top12 == 0) {
            in.Consume(1); // fill bit
            continue;
        }
        if (top12 == kEndOfLine) {
            in.Consume(kEndOfLineLength);
            ++eolCount;
            if (k_ > 0) {
                in.Refill();
                if (in.Valid() > 0) {
                    mode = in.Peek(1) ? 1 : 2;
                    in.Consume(1);
                }
            }
        } else {
            bool cut = false;
            eolCount = 0;
            if (mode == 1 || runState != kExpectCode) {
                error = !decodeRun(cut);
            } else {
                const ModeCode& mc = LookupMode(in.Peek(kModeLookupBits));
                if (mc.length == 0 || mc.mode == kModeInvalid) {
                    error = true;
                } else if (mc.length > in.Valid()) {
                    cut = true;
                } else {
                    in.Consume(mc.length);
                    const int32_t from = std::max(a0 + 1, 0);
                    int32_t b1 = NextChange(reference.data(), from, columns);
                    if (b1 < columns && Pixel(reference.data(), b1) == black)
                        b1 = NextChange(reference.data(), b1 + 1, columns);
                    if (mc.mode == kModeHorizontal) {
                        runState = kHorizontalFirst;
                    } else if (mc.mode == kModePass) {
                        const int32_t b2 = b1 < columns ? NextChange(reference.data(), b1 + 1, columns) : columns;
                        if (black)
                            SetBlack(current.data(), a0, b2);
                        a0 = b2;
                    } else {
                        const int32_t a1 = b1 + mc.offset;
                        if (a1 < 0 || a1 > columns) {
                            error = true;
                        } else {
                            if (black)
                                SetBlack(current.data(), a0, a1);
                            a0 = a1;
                            black = !black;
                        }
                    }
                }
            }
            if (cut) {
                // The input ends inside a code: the row so far is the last one.
                if (a0 < 1)
                    break;
                runState = kRowComplete;
                in.Skip(in.Valid());
                continue;
            }
        }
        if (runState == kExpectCode || runState == kRowComplete) {
            if (eolCount > 0 || a0 >= columns) {
                if (a0 > 0)
                    runState = kRowComplete;
                else if (eolCount == endOfData)
                    break;
            }
        }
        if (error) {
            out = nullptr;
            outLength = 0;
            return false;
        }
    }
    const bool ok = !sink.Overflowed();
    sink.Release(out, outLength);
    return ok;
}

bool CCITTFaxDecoder::DecodeSimple1D(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength) const
{
    out = nullptr;
    outLength = 0;
    if (!ValidSize() || !data || length <= 0)
        return false;
    const int32_t rowBytes = RowBytes();
    const int64_t rowBits = int64_t(rowBytes) * 8;
    // The row is kept in output form; before the first row it is white.
    std::vector<uint8_t> row(size_t(rowBytes), blackIs1_ ? 0x00 : 0xFF);
    detail::ByteSink sink(std::min<int64_t>(int64_t(length) * 8, int64_t(rowBytes) * std::max(rows_, 1)));
    CCITTBitIterator in(data, length);

    int64_t rowsCounted = 0;
    int64_t rowsWritten = 0;
    int64_t decoded = 0; // pixels decoded in the current row
    int codesInRow = 0;
    bool black = false;
    uint32_t window = 0;
    int windowBits = 0;

    auto clearWindow = [&] {
        window = 0;
        windowBits = 0;
    };
    // After an end-of-line code: byte-aligned data continues at the next byte.
    auto afterEndOfLine = [&] {
        if (byteAlign_)
            in.AlignToByte();
        ++rowsCounted;
    };
    auto skipToEndOfLine = [&] {
        clearWindow();
        while (!in.AtEnd()) {
            window = ((window << 1) | uint32_t(in++.Get())) & 0xFFF;
            if (++windowBits >= kEndOfLineLength && window == kEndOfLine)
                break;
        }
        clearWindow();
        afterEndOfLine();
    };
    auto endRow = [&](bool atEndOfLine) {
        if (codesInRow > 0) {
            sink.Append(row.data(), row.size());
            ++rowsWritten;
        }
        if (atEndOfLine)
            afterEndOfLine();
        else
            skipToEndOfLine();
        decoded = 0;
        codesInRow = 0;
        black = false;
        clearWindow();
    };
    auto writeRun = [&](int run) {
        const bool on = black == blackIs1_; // the output bit of this colour
        const int64_t end = std::min<int64_t>(decoded + run, rowBits);
        Common::BitIterator it(row.data(), int32_t(std::min(decoded, rowBits) >> 3),
            uint8_t(0x80u >> (std::min(decoded, rowBits) & 7)));
        for (int64_t p = decoded; p < end; ++p)
            (it++).Set(on);
        decoded += run;
    };

    skipToEndOfLine();
    while (!in.AtEnd() && !sink.Overflowed()) {
        window = (window << 1) | uint32_t(in++.Get());
        ++windowBits;
        if (windowBits >= kEndOfLineLength && (window & 0xFFF) == kEndOfLine) {
            endRow(true);
            continue;
        }
        if (windowBits > 13) {
            endRow(false);
            continue;
        }
        const RunCode& rc = LookupRun(black, window << (kLookupBits - windowBits));
        if (rc.length != windowBits)
            continue;
        writeRun(rc.run);
        ++codesInRow;
        if (rc.run <= 63)
            black = !black;
        clearWindow();
        if (decoded == columns_)
            endRow(false);
    }
    // A row cut off by the end of the input is kept as far as it was decoded.
    if (codesInRow > 0 && !sink.Overflowed()) {
        sink.Append(row.data(), row.size());
        ++rowsWritten;
    }
    const bool ok = rowsWritten > 0 && rowsCounted >= rows_ && !sink.Overflowed();
    sink.Release(out, outLength);
    return ok;
}

} // namespace Core
