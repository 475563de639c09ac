/*
 * Expands a packed code stream into bytes, one dictionary string at a time. ReadCode cuts a code
 * out of the bit buffer, NextCode expands it into sequence_ and adds a table entry, and the GetRaw
 * methods hand that string out before asking for the next. DecodeBytes drives this through the
 * inherited DrainTo, which applies the predictor on the way.
 */
#include "filters/LZW_Filter.h"

#include "filters/ByteSink.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Core {

CLZW_Filter::CLZW_Filter(int32_t predictor, int32_t columns, int32_t colors, int32_t bitsPerComponent,
    int32_t earlyChange)
    : CPredictor_Filter(predictor, columns, colors, bitsPerComponent), earlyChange_(earlyChange)
{
    for (int32_t i = 0; i < 256; ++i)
        table_[i] = {1, -1, uint8_t(i)};
    ClearTable();
}

// Old entries stay in table_; only codes below nextCode_ are looked up, so they cannot be reached
// before being overwritten.
void CLZW_Filter::ClearTable()
{
    nextCode_ = 258;
    codeWidth_ = 9;
    sequenceLength_ = 0;
    sequenceIndex_ = 0;
    first_ = true;
}

bool CLZW_Filter::ReadCode(int32_t& code)
{
    while (bitCount_ < codeWidth_) {
        if (sourcePosition_ >= sourceLength_)
            return false;
        // At most 11 bits are waiting here, so 32 bits suffice; used bits drift upwards and the
        // mask drops them.
        bitBuffer_ = (bitBuffer_ << 8) | source_[sourcePosition_++];
        bitCount_ += 8;
    }
    bitCount_ -= codeWidth_;
    code = int32_t((bitBuffer_ >> bitCount_) & ((1u << codeWidth_) - 1u));
    return true;
}

bool CLZW_Filter::NextCode()
{
    int32_t code = 0;
    for (;;) {
        if (!ReadCode(code) || code == 257) {
            atEnd_ = true;
            return false;
        }
        if (code != 256)
            break;
        ClearTable();
    }
    // Entry 4096 is the last that fits, so a full table is cleared before another is stored.
    if (nextCode_ >= kTableSize)
        ClearTable();

    if (code < 256) {
        sequence_[0] = uint8_t(code);
        sequenceLength_ = 1;
    } else if (code < nextCode_) {
        // Rebuild the string backwards by following the prefixes.
        const int32_t length = table_[code].length;
        int32_t c = code;
        for (int32_t i = length - 1; i >= 0; --i) {
            sequence_[i] = table_[c].tail;
            c = table_[c].head;
        }
        sequenceLength_ = length;
    } else if (code == nextCode_ && !first_ && sequenceLength_ > 0 && sequenceLength_ < kTableSize) {
        // The string being defined: the previous one plus its own first byte.
        sequence_[sequenceLength_] = sequence_[0];
        // After code 97, code 258 turns "a" into "aa", stored below as entry 258 with head 97.
        ++sequenceLength_;
    } else {
        failed_ = true;
        atEnd_ = true;
        return false;
    }

    newByte_ = sequence_[0];
    if (!first_) {
        table_[nextCode_] = {table_[previousCode_].length + 1, previousCode_, uint8_t(newByte_)};
        ++nextCode_;
        // With earlyChange_ 1 codes widen to 10 bits once entry 510 is stored (511 + 1), with 0
        // once entry 511 is.
        const int32_t reach = nextCode_ + earlyChange_;
        if (reach == 512)
            codeWidth_ = 10;
        else if (reach == 1024)
            codeWidth_ = 11;
        else if (reach == 2048)
            codeWidth_ = 12;
    }
    first_ = false;
    previousCode_ = code;
    sequenceIndex_ = 0;
    return true;
}

int CLZW_Filter::GetRawByte()
{
    if (atEnd_)
        return -1;
    if (sequenceIndex_ >= sequenceLength_ && !NextCode())
        return -1;
    return sequence_[sequenceIndex_++];
}

int32_t CLZW_Filter::GetRawBytes(uint8_t* dest, int32_t count)
{
    int32_t done = 0;
    while (done < count && !atEnd_) {
        if (sequenceIndex_ >= sequenceLength_ && !NextCode())
            break;
        const int32_t n = std::min(count - done, sequenceLength_ - sequenceIndex_);
        std::memcpy(dest + done, sequence_ + sequenceIndex_, size_t(n));
        sequenceIndex_ += n;
        done += n;
    }
    return done;
}

bool CLZW_Filter::DecodeBytes(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    // The table, bit buffer and end flags are not reset, so one filter object decodes one stream.
    source_ = data;
    sourceLength_ = data && length > 0 ? length : 0;
    sourcePosition_ = 0;
    detail::ByteSink sink(int64_t(sourceLength_) * 2);
    DrainTo(sink, 16384);
    sink.Release(out, outLength);
    // Data that stops without code 257 is no failure: NextCode then sets only atEnd_.
    return !failed_ && !sink.Overflowed() && !RowRejected();
}

} // namespace Core
