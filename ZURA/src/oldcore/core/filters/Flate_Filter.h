#pragma once
// Flate (zlib) decoding and encoding of stream data.
#include "filters/ByteStreams.h"
#include "filters/Predictor_Filter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Core {

// Pull-style Flate decoder. Each instance owns its inflate stream and shares
// nothing with the others, so filters on several threads (or several on one
// thread) decode at the same time.
class CFlate_Filter : public CPredictor_Filter {
public:
    CFlate_Filter(int32_t predictor = 1, int32_t columns = 1, int32_t colors = 1, int32_t bitsPerComponent = 8);
    ~CFlate_Filter() override;

    int GetRawByte() override;

    // Decodes `length` bytes into a new array (freed by the caller with
    // delete[]). True when at least one byte was produced and the output stayed
    // within the decode output limit; the bytes produced are returned either way.
    bool DecodeBytes(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

    // Decodes everything the source holds into the target, then writes the
    // target's pending bytes out. A damaged stream gives the bytes before the
    // damage and still succeeds. False for a null source or target, when the
    // output would pass the decode output limit (the bytes up to it are
    // written), or when the target does not take the bytes.
    bool DecodeTo(ByteSource* source, ByteTarget* target);

protected:
    int32_t GetRawBytes(uint8_t* dest, int32_t count) override;

private:
    struct Impl;
    void Reset(const uint8_t* data, size_t length, ByteSource* buffer = nullptr);
    bool RefillOutput();
    size_t Inflate(uint8_t* dest, size_t capacity);

    std::unique_ptr<Impl> m;
};

// Compresses `length` bytes as one zlib stream (level 6, window bits 15,
// memory level 8, default strategy) into a new array of length + length/1000 + 13
// bytes; `outLength` is the compressed size. False (outputs null and 0) for an
// empty input or a compression failure.
bool FlateEncode(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength);

// Compresses everything the source holds into the target as one zlib stream
// (same settings as FlateEncode), reading and writing 4096 bytes at a time.
// Takes no lock. False when zlib fails or the target does not take the
// bytes.
bool FlateEncodeStream(ByteSource& source, ByteTarget& target);

} // namespace Core
