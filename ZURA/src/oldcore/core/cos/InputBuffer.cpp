#include "cos/InputBuffer.h"

#include "base/Limits.h"
#include "base/File.h"

#include <algorithm>
#include <cstring>

namespace Core {

InputBuffer::InputBuffer(int32_t blockSize) : blockSize_(blockSize > 0 ? blockSize : 4096) {}

InputBuffer::~InputBuffer() = default;

void InputBuffer::Mark()
{
    if (savedCount_ == Limits::kMaxInputBufferMarks)
        return;
    saved_[++savedCount_] = GetPosition();
}

int32_t InputBuffer::Read(void* destination, int32_t count)
{
    if (count <= 0 || destination == nullptr)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    int64_t remaining = count;
    if (!CursorInBlock())
        FillBlock();
    while (length_ - offset_ < remaining) {
        const int64_t available = std::max<int64_t>(0, length_ - offset_);
        if (available > 0) {
            std::memcpy(out, block_.get() + offset_, static_cast<size_t>(available));
            out += available;
            remaining -= available;
        }
        offset_ = length_;
        if (!FillBlock())
            break;
    }
    if (remaining > 0 && offset_ >= 0 && length_ - offset_ >= remaining) {
        std::memcpy(out, block_.get() + offset_, static_cast<size_t>(remaining));
        offset_ += remaining;
        remaining = 0;
    }
    return static_cast<int32_t>(count - remaining);
}

bool InputBuffer::SkipLineEnd()
{
    if (length_ <= 0)
        return false;
    for (uint8_t expected : {uint8_t(' '), uint8_t('\r'), uint8_t('\n')}) {
        if (Peek() == expected)
            ++offset_;
    }
    return true;
}

MemoryInputBuffer::MemoryInputBuffer(const void* source, int32_t length)
    : InputBuffer(length > 0 ? length : 4096), sourceLength_(length > 0 && source != nullptr ? length : 0)
{
    length_ = sourceLength_;
    block_.reset(new uint8_t[static_cast<size_t>(blockSize_)]);
    if (sourceLength_ > 0)
        std::memcpy(block_.get(), source, static_cast<size_t>(sourceLength_));
}

MemoryInputBuffer::MemoryInputBuffer(const void* source, int32_t length, Borrowed)
    : InputBuffer(length > 0 ? length : 4096), sourceLength_(length > 0 && source != nullptr ? length : 0)
{
    length_ = sourceLength_;
    if (sourceLength_ > 0) {
        block_ = std::unique_ptr<uint8_t[], InputBlockDeleter>(static_cast<uint8_t*>(const_cast<void*>(source)),
            InputBlockDeleter{false});
    }
}

void MemoryInputBuffer::Restore()
{
    if (savedCount_ == 0)
        return;
    offset_ = saved_[savedCount_--];
    // Past the end the length was dropped to 0; the whole copy is readable
    // again. (Only the copied bytes: an empty source has nothing to show.)
    if (length_ == 0)
        length_ = sourceLength_;
}

bool MemoryInputBuffer::FillBlock()
{
    // The whole source is the one block: there is never more to load. The
    // end of the data shows as a block length of 0, and the position keeps
    // counting from the end of the source, so that a mark taken there
    // restores to the end rather than to the first byte.
    endBase_ = offset_ < 0 ? 0 : sourceLength_;
    offset_ = 0;
    length_ = 0;
    return false;
}

bool MemoryInputBuffer::FillPreviousBlock()
{
    endBase_ = 0;
    offset_ = 0;
    length_ = 0;
    return false;
}

FileInputBuffer::FileInputBuffer(Common::File* file, int64_t startOffset, int32_t blockSize)
    : InputBuffer(blockSize), file_(file), blockStart_(startOffset)
{
    saved_[0] = startOffset;
    FillBlock();
}

int64_t FileInputBuffer::FileSize() const
{
    int64_t size = 0;
    if (file_ == nullptr || !file_->GetSize(size))
        return 0;
    return size;
}

// Reads count bytes at start into the block; the length is what was read.
bool FileInputBuffer::LoadBlock(int64_t start, int64_t count)
{
    length_ = 0;
    if (file_ == nullptr || start < 0 || count <= 0)
        return false;
    if (!block_)
        block_.reset(new uint8_t[static_cast<size_t>(blockSize_)]);
    int32_t got = 0;
    const auto wanted = static_cast<int32_t>(std::min<int64_t>(count, blockSize_));
    if (!file_->ReadAt(block_.get(), wanted, start, got) || got <= 0)
        return false;
    length_ = got;
    return true;
}

bool FileInputBuffer::FillBlock()
{
    blockStart_ += offset_;
    offset_ = 0;
    // A read at or past the end of the file loads nothing: asking for the
    // file's size first would only add a system call to every block.
    return LoadBlock(blockStart_, blockSize_);
}

bool FileInputBuffer::FillPreviousBlock()
{
    if (blockStart_ <= 0) {
        length_ = 0;
        return false;
    }
    const int64_t current = blockStart_ + offset_;
    const int64_t newStart = std::max<int64_t>(0, blockStart_ - blockSize_);
    blockStart_ = newStart;
    if (!LoadBlock(newStart, current - newStart + 1)) {
        offset_ = 0;
        return false;
    }
    offset_ = length_ - 1;
    return true;
}

void FileInputBuffer::Restore()
{
    const int64_t target = saved_[savedCount_];
    if (static_cast<uint64_t>(target - blockStart_) < static_cast<uint64_t>(length_)) {
        offset_ = target - blockStart_;
    } else {
        offset_ = 0;
        length_ = 0;
        blockStart_ = target;
        FillBlock();
    }
    if (savedCount_ > 0)
        --savedCount_;
}

bool FileInputBuffer::AtEnd()
{
    if (file_ == nullptr || !file_->IsOpen())
        return true;
    if (offset_ < length_)
        return false;
    return GetPosition() >= FileSize();
}

} // namespace Core
