// The zip writer's deflate compressor: zlib's raw deflate stream (no zlib
// header or trailer) at level 8, fed by a reader and emptied into a writer
// through a 16 KB buffer. The state is allocated once and reset for every
// entry of an archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Common::ZIP {

class Deflater {
public:
    // Fills up to size bytes and returns how many; 0 at the end of the data.
    // A reader that fails returns SIZE_MAX.
    using Reader = std::function<size_t(uint8_t* buffer, size_t size)>;
    // Writes all bytes or returns false.
    using Writer = std::function<bool(const uint8_t* bytes, size_t size)>;

    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses everything the reader gives. False when the reader or the
    // writer failed or an internal check recorded a message.
    bool Compress(const Reader& read, const Writer& write);
    // Bytes written by the last Compress.
    uint64_t CompressedSize() const;
    // The internal check that failed, or empty.
    const std::string& Message() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Common::ZIP
