#pragma once
// Flate (zlib) decoding and encoding of stream data.
#include "filters/Predictor_Filter.h"

#include <cstdint>
#include <memory>

namespace Core {

class InputBuffer;
class OutputBuffer;

// Pull-style Flate decoder. Every instance holds one process-wide mutex from
// construction to destruction, so Flate decoding in the process is serialised;
// a thread must not construct a second filter while it holds one.
class CFlate_Filter : public CPredictor_Filter {
public:
    CFlate_Filter(int32_t predictor = 1, int32_t columns = 1, int32_t colors = 1, int32_t bitsPerComponent = 8);
    ~CFlate_Filter() override;

    int GetRawByte() override;

    // Decodes `length` bytes into a new array (freed by the caller with
    // delete[]). True when at least one byte was produced and the output stayed
    // within the decode output limit; the bytes produced are returned either way.
    bool DecodeBytes(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

protected:
    int32_t GetRawBytes(uint8_t* dest, int32_t count) override;

private:
    struct Impl;
    void Reset(const uint8_t* data, size_t length);
    bool RefillOutput();
    size_t Inflate(uint8_t* dest, size_t capacity);

    std::unique_ptr<Impl> m;
};

// Compresses `length` bytes as one zlib stream (level 6, window bits 15,
// memory level 8, default strategy) into a new array of length + length/1000 + 13
// bytes; `outLength` is the compressed size. False (outputs null and 0) for an
// empty input or a compression failure.
bool FlateEncode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

} // namespace Core
