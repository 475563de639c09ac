// A palette: the colours of an indexed bitmap.
#pragma once
#include <graphics/GraphicsTypes.h>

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

private:
    explicit Palette(std::vector<uint32_t> colors) : colors_(std::move(colors)) {}
    std::vector<uint32_t> colors_;
};

} // namespace graphics
