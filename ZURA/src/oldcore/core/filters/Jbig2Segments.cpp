#include "filters/Jbig2Segments.h"

#include "base/Limits.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Core {
namespace {

// Segment types by what their data starts with.
enum Jbig2SegmentType : uint8_t {
    kSymbolDictionary = 0,
    kIntermediateTextRegion = 4,
    kImmediateTextRegion = 6,
    kImmediateLosslessTextRegion = 7,
    kPatternDictionary = 16,
    kIntermediateHalftoneRegion = 20,
    kImmediateHalftoneRegion = 22,
    kImmediateLosslessHalftoneRegion = 23,
    kIntermediateGenericRegion = 36,
    kImmediateGenericRegion = 38,
    kImmediateLosslessGenericRegion = 39,
    kIntermediateRefinementRegion = 40,
    kImmediateRefinementRegion = 42,
    kImmediateLosslessRefinementRegion = 43,
    kPageInformation = 48,
};

constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
// A region's data starts with its width, height, x, y and combination flags.
constexpr int64_t kRegionInfoBytes = 17;

struct Segment {
    uint8_t type = 0;
    const uint8_t* data = nullptr;
    int64_t length = 0; // the bytes of data present (the announced length, cut at the end)
    bool lengthKnown = true;
};

uint32_t BigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

class Reader {
public:
    Reader(const uint8_t* data, int64_t length) : data_(data), length_(length) {}

    bool Has(int64_t count) const { return count >= 0 && position_ <= length_ - count; }
    uint32_t Read(int bytes)
    {
        const uint32_t value = BigEndian(Here(), bytes);
        position_ += bytes;
        return value;
    }
    void Skip(int64_t count) { position_ += count; }
    int64_t Left() const { return length_ - position_; }
    const uint8_t* Here() const { return data_ + position_; }

private:
    const uint8_t* data_;
    int64_t length_;
    int64_t position_ = 0;
};

constexpr int64_t kKeptReferences = 64;

// One segment as it stands in the data: its header's parts and its data.
struct RawSegment {
    uint32_t number = 0;
    uint8_t flags = 0;
    uint8_t retention = 0; // the short form's retain bit of the segment itself
    std::vector<uint32_t> referred;
    const uint8_t* header = nullptr;
    int64_t headerLength = 0;
    int64_t pageBytes = 1;
    uint32_t page = 0;
    const uint8_t* data = nullptr;
    int64_t length = 0;
    bool lengthKnown = true;
};

bool ReadRawSegment(Reader& in, RawSegment& segment)
{
    if (!in.Has(6))
        return false;
    segment.header = in.Here();
    const uint8_t* start = in.Here();
    segment.number = in.Read(4);
    segment.flags = uint8_t(in.Read(1));
    int64_t count = in.Here()[0] >> 5;
    if (count == 7) {
        if (!in.Has(4))
            return false;
        count = in.Read(4) & 0x1FFFFFFF;
        if (!in.Has((count + 8) / 8))
            return false;
        segment.retention = in.Here()[0] & 1;
        in.Skip((count + 8) / 8);
    } else if (count > 4) {
        return false;
    } else {
        segment.retention = uint8_t(in.Read(1) & 1);
    }
    const int referenceBytes = segment.number <= 256 ? 1 : segment.number <= 65536 ? 2 : 4;
    segment.pageBytes = (segment.flags & 0x40) ? 4 : 1;
    if (!in.Has(count * referenceBytes + segment.pageBytes + 4))
        return false;
    // Only a few referred-to segments are kept: a refinement refers to one,
    // and a list of thousands (a text region's dictionaries) is not looked at.
    segment.referred.clear();
    if (count <= kKeptReferences) {
        for (int64_t i = 0; i < count; ++i)
            segment.referred.push_back(in.Read(referenceBytes));
    } else {
        in.Skip(count * referenceBytes);
    }
    segment.page = in.Read(int(segment.pageBytes));
    const uint32_t announced = in.Read(4);
    segment.headerLength = in.Here() - start;
    segment.data = in.Here();
    segment.lengthKnown = announced != kUnknownLength;
    segment.length = segment.lengthKnown ? std::min<int64_t>(announced, in.Left()) : in.Left();
    in.Skip(segment.length);
    return true;
}

// The segments whose headers can be read, in order. A segment of unknown
// length (an immediate generic region) runs to the end of the data.
std::vector<Segment> ReadSegments(const uint8_t* data, int64_t length)
{
    std::vector<Segment> segments;
    Reader in(data, length);
    RawSegment raw;
    while (ReadRawSegment(in, raw)) {
        segments.push_back(Segment{uint8_t(raw.flags & 0x3F), raw.data, raw.length, raw.lengthKnown});
        if (!raw.lengthKnown)
            break;
    }
    return segments;
}

bool IsRegion(uint8_t type)
{
    switch (type) {
    case kIntermediateTextRegion:
    case kImmediateTextRegion:
    case kImmediateLosslessTextRegion:
    case kIntermediateHalftoneRegion:
    case kImmediateHalftoneRegion:
    case kImmediateLosslessHalftoneRegion:
    case kIntermediateGenericRegion:
    case kImmediateGenericRegion:
    case kImmediateLosslessGenericRegion:
    case kIntermediateRefinementRegion:
    case kImmediateRefinementRegion:
    case kImmediateLosslessRefinementRegion: return true;
    default: return false;
    }
}

bool IsTextRegion(uint8_t type)
{
    return type == kIntermediateTextRegion || type == kImmediateTextRegion || type == kImmediateLosslessTextRegion;
}

bool IsHalftoneRegion(uint8_t type)
{
    return type == kIntermediateHalftoneRegion || type == kImmediateHalftoneRegion
        || type == kImmediateLosslessHalftoneRegion;
}

// The number of glyphs a text region places, or -1 when its header is cut.
int64_t TextRegionInstances(const Segment& s)
{
    int64_t at = kRegionInfoBytes;
    if (s.length < at + 2)
        return -1;
    const uint32_t flags = BigEndian(s.data + at, 2);
    at += 2;
    if (flags & 0x0001) // Huffman table selection
        at += 2;
    if ((flags & 0x0002) && !(flags & 0x8000)) // refinement with adaptive template pixels
        at += 4;
    return s.length < at + 4 ? -1 : int64_t(BigEndian(s.data + at, 4));
}

// The cells of a halftone region's grid, or -1 when its header is cut.
int64_t HalftoneCells(const Segment& s)
{
    const int64_t at = kRegionInfoBytes + 1;
    if (s.length < at + 8)
        return -1;
    const uint64_t cells = uint64_t(BigEndian(s.data + at, 4)) * BigEndian(s.data + at + 4, 4);
    return int64_t(std::min<uint64_t>(cells, uint64_t(INT64_MAX)));
}

// The symbols a dictionary exports and makes, or false when its header is
// cut.
bool SymbolCounts(const Segment& s, int64_t& exported, int64_t& made)
{
    if (s.length < 2)
        return false;
    const uint32_t flags = BigEndian(s.data, 2);
    int64_t at = 2;
    if (!(flags & 0x0001)) // arithmetic coding: adaptive template pixels
        at += ((flags >> 10) & 3) == 0 ? 8 : 2;
    if ((flags & 0x0002) && !(flags & 0x1000)) // refinement with adaptive template pixels
        at += 4;
    if (s.length < at + 8)
        return false;
    exported = BigEndian(s.data + at, 4);
    made = BigEndian(s.data + at + 4, 4);
    return true;
}

} // namespace

