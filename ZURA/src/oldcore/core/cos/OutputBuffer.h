// Output buffers: every byte the PDF core produces is appended to one.
//
// OutputBuffer owns one block of bytes and counts every byte written; what
// happens to a full block is up to the kind: CMemory_Output_Buffer keeps
// full blocks in memory, CFile_Output_Buffer appends them to an open file.
//
// IntegerToString and RealToString are the only formatters through which
// numbers reach PDF syntax; their text never depends on the global locale.
#pragma once

#include "filters/ByteStreams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Common {
class File;
}

namespace Core {

class PDFObjectStream;

// Plain signed decimal: an optional '-' and the digits.
std::string IntegerToString(int64_t value);
// Fixed-point with at most six decimals, no exponent, no leading "0" before
// the point and no trailing zeros: 0.5 -> ".5", -0.25 -> "-.25", 1e20 ->
// "100000000000000000000"; zero and values that round to zero give "0".
// NaN and infinities, which PDF cannot express, also give "0".
std::string RealToString(double value);

class OutputBuffer : public ByteTarget {
public:
    // A block size of 0 selects 1024.
    explicit OutputBuffer(int32_t blockSize);
    ~OutputBuffer() override;

    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Appends length bytes and answers length; nothing for length <= 0.
    // Lengths are 64-bit: a text of 2 GiB or more is written whole.
    int64_t Write(const void* data, int64_t length);
    // Write, for the streaming codecs.
    void WriteBytes(const uint8_t* data, int32_t count) override { Write(data, count); }
    void WriteString(const char* text);
    void WriteString(const std::string& text);
    // A block filled by WriteChar is handed on by the next write.
    void WriteChar(char c)
    {
        if (position_ == blockSize_)
            FlushBlock();
        block_[position_++] = static_cast<uint8_t>(c);
        ++bytesWritten_;
    }
    void WriteInteger(int64_t value);
    void WriteReal(double value);

    // Every byte written so far (for the file kind, from the start of the
    // file): the offset of the next byte.
    int64_t GetSize() const { return bytesWritten_; }

    // A new array (free with delete[]) holding the buffer's bytes, or null
    // with size 0 when there is nothing.
    virtual uint8_t* GetData(int32_t& size);
    // Writes the bytes of the current block to the start of the file at path
    // and ends the file there; throws CBuffer_Exception ECE_WriteFailed on failure.
    virtual void Flush(const std::u16string& path);
    // Appends the buffer's bytes at *data + *size (allocating *data with
    // new[] when it is null) and adds their count to *size.
    virtual bool CopyData(uint8_t** data, int32_t* size);

    std::string GetString();
    // GetString, then the current block is dropped (used right before the
    // buffer goes).
    std::string TakeString();

    // A new stream holding the buffer's bytes compressed with Flate
    // (/Filter FlateDecode, load state 2, memory-resident); a stream without
    // data and without a filter when nothing was written; null when
    // compression fails.
    PDFObjectStream* MakeFlateStream();

protected:
    // Hands on the full (or last) block and sets the position to 0.
    virtual void FlushBlock() = 0;

    int32_t blockSize_;
    int64_t bytesWritten_ = 0;
    std::unique_ptr<uint8_t[]> block_;
    int32_t position_ = 0;
};

class CMemory_Output_Buffer : public OutputBuffer {
public:
    explicit CMemory_Output_Buffer(int32_t blockSize = 1024);
    ~CMemory_Output_Buffer() override;

    bool CopyData(uint8_t** data, int32_t* size) override;

protected:
    void FlushBlock() override;

private:
    std::vector<std::unique_ptr<uint8_t[]>> fullBlocks_;
};

// Appends each full block at the end of the file; the file must outlive the
// buffer and stays open. GetSize starts at the file's size.
class CFile_Output_Buffer : public OutputBuffer {
public:
    CFile_Output_Buffer(Common::File* file, int32_t blockSize);
    // Writes the pending bytes; a failure here cannot be reported, so
    // writers that must know call FlushPending first.
    ~CFile_Output_Buffer() override;

    // Writes the pending bytes now; throws CBuffer_Exception ECE_WriteFailed when the
    // file does not take them.
    void FlushPending();
    void FlushBytes() override { FlushPending(); }

protected:
    // Throws CBuffer_Exception ECE_WriteFailed on a failed or short write.
    void FlushBlock() override;

private:
    Common::File* file_;
};

// A new stream over the Flate-compressed bytes (/Filter FlateDecode, load
// state 2); null for length <= 0 or when compression fails.
PDFObjectStream* MakeFlateStreamFromData(const uint8_t* data, int32_t length);

} // namespace Core
