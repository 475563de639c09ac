#include "cos/InputBuffer.h"

#include "base/Limits.h"
#include "base/File.h"

#include <algorithm>
#include <cstring>

namespace Core {

InputBuffer::InputBuffer(int32_t blockSize) : m_blockSize(blockSize > 0 ? blockSize : 4096) {}

InputBuffer::~InputBuffer() = default;

void InputBuffer::Mark()
{
    if (m_savedCount == Limits::kMaxInputBufferMarks)
        return;
    m_saved[++m_savedCount] = GetPosition();
}

int32_t InputBuffer::Read(void* destination, int32_t count)
{
    if (count <= 0 || destination == nullptr)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    int64_t remaining = count;
    if (!CursorInBlock())
        FillBlock();
    while (m_length - m_offset < remaining) {
        const int64_t available = std::max<int64_t>(0, m_length - m_offset);
        if (available > 0) {
            std::memcpy(out, m_block.get() + m_offset, static_cast<size_t>(available));
            out += available;
            remaining -= available;
        }
        m_offset = m_length;
        if (!FillBlock())
            break;
    }
    if (remaining > 0 && m_offset >= 0 && m_length - m_offset >= remaining) {
        std::memcpy(out, m_block.get() + m_offset, static_cast<size_t>(remaining));
        m_offset += remaining;
        remaining = 0;
    }
    return static_cast<int32_t>(count - remaining);
}

bool InputBuffer::SkipLineEnd()
{
    if (m_length <= 0)
        return false;
    for (uint8_t expected : {uint8_t(' '), uint8_t('\r'), uint8_t('\n')}) {
        if (Peek() == expected)
            ++m_offset;
    }
    return true;
}

MemoryInputBuffer::MemoryInputBuffer(const void* source, int32_t length)
    : InputBuffer(length > 0 ? length : 4096), m_sourceLength(length > 0 && source != nullptr ? length : 0)
{
    m_length = m_sourceLength;
    m_block.reset(new uint8_t[static_cast<size_t>(m_blockSize)]);
    if (m_sourceLength > 0)
        std::memcpy(m_block.get(), source, static_cast<size_t>(m_sourceLength));
}

MemoryInputBuffer::MemoryInputBuffer(const void* source, int32_t length, Borrowed)
    : InputBuffer(length > 0 ? length : 4096), m_sourceLength(length > 0 && source != nullptr ? length : 0)
{
    m_length = m_sourceLength;
    if (m_sourceLength > 0) {
        m_block = std::unique_ptr<uint8_t[], InputBlockDeleter>(static_cast<uint8_t*>(const_cast<void*>(source)),
            InputBlockDeleter{false});
    }
}

void MemoryInputBuffer::Restore()
{
    if (m_savedCount == 0)
        return;
    m_offset = m_saved[m_savedCount--];
    // Past the end the length was dropped to 0; the whole copy is readable
    // again. (Only the copied bytes: an empty source has nothing to show.)
    if (m_length == 0)
        m_length = m_sourceLength;
}

bool MemoryInputBuffer::FillBlock()
{
    // The whole source is the one block: there is never more to load. The
    // end of the data shows as a block length of 0, and the position keeps
    // counting from the end of the source, so that a mark taken there
    // restores to the end rather than to the first byte.
    m_endBase = m_offset < 0 ? 0 : m_sourceLength;
    m_offset = 0;
    m_length = 0;
    return false;
}

bool MemoryInputBuffer::FillPreviousBlock()
{
    m_endBase = 0;
    m_offset = 0;
    m_length = 0;
    return false;
}

FileInputBuffer::FileInputBuffer(Common::File* file, int64_t startOffset, int32_t blockSize)
    : InputBuffer(blockSize), m_file(file), m_blockStart(startOffset)
{
    m_saved[0] = startOffset;
    FillBlock();
}

int64_t FileInputBuffer::FileSize() const
{
    int64_t size = 0;
    if (m_file == nullptr || !m_file->GetSize(size))
        return 0;
    return size;
}

// Reads count bytes at start into the block; the length is what was read.
bool FileInputBuffer::LoadBlock(int64_t start, int64_t count)
{
    m_length = 0;
    if (m_file == nullptr || start < 0 || count <= 0)
        return false;
    if (!m_block)
        m_block.reset(new uint8_t[static_cast<size_t>(m_blockSize)]);
    int32_t got = 0;
    const auto wanted = static_cast<int32_t>(std::min<int64_t>(count, m_blockSize));
    if (!m_file->ReadAt(m_block.get(), wanted, start, got) || got <= 0)
        return false;
    m_length = got;
    return true;
}

bool FileInputBuffer::FillBlock()
{
    m_blockStart += m_offset;
    m_offset = 0;
    // A read at or past the end of the file loads nothing: asking for the
    // file's size first would only add a system call to every block.
    return LoadBlock(m_blockStart, m_blockSize);
}

bool FileInputBuffer::FillPreviousBlock()
{
    if (m_blockStart <= 0) {
        m_length = 0;
        return false;
    }
    const int64_t current = m_blockStart + m_offset;
    const int64_t newStart = std::max<int64_t>(0, m_blockStart - m_blockSize);
    m_blockStart = newStart;
    if (!LoadBlock(newStart, current - newStart + 1)) {
        m_offset = 0;
        return false;
    }
    m_offset = m_length - 1;
    return true;
}

void FileInputBuffer::Restore()
{
    const int64_t target = m_saved[m_savedCount];
    if (static_cast<uint64_t>(target - m_blockStart) < static_cast<uint64_t>(m_length)) {
        m_offset = target - m_blockStart;
    } else {
        m_offset = 0;
        m_length = 0;
        m_blockStart = target;
        FillBlock();
    }
    if (m_savedCount > 0)
        --m_savedCount;
}

bool FileInputBuffer::AtEnd()
{
    if (m_file == nullptr || !m_file->IsOpen())
        return true;
    if (m_offset < m_length)
        return false;
    return GetPosition() >= FileSize();
}

} // namespace Core
