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
    if (s.compare(0, 3, "-0.") == 0)
        s.erase(1, 1);
    else if (s.compare(0, 2, "0.") == 0)
        s.erase(0, 1);
    // Every text has a point here, so trailing zeros are decimals.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s.empty() || s == "-")
        return "0";
    return s;
}

OutputBuffer::OutputBuffer(int32_t blockSize)
    : m_blockSize(blockSize > 0 ? blockSize : 1024), m_block(new uint8_t[static_cast<size_t>(m_blockSize)])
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
    const int64_t room = m_blockSize - m_position;
    if (remaining <= room) {
        std::memcpy(m_block.get() + m_position, bytes, static_cast<size_t>(remaining));
        m_position += static_cast<int32_t>(remaining);
        m_bytesWritten += length;
        if (m_position == m_blockSize)
            FlushBlock();
        return length;
    }
    // Fill the block, hand it on, then pass whole blocks, keeping the rest.
    std::memcpy(m_block.get() + m_position, bytes, static_cast<size_t>(room));
    bytes += room;
    remaining -= room;
    m_position = m_blockSize;
    m_bytesWritten += room;
    FlushBlock();
    while (remaining >= m_blockSize) {
        std::memcpy(m_block.get(), bytes, static_cast<size_t>(m_blockSize));
        bytes += m_blockSize;
        remaining -= m_blockSize;
        m_position = m_blockSize;
        m_bytesWritten += m_blockSize;
        FlushBlock();
    }
    std::memcpy(m_block.get(), bytes, static_cast<size_t>(remaining));
    m_position = static_cast<int32_t>(remaining);
    m_bytesWritten += remaining;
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
    if (m_position == 0)
        return true;
    if (*data == nullptr) {
        *data = new uint8_t[static_cast<size_t>(m_position)];
        *size = 0;
    }
    std::memcpy(*data + *size, m_block.get(), static_cast<size_t>(m_position));
    *size += m_position;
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
    m_position = 0;
    return text;
}

void OutputBuffer::Flush(const std::u16string& path)
{
    Common::File file;
    if (!file.Open(path, false) && !file.Create(path))
        CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot open file.");
    if (file.Seek(0) != 0 || !file.WriteAll(m_block.get(), m_position))
        CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot write to the file");
    if (!file.SetEndOfFile())
        CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot write to the file");
    m_position = 0;
    file.Close();
}

CMemory_Output_Buffer::CMemory_Output_Buffer(int32_t blockSize) : OutputBuffer(blockSize) {}

CMemory_Output_Buffer::~CMemory_Output_Buffer() = default;

void CMemory_Output_Buffer::FlushBlock()
{
    m_fullBlocks.push_back(std::move(m_block));
    m_block.reset(new uint8_t[static_cast<size_t>(m_blockSize)]);
    m_position = 0;
}

bool CMemory_Output_Buffer::CopyData(uint8_t** data, int32_t* size)
{
    // The sizes of this interface are 32-bit; a larger buffer has no answer.
    if (m_bytesWritten > INT32_MAX)
        return false;
    *size = static_cast<int32_t>(m_fullBlocks.size()) * m_blockSize;
    if (*size != 0) {
        if (*data == nullptr)
            *data = new uint8_t[static_cast<size_t>(m_bytesWritten)];
        uint8_t* out = *data;
        for (const auto& block : m_fullBlocks) {
            std::memcpy(out, block.get(), static_cast<size_t>(m_blockSize));
            out += m_blockSize;
        }
    }
    if (m_position > 0) {
        if (*data == nullptr) {
            *data = new uint8_t[static_cast<size_t>(m_position)];
            *size = 0;
        }
        std::memcpy(*data + *size, m_block.get(), static_cast<size_t>(m_position));
        *size += m_position;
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

CFile_Output_Buffer::CFile_Output_Buffer(Common::File* file, int32_t blockSize) : OutputBuffer(blockSize), m_file(file)
{
    m_bytesWritten = CurrentFileSize(file);
}

CFile_Output_Buffer::~CFile_Output_Buffer()
{
    if (m_file == nullptr)
        return;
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
    const int32_t pending = m_position;
    m_position = 0;
    if (m_file == nullptr || !m_file->IsOpen() || pending == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_file->GetMutex());
    int64_t size = 0;
    const bool written = m_file->GetSize(size) && m_file->SeekTo(size) && m_file->WriteAll(m_block.get(), pending);
    if (!written)
        CORE_THROW(CBuffer_Exception, ECE_WriteFailed, "Flush buffer. Cannot write to the file");
}

} // namespace Core
