#pragma once
// Decoder of /CCITTFaxDecode data: ITU-T T.4 Group 3 one- and two-dimensional
// and T.6 Group 4 coding, into packed 1-bit rows (most significant bit first,
// each row padded to a whole byte).
#include <cstdint>

namespace Core {

class CCITTFaxDecoder {
public:
    CCITTFaxDecoder(int32_t k = 0, bool endOfLine = false, bool encodedByteAlign = false, int32_t columns = 1728,
        int32_t rows = 0, bool endOfBlock = true, bool blackIs1 = false);

    // The filter step: one decoder, and the other one when the first fails.
    // The result and the output (freed by the caller with delete[]) are those
    // of the last decoder run.
    bool Decode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength) const;

    // Table-driven decoder of all three codings. Any invalid code fails the
    // whole decode (no output).
    bool DecodeGeneral(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength) const;

    // One-dimensional decoder that matches codes bit by bit and resynchronises
    // at end-of-line codes; fails only when fewer rows than /Rows were found.
    bool DecodeSimple1D(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength) const;

    int32_t RowBytes() const { return (columns_ - 1) / 8 + 1; }

private:
    bool ValidSize() const;

    int32_t k_;
    bool endOfLine_;
    bool byteAlign_;
    int32_t columns_;
    int32_t rows_;
    bool endOfBlock_;
    bool blackIs1_;
};

} // namespace Core
