// A palette: the colours of an indexed bitmap.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace graphics {

class Palette {
public:
    // A palette of `count` colours (0xAARRGGBB), 1 to 256 of them.
    static int32_t Create(const uint32_t* colors, uint32_t count, std::shared_ptr<Palette>* out);

    uint32_t Count() const { return static_cast<uint32_t>(colors_.size()); }
    // The colour of an index; indices past the palette take its last colour.
    uint32_t At(uint32_t index) const { return colors_[index < colors_.size() ? index : colors_.size() - 1]; }
    // The index of the colour nearest to a straight 0xAARRGGBB colour.
    uint32_t Nearest(uint32_t color) const;
    // The colours of all 256 indices, as At gives them: callers that read
    // an index byte look it up without a bound.
    const uint32_t* Table() const { return table_.data(); }

private:
    explicit Palette(std::vector<uint32_t> colors);
    std::vector<uint32_t> colors_;
    std::array<uint32_t, 256> table_;
};

} // namespace graphics
