/*
 * Holds up to 256 colors and finds the entry closest to a given one. The constructor fills table_
 * once through At, so colors_ must be set before its body runs.
 */
#include <graphics/Palette.h>

#include <new>

namespace graphics {

Palette::Palette(std::vector<uint32_t> colors) : colors_(std::move(colors))
{
    for (uint32_t index = 0; index < table_.size(); ++index) {
        table_[index] = At(index);
    }
}

int32_t Palette::Create(const uint32_t* colors, uint32_t count, std::shared_ptr<Palette>* out)
{
    if (colors == nullptr || out == nullptr || count == 0 || count > 256) {
        return kBadParameter;
    }
    std::shared_ptr<Palette> made(new (std::nothrow) Palette(std::vector<uint32_t>(colors, colors + count)));
    if (!made) {
        return kFailed;
    }
    *out = std::move(made);
    return kOk;
}

uint32_t Palette::Nearest(uint32_t color) const
{
    uint32_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (uint32_t i = 0; i < colors_.size(); ++i) {
        uint32_t distance = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Alpha weighs as much as each color channel. The sum is at most 4 * 255 * 255 =
            // 260100, so it cannot overflow.
            const int delta = int((colors_[i] >> shift) & 0xFF) - int((color >> shift) & 0xFF);
            distance += uint32_t(delta * delta);
        }
        // The strict comparison gives ties to the lowest index.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace graphics
