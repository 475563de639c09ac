#pragma once
// Where a streaming codec reads its input and writes its output, so that it
// streams between any two places (a file, memory, the PDF file's buffers)
// without knowing them.
#include <cstdint>

namespace Core {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to `count` bytes; answers fewer only at the end of the data.
    virtual int32_t ReadBytes(uint8_t* destination, int32_t count) = 0;
    virtual bool AtEnd() = 0;
};

class ByteTarget {
public:
    virtual ~ByteTarget() = default;
    // Takes the bytes; throws a core exception when they cannot be kept.
    virtual void WriteBytes(const uint8_t* data, int32_t count) = 0;
    // Hands on whatever the target still holds back; throws a core
    // exception when that fails. Writers that must know call it last.
    virtual void FlushBytes() {}
};

} // namespace Core
