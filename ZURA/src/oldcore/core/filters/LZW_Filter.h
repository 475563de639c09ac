#pragma once
// LZW decoding of /LZWDecode streams (codes of 9 to 12 bits, most significant
// bit first), with the predictor of the stream's parameters applied on output.
#include "filters/Predictor_Filter.h"

#include <cstdint>

namespace Core {

class CLZW_Filter : public CPredictor_Filter {
public:
    CLZW_Filter(int32_t predictor = 1, int32_t columns = 1, int32_t colors = 1, int32_t bitsPerComponent = 8,
        int32_t earlyChange = 1);

    int GetRawByte() override;

    // Decodes into a new array (freed by the caller with delete[]). True unless
    // an invalid code was met or the output passed the decode output limit;
    // the bytes decoded before that are returned either way.
    bool DecodeBytes(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

protected:
    int32_t GetRawBytes(uint8_t* dest, int32_t count) override;

private:
    static constexpr int kTableSize = 4097;
    struct Entry {
        int32_t length;
        int32_t head;   // code of the string without its last byte
        uint8_t tail;   // last byte of the string
    };

    void ClearTable();
    bool ReadCode(int32_t& code);
    bool NextCode(); // fills the sequence; false at the end

    int32_t m_earlyChange;
    bool m_atEnd = false;
    bool m_failed = false;
    uint32_t m_bitBuffer = 0;
    int32_t m_bitCount = 0;
    Entry m_table[kTableSize];
    int32_t m_nextCode = 258;
    int32_t m_codeWidth = 9;
    int32_t m_previousCode = 0;
    int32_t m_newByte = 0;
    uint8_t m_sequence[kTableSize];
    int32_t m_sequenceLength = 0;
    int32_t m_sequenceIndex = 0;
    bool m_first = true;
    const uint8_t* m_source = nullptr;
    int32_t m_sourcePosition = 0;
    int32_t m_sourceLength = 0;
};

} // namespace Core