bool Jbig2WorkFits(const uint8_t* data, int64_t length, int64_t pixelLimit)
{
    if (!data || length <= 0)
        return false;
    const std::vector<Segment> segments = ReadSegments(data, length);

    // The page: the largest one described. A page of open height (striped)
    // may grow to what the pixel limit allows.
    int64_t pageWidth = 0, pageHeight = 0;
    for (const Segment& s : segments) {
        if (s.type != kPageInformation || s.length < 8)
            continue;
        const int64_t width = BigEndian(s.data, 4);
        int64_t height = BigEndian(s.data + 4, 4);
        if (width == 0 || width > pixelLimit)
            continue;
        if (height == kUnknownLength || height > pixelLimit / width)
            height = pixelLimit / width;
        if (width * height > pageWidth * pageHeight) {
            pageWidth = width;
            pageHeight = height;
        }
    }
    const int64_t pageArea = pageWidth * pageHeight;
    if (pageArea == 0)
        return false;

    // Region sides are checked against the page's before they are
    // multiplied: every product below stays within the pixel limit.
    int64_t budget = Limits::kMaxJbig2PageCoverage * pageArea;
    int64_t symbols = 0;
    for (const Segment& s : segments) {
        if (s.type == kSymbolDictionary) {
            int64_t exported = 0, made = 0;
            if (SymbolCounts(s, exported, made)) {
                symbols += made;
                if (exported > pageArea || made > pageArea || symbols > pageArea)
                    return false;
            }
            continue;
        }
        if (s.type == kPatternDictionary) {
            if (s.length >= 7 && int64_t(BigEndian(s.data + 3, 4)) + 1 > pageArea)
                return false;
            continue;
        }
        if (!IsRegion(s.type) || s.length < kRegionInfoBytes)
            continue;
        const int64_t width = BigEndian(s.data, 4);
        // A generic region of unknown length may leave its height open.
        const int64_t height = s.lengthKnown ? int64_t(BigEndian(s.data + 4, 4)) : 1;
        if (width > pageWidth || height > pageHeight)
            return false;
        const int64_t area = width * height;
        budget -= area;
        if (budget < 0)
            return false;
        const int64_t count = IsTextRegion(s.type) ? TextRegionInstances(s)
            : IsHalftoneRegion(s.type)             ? HalftoneCells(s)
                                                   : 0;
        if (count > area)
            return false;
        budget -= std::max<int64_t>(count, 0);
        if (budget < 0)
            return false;
    }
    return true;
}

