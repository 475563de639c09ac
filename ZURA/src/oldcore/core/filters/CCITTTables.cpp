/*
 * Turns the fax run-length and mode codes, written below as strings of 0 and 1, into
 * direct-indexed tables, so that a decoder finds a code with one array access instead of matching
 * bit by bit. The strings are the single source: the tables are built from them once, on the first
 * lookup, and stay unchanged afterwards. Lookups take the next input bits left-aligned in a
 * fixed-width window and answer with the entry and its true code length, which the caller uses to
 * advance. RunCodeAt goes the other way and reads the strings themselves, listing the run codes
 * one by one.
 */
#include "filters/CCITTTables.h"

#include <array>
#include <cstring>

namespace Core::ccitt {
namespace {

struct CodeText {
    // Run length in pixels; it must fit int16_t, because Fill narrows it.
    int run;
    // Text rather than a number, since leading zeros count: "0011" and "00011" have the same value
    // but are different codes.
    const char* bits;
};

// Terminating codes 0..63, make-up codes 64..1728 (ITU-T T.4).
const CodeText kWhite[] = {
    {0, "00110101"},
    {1, "000111"},
    {2, "0111"},
    {3, "1000"},
    {4, "1011"},
    {5, "1100"},
    {6, "1110"},
    {7, "1111"},
    {8, "10011"},
    {9, "10100"},
    {10, "00111"},
    {11, "01000"},
    {12, "001000"},
    {13, "000011"},
    {14, "110100"},
    {15, "110101"},
    {16, "101010"},
    {17, "101011"},
    {18, "0100111"},
    {19, "0001100"},
    {20, "0001000"},
    {21, "0010111"},
    {22, "0000011"},
    {23, "0000100"},
    {24, "0101000"},
    {25, "0101011"},
    {26, "0010011"},
    {27, "0100100"},
    {28, "0011000"},
    {29, "00000010"},
    {30, "00000011"},
    {31, "00011010"},
    {32, "00011011"},
    {33, "00010010"},
    {34, "00010011"},
    {35, "00010100"},
    {36, "00010101"},
    {37, "00010110"},
    {38, "00010111"},
    {39, "00101000"},
    {40, "00101001"},
    {41, "00101010"},
    {42, "00101011"},
    {43, "00101100"},
    {44, "00101101"},
    {45, "00000100"},
    {46, "00000101"},
    {47, "00001010"},
    {48, "00001011"},
    {49, "01010010"},
    {50, "01010011"},
    {51, "01010100"},
    {52, "01010101"},
    {53, "00100100"},
    {54, "00100101"},
    {55, "01011000"},
    {56, "01011001"},
    {57, "01011010"},
    {58, "01011011"},
    {59, "01001010"},
    {60, "01001011"},
    {61, "00110010"},
    {62, "00110011"},
    {63, "00110100"},
    {64, "11011"},
    {128, "10010"},
    {192, "010111"},
    {256, "0110111"},
    {320, "00110110"},
    {384, "00110111"},
    {448, "01100100"},
    {512, "01100101"},
    {576, "01101000"},
    {640, "01100111"},
    {704, "011001100"},
    {768, "011001101"},
    {832, "011010010"},
    {896, "011010011"},
    {960, "011010100"},
    {1024, "011010101"},
    {1088, "011010110"},
    {1152, "011010111"},
    {1216, "011011000"},
    {1280, "011011001"},
    {1344, "011011010"},
    {1408, "011011011"},
    {1472, "010011000"},
    {1536, "010011001"},
    {1600, "010011010"},
    {1664, "011000"},
    {1728, "010011011"},
};

// Keeps the same run order as kWhite, so that an index means the same run for either colour: entry
// 63 is run 63, entry 64 is run 64, entry 90 is run 1728.
const CodeText kBlack[] = {
    {0, "0000110111"},
    {1, "010"},
    {2, "11"},
    {3, "10"},
    {4, "011"},
    {5, "0011"},
    {6, "0010"},
    {7, "00011"},
    {8, "000101"},
    {9, "000100"},
    {10, "0000100"},
    {11, "0000101"},
    {12, "0000111"},
    {13, "00000100"},
    {14, "00000111"},
    {15, "000011000"},
    {16, "0000010111"},
    {17, "0000011000"},
    {18, "0000001000"},
    {19, "00001100111"},
    {20, "00001101000"},
    {21, "00001101100"},
    {22, "00000110111"},
    {23, "00000101000"},
    {24, "00000010111"},
    {25, "00000011000"},
    {26, "000011001010"},
    {27, "000011001011"},
    {28, "000011001100"},
    {29, "000011001101"},
    {30, "000001101000"},
    {31, "000001101001"},
    {32, "000001101010"},
    {33, "000001101011"},
    {34, "000011010010"},
    {35, "000011010011"},
    {36, "000011010100"},
    {37, "000011010101"},
    {38, "000011010110"},
    {39, "000011010111"},
    {40, "000001101100"},
    {41, "000001101101"},
    {42, "000011011010"},
    {43, "000011011011"},
    {44, "000001010100"},
    {45, "000001010101"},
    {46, "000001010110"},
    {47, "000001010111"},
    {48, "000001100100"},
    {49, "000001100101"},
    {50, "000001010010"},
    {51, "000001010011"},
    {52, "000000100100"},
    {53, "000000110111"},
    {54, "000000111000"},
    {55, "000000100111"},
    {56, "000000101000"},
    {57, "000001011000"},
    {58, "000001011001"},
    {59, "000000101011"},
    {60, "000000101100"},
    {61, "000001011010"},
    {62, "000001100110"},
    {63, "000001100111"},
    {64, "0000001111"},
    {128, "000011001000"},
    {192, "000011001001"},
    {256, "000001011011"},
    {320, "000000110011"},
    {384, "000000110100"},
    {448, "000000110101"},
    {512, "0000001101100"},
    {576, "0000001101101"},
    {640, "0000001001010"},
    {704, "0000001001011"},
    {768, "0000001001100"},
    {832, "0000001001101"},
    {896, "0000001110010"},
    {960, "0000001110011"},
    {1024, "0000001110100"},
    {1088, "0000001110101"},
    {1152, "0000001110110"},
    {1216, "0000001110111"},
    {1280, "0000001010010"},
    {1344, "0000001010011"},
    {1408, "0000001010100"},
    {1472, "0000001010101"},
    {1536, "0000001011010"},
    {1600, "0000001011011"},
    {1664, "0000001100100"},
    {1728, "0000001100101"},
};

// Extended make-up codes, shared by both colours.
const CodeText kExtended[] = {
    {1792, "00000001000"},
    {1856, "00000001100"},
    {1920, "00000001101"},
    {1984, "000000010010"},
    {2048, "000000010011"},
    {2112, "000000010100"},
    {2176, "000000010101"},
    {2240, "000000010110"},
    {2304, "000000010111"},
    {2368, "000000011100"},
    {2432, "000000011101"},
    {2496, "000000011110"},
    {2560, "000000011111"},
};

struct ModeText {
    int8_t mode;
    // Distance in pixels from b1 to the new changing element, positive to the right; DecodeGeneral
    // computes a1 = b1 + offset.
    int8_t offset;
    const char* bits;
};

// The seven vertical codes share one mode value and differ only in offset, so a decoder needs one
// branch for all of them.
const ModeText kModes[] = {
    {kModePass, 0, "0001"},
    {kModeHorizontal, 0, "001"},
    {kModeVertical0, 0, "1"},
    {kModeVertical0, 1, "011"},
    {kModeVertical0, 2, "000011"},
    {kModeVertical0, 3, "0000011"},
    {kModeVertical0, -1, "010"},
    {kModeVertical0, -2, "000010"},
    {kModeVertical0, -3, "0000010"},
};

// Gives the code right-aligned, first character highest: "0111" becomes 7 with length 4. The
// length has to travel with the value, which no longer shows the leading zeros.
uint32_t Parse(const char* bits, int& length)
{
    length = int(std::strlen(bits));
    uint32_t v = 0;
    for (int i = 0; i < length; ++i)
        v = (v << 1) | uint32_t(bits[i] == '1');
    return v;
}

struct Tables {
    std::array<RunCode, 1u << kLookupBits> white;
    std::array<RunCode, 1u << kLookupBits> black;
    std::array<ModeCode, 1u << kModeLookupBits> modes;

