/*
 * Formats numbers as PDF text and gathers written bytes into blocks of a fixed size. Bytes are
 * copied into block_, and a full block goes to the virtual FlushBlock, which keeps it in a list or
 * appends it to a file and sets position_ back to 0. bytesWritten_ runs on across blocks, so
 * GetSize can serve as an offset, while position_ tells only how much of the current block is in
 * use. Reading back goes from GetString through GetData to the virtual CopyData.
 */
#include "cos/OutputBuffer.h"

#include "base/Core_Exception.h"
#include "base/File.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace Core {

std::string IntegerToString(int64_t value)
{
    // The longest 64-bit value, the minimum, takes 20 characters with its sign, so the conversion
    // cannot run out of room and its error code needs no check.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string RealToString(double value)
{
    if (value == 0 || !std::isfinite(value))
        return "0";
    // The largest double has 309 integer digits; with the point and six
    // decimals the text fits comfortably.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0";
    std::string s(text, result.ptr);
    // The zero before the point goes, but the sign stays: "-0.250000" becomes "-.250000" and ends
    // as "-.25".
    if (s.compare(0, 3, "-0.") == 0)
        s.erase(1, 1);
    else if (s.compare(0, 2, "0.") == 0)
        s.erase(0, 1);
    // Every text has a point here, so trailing zeros are decimals.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    // A whole number has lost all its decimals by now: 100 went from "100.000000" to "100." and
    // must not keep the bare point.
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    // Values that round to zero end up here: 0.0000001 went from ".000000" to "." to nothing, and
    // its negative left only "-".
    if (s.empty() || s == "-")
        return "0";
    return s;
}

// A negative size selects 1024 as well. The size must be positive, or the whole-block loop in
// Write would never use up its input.
OutputBuffer::OutputBuffer(int32_t blockSize)
    : blockSize_(blockSize > 0 ? blockSize : 1024), block_(new uint8_t[static_cast<size_t>(blockSize_)])
{
}

OutputBuffer::~OutputBuffer() = default;

int64_t OutputBuffer::Write(const void* data, int64_t length)
{
    if (length <= 0 || data == nullptr)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Counted in 64 bits: position plus length passes 2^31 for large writes.
    int64_t remaining = length;
    // With blocks of 1024, position 1000 and 3000 bytes to write, room is 24: those fill the
    // block, two whole blocks follow and 928 bytes stay pending. Room is 0 when WriteChar has just
    // filled the block.
    const int64_t room = blockSize_ - position_;
    if (remaining <= room) {
        std::memcpy(block_.get() + position_, bytes, static_cast<size_t>(remaining));
        position_ += static_cast<int32_t>(remaining);
        bytesWritten_ += length;
        // An exactly filled block is handed on at once, so Write always leaves at least one free
        // byte in the block.
        if (position_ == blockSize_)
            FlushBlock();
        return length;
    }
    // Fill the block, hand it on, then pass whole blocks, keeping the rest.
    std::memcpy(block_.get() + position_, bytes, static_cast<size_t>(room));
    bytes += room;
    remaining -= room;
    position_ = blockSize_;
    bytesWritten_ += room;
    FlushBlock();
    while (remaining >= blockSize_) {
        // The block pointer is fetched anew each time, because FlushBlock of the memory kind
        // replaces block_.
        std::memcpy(block_.get(), bytes, static_cast<size_t>(blockSize_));
        bytes += blockSize_;
        remaining -= blockSize_;
        position_ = blockSize_;
        bytesWritten_ += blockSize_;
        FlushBlock();
    }
    std::memcpy(block_.get(), bytes, static_cast<size_t>(remaining));
    position_ = static_cast<int32_t>(remaining);
    bytesWritten_ += remaining;
    return length;
}

void OutputBuffer::WriteString(const char* text)
{
    if (text != nullptr)
        Write(text, static_cast<int64_t>(std::strlen(text)));
}

void OutputBuffer::WriteString(const std::string& text)
{
    Write(text.data(), static_cast<int64_t>(text.size()));
}

void OutputBuffer::WriteInteger(int64_t value)
{
    WriteString(IntegerToString(value));
}

void OutputBuffer::WriteReal(double value)
{
    WriteString(RealToString(value));
}

bool OutputBuffer::CopyData(uint8_t** data, int32_t* size)
{
    if (position_ == 0)
        return true;
    if (*data == nullptr) {
        *data = new uint8_t[static_cast<size_t>(position_)];
        *size = 0;
    }
    // An array passed in by the caller must have room for position_ more bytes behind *size; it is
    // not enlarged here.
    std::memcpy(*data + *size, block_.get(), static_cast<size_t>(position_));
    *size += position_;
    return true;
}

uint8_t* OutputBuffer::GetData(int32_t& size)
{
    uint8_t* data = nullptr;
    size = 0;
    if (!CopyData(&data, &size)) {
        delete[] data;
        size = 0;
        return nullptr;
    }
    return data;
}

std::string OutputBuffer::GetString()
{
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> data(GetData(size));
    if (!data)
        return {};
    return std::string(reinterpret_cast<const char*>(data.get()), static_cast<size_t>(size));
}

std::string OutputBuffer::TakeString()
{
    std::string text = GetString();
    position_ = 0;
    return text;
}

void OutputBuffer::Flush(const std::u16string& path)
{
    Common::File file;
    if (!file.Open(path, false) && !file.Create(path))
        CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot open file.");
    if (file.Seek(0) != 0 || !file.WriteAll(block_.get(), position_))
        CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot write to the file");
    // Cuts off what is left of a longer file that was already at this path.
    if (!file.SetEndOfFile())
        CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot write to the file");
    // Reached only after a complete write, so a failed Flush leaves the bytes in the block.
    position_ = 0;
    file.Close();
}

CMemory_Output_Buffer::CMemory_Output_Buffer(int32_t blockSize) : OutputBuffer(blockSize) {}

CMemory_Output_Buffer::~CMemory_Output_Buffer() = default;

void CMemory_Output_Buffer::FlushBlock()
{
    // The block is stored without a length. CopyData takes every stored block as blockSize_ bytes,
    // so this may be called only when the block is full.
    fullBlocks_.push_back(std::move(block_));
    block_.reset(new uint8_t[static_cast<size_t>(blockSize_)]);
    position_ = 0;
}

bool CMemory_Output_Buffer::CopyData(uint8_t** data, int32_t* size)
{
    // The sizes of this interface are 32-bit; a larger buffer has no answer.
    if (bytesWritten_ > INT32_MAX)
        return false;
    *size = static_cast<int32_t>(fullBlocks_.size()) * blockSize_;
    // The array is made large enough for the pending bytes too: with 2500 bytes in blocks of 1024,
    // two full blocks fill 2048 and the last 452 are added below.
    if (*size != 0) {
        if (*data == nullptr)
            *data = new uint8_t[static_cast<size_t>(bytesWritten_)];
        uint8_t* out = *data;
        for (const auto& block : fullBlocks_) {
            std::memcpy(out, block.get(), static_cast<size_t>(blockSize_));
            out += blockSize_;
        }
    }
    if (position_ > 0) {
        if (*data == nullptr) {
            *data = new uint8_t[static_cast<size_t>(position_)];
            *size = 0;
        }
        std::memcpy(*data + *size, block_.get(), static_cast<size_t>(position_));
        *size += position_;
    }
    return true;
}

namespace {

int64_t CurrentFileSize(Common::File* file)
{
    int64_t size = 0;
    if (file == nullptr || !file->IsOpen() || !file->GetSize(size))
        return 0;
    return size;
}

} // namespace

CFile_Output_Buffer::CFile_Output_Buffer(Common::File* file, int32_t blockSize) : OutputBuffer(blockSize), file_(file)
{
    // Counting from the existing size makes GetSize an offset in the file: after 20 bytes written
    // to a file of 500, it answers 520.
    bytesWritten_ = CurrentFileSize(file);
}

CFile_Output_Buffer::~CFile_Output_Buffer()
{
    if (file_ == nullptr)
        return;
    // The flush has to happen here, since FlushBlock is pure virtual in the base and this override
    // is out of reach once the base destructor runs.
    try {
        FlushBlock();
    } catch (const CCore_Exception&) {
        // Nothing can be reported from a destructor; FlushPending reports it.
    }
}

void CFile_Output_Buffer::FlushPending()
{
    FlushBlock();
}

void CFile_Output_Buffer::FlushBlock()
{
    // The position is reset before the write is tried, so after a failure the destructor finds
    // nothing pending and does not append the same bytes again.
    const int32_t pending = position_;
    position_ = 0;
    if (file_ == nullptr || !file_->IsOpen() || pending == 0)
        return;
    // Held over size, seek and write together, so that another user of the file taking the same
    // mutex cannot move the end or the file position in between.
    std::lock_guard<std::recursive_mutex> lock(file_->GetMutex());
    int64_t size = 0;
    const bool written = file_->GetSize(size) && file_->SeekTo(size) && file_->WriteAll(block_.get(), pending);
    if (!written)
        CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot write to the file");
}

} // namespace Core
