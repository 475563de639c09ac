// What the image tests share: netpbm files, test pictures, a JBIG2 page
// built by hand, and codec outputs taken into vectors.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& data)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// A binary PGM (1 component) or PPM (3) of 8-bit samples.
struct Pnm {
    int width = 0, height = 0, components = 0;
    Bytes samples;
};

inline Bytes EncodePnm(const Pnm& pnm)
{
    const std::string header = std::string(pnm.components == 1 ? "P5" : "P6") + "\n" + std::to_string(pnm.width) + " "
        + std::to_string(pnm.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), pnm.samples.begin(), pnm.samples.end());
    return out;
}

// Reads P4 (bits, as stored), P5 and P6 with a maxval of 255; comment
// lines in the header are skipped. An unreadable file gives an empty Pnm.
inline Pnm ParsePnm(const Bytes& file)
{
    size_t at = 0;
    const auto token = [&]() {
        std::string word;
        while (at < file.size()) {
            const char c = char(file[at]);
            if (c == '#') {
                while (at < file.size() && file[at] != '\n')
                    ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                if (!word.empty())
                    break;
                ++at;
            } else {
                word += c;
                ++at;
            }
        }
        return word;
    };
    Pnm pnm;
    const std::string magic = token();
    if (magic != "P4" && magic != "P5" && magic != "P6")
        return Pnm{};
    pnm.width = std::atoi(token().c_str());
    pnm.height = std::atoi(token().c_str());
    if (magic != "P4")
        token(); // maxval
    ++at;        // the single white-space character before the samples
    if (at > file.size())
        return Pnm{};
    pnm.components = magic == "P6" ? 3 : 1;
    pnm.samples.assign(file.begin() + std::ptrdiff_t(at), file.end());
    return pnm;
}

// A picture with smooth gradients and some edges, so that lossy codecs have
// real work and a wrong component order shows.
inline Pnm TestPicture(int width, int height, int components)
{
    Pnm pnm{width, height, components, Bytes(size_t(width) * height * components)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                int v = (x * 255 / std::max(1, width - 1)) * (c + 1) / components + ((x / 8 + y / 8) % 2) * 40;
                v = c == 1 ? y * 255 / std::max(1, height - 1) : v;
                pnm.samples[(size_t(y) * width + x) * components + c] = uint8_t(v & 0xFF);
            }
    return pnm;
}

inline Bytes Adopt(uint8_t* data, int32_t length)
{
    std::unique_ptr<uint8_t[]> owner(data);
    return data ? Bytes(data, data + length) : Bytes();
}

// Embedded JBIG2 segments for a page of 8 x 1 pixels, all black: a page
// information segment and an immediate lossless generic region coded with
// MMR (one row: horizontal mode, white run 0, black run 8).
inline Bytes Jbig2PageInfo(uint32_t width = 8, uint32_t height = 1)
{
    Bytes s = {0, 0, 0, 0, 0x30, 0x00, 0x01, 0, 0, 0, 19};
    for (uint32_t v : {width, height, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            s.push_back(uint8_t(v >> shift));
    s.insert(s.end(), {0x00, 0x00, 0x00});
    return s;
}

inline Bytes Jbig2BlackRow()
{
    const Bytes mmr = {0x26, 0xA2, 0x80};
    Bytes s = {0, 0, 0, 1, 0x27, 0x00, 0x01, 0, 0, 0, uint8_t(18 + mmr.size())};
    for (uint32_t v : {8u, 1u, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            s.push_back(uint8_t(v >> shift));
    s.push_back(0x00); // region flags: OR
    s.push_back(0x01); // generic region flags: MMR
    s.insert(s.end(), mmr.begin(), mmr.end());
    return s;
}

// The JP2 file with a channel definition box added to its header: the
// components keep their order and the last one becomes an alpha channel.
inline Bytes WithAlphaChannel(Bytes jp2, uint16_t components)
{
    const auto bigEndian = [](uint32_t v) {
        return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    };
    static const uint8_t kHeaderBox[] = {'j', 'p', '2', 'h'};
    const auto type = std::search(jp2.begin(), jp2.end(), std::begin(kHeaderBox), std::end(kHeaderBox));
    if (type - jp2.begin() < 4)
        return {};
    const auto box = size_t(type - jp2.begin()) - 4;
    const uint32_t boxLength =
        uint32_t(jp2[box]) << 24 | uint32_t(jp2[box + 1]) << 16 | uint32_t(jp2[box + 2]) << 8 | jp2[box + 3];
    Bytes definition = {'c', 'd', 'e', 'f', uint8_t(components >> 8), uint8_t(components)};
    for (uint16_t i = 0; i < components; ++i) {
        const bool alpha = i + 1 == components;
        const auto association = uint16_t(alpha ? 0 : i + 1);
        definition.insert(definition.end(),
            {uint8_t(i >> 8), uint8_t(i), 0, uint8_t(alpha), uint8_t(association >> 8), uint8_t(association)});
    }
    const Bytes definitionLength = bigEndian(uint32_t(definition.size() + 4));
    definition.insert(definition.begin(), definitionLength.begin(), definitionLength.end());
    jp2.insert(jp2.begin() + std::ptrdiff_t(box + boxLength), definition.begin(), definition.end());
    const Bytes grown = bigEndian(boxLength + uint32_t(definition.size()));
    std::copy(grown.begin(), grown.end(), jp2.begin() + std::ptrdiff_t(box));
    return jp2;
}

inline Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace imagetest