    // Enters each code at every index that begins with it, so the bits following the code do not
    // matter. With a 13-bit window, white run 2 ("0111", value 7) starts at 7 << 9 = 3584 and
    // fills 512 entries, up to 4095. No code is the beginning of another in the same table, so
    // entries never overwrite each other.
    static void Fill(std::array<RunCode, 1u << kLookupBits>& table, const CodeText* codes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            int length = 0;
            const uint32_t code = Parse(codes[i].bits, length);
            // The shift must not be negative: kLookupBits has to be at least the longest code, 13
            // bits in kBlack.
            const uint32_t first = code << (kLookupBits - length);
            for (uint32_t j = 0; j < (1u << (kLookupBits - length)); ++j)
                table[first + j] = {int16_t(codes[i].run), int8_t(length)};
        }
    }

    Tables()
    {
        // Length 0 marks bit patterns that start no code. DecodeGeneral takes it as an error, and
        // DecodeSimple1D never matches it because its window holds at least one bit.
        white.fill({-1, 0});
        black.fill({-1, 0});
        modes.fill({kModeInvalid, 0, 0});
        Fill(white, kWhite, std::size(kWhite));
        Fill(white, kExtended, std::size(kExtended));
        Fill(black, kBlack, std::size(kBlack));
        Fill(black, kExtended, std::size(kExtended));
        for (const auto& m : kModes) {
            int length = 0;
            const uint32_t code = Parse(m.bits, length);
            // Same prefix filling as for runs: with a 7-bit window, "011" (value 3) covers entries
            // 48 to 63.
            const uint32_t first = code << (kModeLookupBits - length);
            for (uint32_t j = 0; j < (1u << (kModeLookupBits - length)); ++j)
                modes[first + j] = {m.mode, m.offset, int8_t(length)};
        }
    }
};

const Tables& GetTables()
{
    // Built on the first call; the language makes this initialisation thread-safe, and the
    // references handed out by the lookups stay valid until the program's static objects are
    // destroyed.
    static const Tables tables;
    return tables;
}

} // namespace

