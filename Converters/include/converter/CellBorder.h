// The border of a table cell as the document writers read it, side by side:
// whether a side is drawn, its colour and its width. A cell whose four sides
// look the same keeps one set of parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Converter {

struct BorderParams {
    bool visible = false;
    // 0xRRGGBB.
    int32_t color = 0;
    // Points.
    float width = 0;
};

// Two invisible sets are equal whatever their colour and width.
bool operator==(const BorderParams& first, const BorderParams& second);

// Sides: 0 left, 1 top, 2 right, 3 bottom.
class CellBorder {
public:
    virtual ~CellBorder() = default;
    virtual bool IsVisible(int side) const = 0;
    virtual int32_t GetColor(int side) const = 0;
    virtual float GetWidth(int side) const = 0;
    virtual const BorderParams& GetParams(int side) const = 0;
};

class OneParamBorder : public CellBorder {
public:
    explicit OneParamBorder(const BorderParams& params) : params_(params) {}
    bool IsVisible(int) const override { return params_.visible; }
    int32_t GetColor(int) const override { return params_.color; }
    float GetWidth(int) const override { return params_.width; }
    const BorderParams& GetParams(int) const override { return params_; }

private:
    BorderParams params_;
};

// A side number outside 0 to 3 reads as invisible, and GetParams of it as
// the left side.
class EachSideParamsBorder : public CellBorder {
public:
    EachSideParamsBorder(const BorderParams& left, const BorderParams& top, const BorderParams& right,
        const BorderParams& bottom);
    // The same set on all four sides.
    explicit EachSideParamsBorder(const BorderParams& all);
    bool IsVisible(int side) const override;
    int32_t GetColor(int side) const override;
    float GetWidth(int side) const override;
    const BorderParams& GetParams(int side) const override;

private:
    static bool IsSide(int side) { return side >= 0 && side <= 3; }
    std::vector<BorderParams> sides_;
};

// One set when left equals right, top equals bottom and left equals top;
// else one set per side.
std::shared_ptr<CellBorder> MakeCellBorder(const BorderParams& left, const BorderParams& top, const BorderParams& right,
    const BorderParams& bottom);

} // namespace Converter