namespace {

void PutBigEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// The segment with a new type, no referred-to segments and, for a region,
// the given combination operator (-1 keeps its own).
void PutRewritten(std::string& out, const RawSegment& segment, uint8_t type, int combination)
{
    PutBigEndian(out, segment.number, 4);
    out.push_back(char((segment.flags & 0xC0) | type));
    out.push_back(char(segment.retention));
    PutBigEndian(out, segment.page, int(segment.pageBytes));
    PutBigEndian(out, segment.lengthKnown ? uint32_t(segment.length) : kUnknownLength, 4);
    std::string data(reinterpret_cast<const char*>(segment.data), size_t(segment.length));
    if (combination >= 0 && data.size() >= size_t(kRegionInfoBytes))
        data[kRegionInfoBytes - 1] = char((uint8_t(data[kRegionInfoBytes - 1]) & ~0x07) | combination);
    out += data;
}

constexpr int kCombinationReplace = 4;

} // namespace

std::string Jbig2WithImmediateRegions(const uint8_t* data, int64_t length)
{
    if (!data || length <= 0)
        return {};
    bool intermediate = false;
    for (const Segment& s : ReadSegments(data, length))
        intermediate = intermediate || s.type == kIntermediateGenericRegion;
    if (!intermediate)
        return {};
    // The regions some refinement refines: an intermediate region no
    // refinement refers to is never shown, and is left out.
    std::set<uint32_t> refined;
    {
        Reader look(data, length);
        RawSegment segment;
        while (ReadRawSegment(look, segment) && segment.lengthKnown) {
            const uint8_t type = segment.flags & 0x3F;
            if (type == kIntermediateRefinementRegion || type == kImmediateRefinementRegion
                || type == kImmediateLosslessRefinementRegion)
                refined.insert(segment.referred.begin(), segment.referred.end());
        }
    }
    std::string out;
    std::set<uint32_t> placed; // regions now put on the page in place of their results
    Reader in(data, length);
    RawSegment segment;
    int64_t consumed = 0;
    while (ReadRawSegment(in, segment)) {
        const uint8_t type = segment.flags & 0x3F;
        const bool refinesPlaced = std::any_of(segment.referred.begin(), segment.referred.end(),
            [&](uint32_t number) { return placed.count(number) != 0; });
        if (type == kIntermediateGenericRegion) {
            if (refined.count(segment.number) != 0) {
                PutRewritten(out, segment, kImmediateGenericRegion, kCombinationReplace);
                placed.insert(segment.number);
            }
        } else if (type == kIntermediateRefinementRegion && refinesPlaced) {
            PutRewritten(out, segment, kImmediateRefinementRegion, kCombinationReplace);
            placed.insert(segment.number);
        } else if ((type == kImmediateRefinementRegion || type == kImmediateLosslessRefinementRegion)
            && refinesPlaced) {
            // The region it refines stands on the page now: the refinement
            // takes its place there rather than combining with it.
            PutRewritten(out, segment, type, kCombinationReplace);
        } else {
            out.append(reinterpret_cast<const char*>(segment.header), size_t(segment.headerLength + segment.length));
        }
        consumed = in.Here() - data;
        if (!segment.lengthKnown)
            break;
    }
    // What cannot be read as a segment goes on as it was: the decoder ends
    // there as it would have.
    if (consumed < length)
        out.append(reinterpret_cast<const char*>(data + consumed), size_t(length - consumed));
    return out;
}

} // namespace Core
