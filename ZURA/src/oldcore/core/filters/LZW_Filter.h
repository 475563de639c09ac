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

    int32_t earlyChange_;
    bool atEnd_ = false;
    bool failed_ = false;
    uint32_t bitBuffer_ = 0;
    int32_t bitCount_ = 0;
    Entry table_[kTableSize];
    int32_t nextCode_ = 258;
    int32_t codeWidth_ = 9;
    int32_t previousCode_ = 0;
    int32_t newByte_ = 0;
    uint8_t sequence_[kTableSize];
    int32_t sequenceLength_ = 0;
    int32_t sequenceIndex_ = 0;
    bool first_ = true;
    const uint8_t* source_ = nullptr;
    int32_t sourcePosition_ = 0;
    int32_t sourceLength_ = 0;
};

} // namespace Core
