#pragma once
// Code tables of CCITT fax coding: the run-length codes of white and black
// runs and the two-dimensional mode codes, looked up by the next 13 bits.
#include <cstdint>

namespace Core::ccitt {

struct RunCode {
    int16_t run;   // run length, -1 for no code
    int8_t length; // code length in bits, 0 for no code
};

enum Mode : int8_t {
    kModeInvalid = -1,
    kModePass = 0,
    kModeHorizontal = 1,
    kModeVertical0 = 2, // vertical modes: kModeVertical0 + offset, offsets -3..3
};

struct ModeCode {
    int8_t mode;   // kModePass, kModeHorizontal, kModeVertical0 + offset (offset -3..3) or kModeInvalid
    int8_t offset; // for vertical modes
    int8_t length;
};

constexpr int kLookupBits = 13;
constexpr int kModeLookupBits = 7;
constexpr uint32_t kEndOfLine = 1; // 000000000001
constexpr int kEndOfLineLength = 12;

// `bits` holds the next kLookupBits bits of the input, most significant first.
const RunCode& LookupRun(bool black, uint32_t bits);
// `bits` holds the next kModeLookupBits bits.
const ModeCode& LookupMode(uint32_t bits);

// For tests: the run codes as (run, code, length), white first; false at the end.
bool RunCodeAt(bool black, int index, int& run, uint32_t& code, int& length);

} // namespace Core::ccitt
