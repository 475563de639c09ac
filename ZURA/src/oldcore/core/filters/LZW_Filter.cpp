#include "filters/LZW_Filter.h"

#include "filters/ByteSink.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Core {

CLZW_Filter::CLZW_Filter(int32_t predictor, int32_t columns, int32_t colors, int32_t bitsPerComponent,
    int32_t earlyChange)
    : CPredictor_Filter(predictor, columns, colors, bitsPerComponent)
    , m_earlyChange(earlyChange)
{
    for (int32_t i = 0; i < 256; ++i)
        m_table[i] = {1, -1, uint8_t(i)};
    ClearTable();
}

void CLZW_Filter::ClearTable()
{
    m_nextCode = 258;
    m_codeWidth = 9;
    m_sequenceLength = 0;
    m_sequenceIndex = 0;
    m_first = true;
}

bool CLZW_Filter::ReadCode(int32_t& code)
{
    while (m_bitCount < m_codeWidth) {
        if (m_sourcePosition >= m_sourceLength)
            return false;
        m_bitBuffer = (m_bitBuffer << 8) | m_source[m_sourcePosition++];
        m_bitCount += 8;
    }
    m_bitCount -= m_codeWidth;
    code = int32_t((m_bitBuffer >> m_bitCount) & ((1u << m_codeWidth) - 1u));
    return true;
}

bool CLZW_Filter::NextCode()
{
    int32_t code = 0;
    for (;;) {
        if (!ReadCode(code) || code == 257) {
            m_atEnd = true;
            return false;
        }
        if (code != 256)
            break;
        ClearTable();
    }
    if (m_nextCode >= kTableSize)
        ClearTable();

    if (code < 256) {
        m_sequence[0] = uint8_t(code);
        m_sequenceLength = 1;
    } else if (code < m_nextCode) {
        // Rebuild the string backwards by following the prefixes.
        const int32_t length = m_table[code].length;
        int32_t c = code;
        for (int32_t i = length - 1; i >= 0; --i) {
            m_sequence[i] = m_table[c].tail;
            c = m_table[c].head;
        }
        m_sequenceLength = length;
    } else if (code == m_nextCode && !m_first && m_sequenceLength > 0 && m_sequenceLength < kTableSize) {
        // The string being defined: the previous one plus its own first byte.
        m_sequence[m_sequenceLength] = m_sequence[0];
        ++m_sequenceLength;
    } else {
        m_failed = true;
        m_atEnd = true;
        return false;
    }

    m_newByte = m_sequence[0];
    if (!m_first) {
        m_table[m_nextCode] = {m_table[m_previousCode].length + 1, m_previousCode, uint8_t(m_newByte)};
        ++m_nextCode;
        const int32_t reach = m_nextCode + m_earlyChange;
        if (reach == 512)
            m_codeWidth = 10;
        else if (reach == 1024)
            m_codeWidth = 11;
        else if (reach == 2048)
            m_codeWidth = 12;
    }
    m_first = false;
    m_previousCode = code;
    m_sequenceIndex = 0;
    return true;
}

int CLZW_Filter::GetRawByte()
{
    if (m_atEnd)
        return -1;
    if (m_sequenceIndex >= m_sequenceLength && !NextCode())
        return -1;
    return m_sequence[m_sequenceIndex++];
}

int32_t CLZW_Filter::GetRawBytes(uint8_t* dest, int32_t count)
{
    int32_t done = 0;
    while (done < count && !m_atEnd) {
        if (m_sequenceIndex >= m_sequenceLength && !NextCode())
            break;
        const int32_t n = std::min(count - done, m_sequenceLength - m_sequenceIndex);
        std::memcpy(dest + done, m_sequence + m_sequenceIndex, size_t(n));
        m_sequenceIndex += n;
        done += n;
    }
    return done;
}

bool CLZW_Filter::DecodeBytes(const uint8_t* data, int32_t length, uint8_t*& out, int32_t& outLength)
{
    out = nullptr;
    outLength = 0;
    m_source = data;
    m_sourceLength = data && length > 0 ? length : 0;
    m_sourcePosition = 0;
    detail::ByteSink sink(int64_t(m_sourceLength) * 2);
    DrainTo(sink, 16384);
    sink.Release(out, outLength);
    return !m_failed && !sink.Overflowed() && !RowRejected();
}

} // namespace Core
