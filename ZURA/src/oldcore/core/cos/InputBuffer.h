// Input buffers: a window of one block over a source, with a cursor, a
// stack of saved positions for backtracking and a refill operation.
//
// MemoryInputBuffer reads a private copy of a byte range (or, borrowed, the
// caller's bytes in place); FileInputBuffer
// reads a Common::File block by block from a start offset and can also step
// backwards block by block. Nothing here throws: the end of the data is
// FillBlock answering false and a block length of 0.
#pragma once

#include "base/Limits.h"
#include "filters/ByteStreams.h"

#include <cstdint>
#include <memory>

namespace Common {
class File;
}

namespace Core {

// Frees an input buffer's block unless it is borrowed from the caller.
struct InputBlockDeleter {
    bool owned = true;
    void operator()(uint8_t* block) const
    {
        if (owned)
            delete[] block;
    }
};

class InputBuffer : public ByteSource {
public:
    // A block size of 0 selects 4096.
    explicit InputBuffer(int32_t blockSize);
    ~InputBuffer() override;

    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;

    // Saves the current position (up to 31 deep; deeper marks are ignored).
    virtual void Mark();
    // Returns to the last saved position and drops it.
    virtual void Restore() = 0;
    // Drops the last saved position without moving.
    void Unmark()
    {
        if (savedCount_ > 0)
            --savedCount_;
    }
    virtual int64_t GetPosition() const = 0;
    bool AtEnd() override = 0;
    // Loads the block at the cursor; false when there is no more data.
    virtual bool FillBlock() = 0;
    // Loads the block that ends at the current byte, for a reader that has
    // stepped the cursor to one before the block's first byte.
    virtual bool FillPreviousBlock() = 0;

    // The next byte without advancing; 0xFF at the end of the data.
    uint8_t Peek()
    {
        if (!CursorInBlock())
            FillBlock();
        return CursorInBlock() ? block_[offset_] : 0xFF;
    }
    // The next byte; at the end of the data 0, and the cursor still moves.
    uint8_t GetChar()
    {
        if (!CursorInBlock())
            FillBlock();
        if (!CursorInBlock()) {
            ++offset_;
            return 0;
        }
        return block_[offset_++];
    }
    // Copies up to count bytes, refilling as needed; answers the count copied.
    int32_t Read(void* destination, int32_t count);
    // Read, for the streaming codecs.
    int32_t ReadBytes(uint8_t* destination, int32_t count) override { return Read(destination, count); }
    // After the keyword "stream": skips one ' ', then one CR, then one LF,
    // each only when present; false when nothing is loaded.
    bool SkipLineEnd();

    // The current block, for readers that scan it directly.
    const uint8_t* GetBlock() const { return block_.get(); }
    int32_t GetLength() const { return length_; }
    int64_t GetOffset() const { return offset_; }
    void SetOffset(int64_t offset) { offset_ = offset; }

protected:
    bool CursorInBlock() const
    {
        // One unsigned comparison also rejects a cursor stepped below 0.
        return static_cast<uint64_t>(offset_) < static_cast<uint64_t>(length_);
    }

    int32_t blockSize_;
    int32_t length_ = 0;
    int64_t offset_ = 0;
    std::unique_ptr<uint8_t[], InputBlockDeleter> block_;
    // Entry 0 is the origin of the source; 1..31 are pushed by Mark.
    int64_t saved_[Limits::kMaxInputBufferMarks + 1] = {};
    uint8_t savedCount_ = 0;
};

// One saved position of a buffer, for a look-ahead: Restore goes back to it,
// Drop keeps the cursor where it is. Leaving the scope without either drops
// it, so that an exception thrown while looking ahead leaves no stale mark.
class InputMark {
public:
    explicit InputMark(InputBuffer& buffer) : buffer_(buffer) { buffer_.Mark(); }
    ~InputMark() { Drop(); }
    InputMark(const InputMark&) = delete;
    InputMark& operator=(const InputMark&) = delete;

    void Restore()
    {
        if (held_)
            buffer_.Restore();
        held_ = false;
    }
    void Drop()
    {
        if (held_)
            buffer_.Unmark();
        held_ = false;
    }

private:
    InputBuffer& buffer_;
    bool held_ = true;
};

class MemoryInputBuffer : public InputBuffer {
public:
    // Copies the bytes; the caller keeps its own.
    MemoryInputBuffer(const void* source, int32_t length);
    // Reads the caller's bytes in place, without a copy: they must outlive
    // the buffer, which never writes to them.
    struct Borrowed {};
    MemoryInputBuffer(const void* source, int32_t length, Borrowed);

    void Restore() override;
    int64_t GetPosition() const override { return length_ == 0 ? endBase_ + offset_ : offset_; }
    bool AtEnd() override { return offset_ >= length_; }
    bool FillBlock() override;
    bool FillPreviousBlock() override;

private:
    int32_t sourceLength_;
    // Where the cursor counts from once the block was dropped at the end.
    int64_t endBase_ = 0;
};

// Reads on to the end of the file; the file must outlive the buffer and
// stays open. Several buffers may share one file.
class FileInputBuffer : public InputBuffer {
public:
    FileInputBuffer(Common::File* file, int64_t startOffset, int32_t blockSize);

    void Restore() override;
    int64_t GetPosition() const override { return blockStart_ + offset_; }
    bool AtEnd() override;
    bool FillBlock() override;
    bool FillPreviousBlock() override;

private:
    bool LoadBlock(int64_t start, int64_t count);
    int64_t FileSize() const;

    Common::File* file_;
    int64_t blockStart_;
};

} // namespace Core
