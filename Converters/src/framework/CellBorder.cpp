/*
 * Keeps border settings for a cell's sides, indexed 0 left, 1 top, 2 right and 3 bottom, and
 * chooses a single shared setting when the four agree. That choice rests on the equality defined
 * here, where two invisible borders match whatever their colour and width. Lookups check the side
 * number first, so a bad one reads as invisible, with colour 0 and width 0.
 */
#include "converter/CellBorder.h"

namespace Converter {

bool operator==(const BorderParams& first, const BorderParams& second)
{
    if (!first.visible && !second.visible)
        return true;
    return first.visible == second.visible && first.color == second.color && first.width == second.width;
}

EachSideParamsBorder::EachSideParamsBorder(const BorderParams& left, const BorderParams& top, const BorderParams& right,
    const BorderParams& bottom)
    : sides_{left, top, right, bottom}
{
}

EachSideParamsBorder::EachSideParamsBorder(const BorderParams& all) : sides_(4, all) {}

bool EachSideParamsBorder::IsVisible(int side) const
{
    return IsSide(side) && sides_[static_cast<size_t>(side)].visible;
}

int32_t EachSideParamsBorder::GetColor(int side) const
{
    return IsSide(side) ? sides_[static_cast<size_t>(side)].color : 0;
}

float EachSideParamsBorder::GetWidth(int side) const
{
    return IsSide(side) ? sides_[static_cast<size_t>(side)].width : 0.0f;
}

const BorderParams& EachSideParamsBorder::GetParams(int side) const
{
    // A reference has to refer to something, so a bad side number yields the left border.
    return sides_[IsSide(side) ? static_cast<size_t>(side) : 0];
}

std::shared_ptr<CellBorder> MakeCellBorder(const BorderParams& left, const BorderParams& top, const BorderParams& right,
    const BorderParams& bottom)
{
    if (left == right && top == bottom && left == top)
        return std::make_shared<OneParamBorder>(left);
    return std::make_shared<EachSideParamsBorder>(left, top, right, bottom);
}

} // namespace Converter