// The next input bit belongs at bit kLookupBits - 1, with shorter input padded by zeros below. The
// padding can complete a code, so callers compare the returned length with the number of bits they
// really have.
const RunCode& LookupRun(bool black, uint32_t bits)
{
    const Tables& t = GetTables();
    return black ? t.black[bits & ((1u << kLookupBits) - 1)] : t.white[bits & ((1u << kLookupBits) - 1)];
}

const ModeCode& LookupMode(uint32_t bits)
{
    return GetTables().modes[bits & ((1u << kModeLookupBits) - 1)];
}

// Indexes 0 to 90 are the colour's own codes and 91 to 103 the shared extended ones, so index 91
// gives run 1792. Any other index returns false and leaves the outputs untouched. The code comes
// back right-aligned, unlike the left-aligned bits the lookups expect.
bool RunCodeAt(bool black, int index, int& run, uint32_t& code, int& length)
{
    const CodeText* own = black ? kBlack : kWhite;
    const int ownCount = int(black ? std::size(kBlack) : std::size(kWhite));
    const CodeText* entry = nullptr;
    if (index < 0)
        return false;
    if (index < ownCount)
        entry = &own[index];
    else if (index - ownCount < int(std::size(kExtended)))
        entry = &kExtended[index - ownCount];
    else
        return false;
    run = entry->run;
    code = Parse(entry->bits, length);
    return true;
}

} // namespace Core::ccitt
