// Core::Color: the one colour value of the document model: the colour space
// it is given in, for a Pattern space the pattern, and one component per
// component of its effective space. Page content, annotations and widgets
// hold it through shared pointers; it is never changed once made, so that
// states can share it freely.
//
// The effective space is the Pattern space's underlying space for an
// uncoloured tiling pattern (whose components are painted in that space),
// else the colour's own space. Every constructor clamps each component to the
// range of the effective space, so no colour ever holds a value, NaN
// included, that its space cannot express.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Core {

class ColorSpace;
class IPDFFile;
class OutputBuffer;
class PageRepository;
class Pattern;
class PDFObject;
class PDFObjectArray;
class Repository;

class Color {
public:
    // Components set one by one from the values, clamped to their ranges;
    // components the values do not give take the lower end of their range,
    // values beyond the component count are ignored.
    Color(std::shared_ptr<ColorSpace> space, const std::vector<float>& components);

    // The space's initial colour (what the CS and cs operators select).
    static std::shared_ptr<Color> FromColorSpace(std::shared_ptr<ColorSpace> space);
    // A packed 0xRRGGBB value converted through the space.
    static std::shared_ptr<Color> FromPackedRgb(uint32_t rgb, std::shared_ptr<ColorSpace> space);
    // As the constructor, with the pattern stored first, so that the
    // components of an uncoloured tiling pattern are counted and clamped in
    // the underlying space.
    static std::shared_ptr<Color> FromComponentOperands(const std::vector<float>& components,
        std::shared_ptr<ColorSpace> space, std::shared_ptr<Pattern> pattern);
    static std::shared_ptr<Color> MakeGray(float gray);
    static std::shared_ptr<Color> MakeRgb(float r, float g, float b);
    static std::shared_ptr<Color> MakeCmyk(float c, float m, float y, float k);
    // DeviceRGB from 0xRRGGBB, each byte divided by 255; the top byte is
    // ignored.
    static std::shared_ptr<Color> FromRgbValue(uint32_t rgb);
    // An array (references resolved once) of 1, 3 or 4 integers or reals as
    // a DeviceGray, DeviceRGB or DeviceCMYK colour, values clamped to 0-1;
    // null for anything else. A null document resolves no reference.
    static std::shared_ptr<Color> FromArray(PDFObject* object, IPDFFile* file);
    static std::shared_ptr<Color> FromArray(PDFObject* object, Repository* document);

    const std::shared_ptr<ColorSpace>& GetColorSpace() const { return space_; }
    const std::shared_ptr<Pattern>& GetPattern() const { return pattern_; }
    const std::vector<float>& GetComponents() const { return components_; }

    // The effective space's component count and ranges; the range of an
    // index outside the components is 0 to 1.
    int32_t GetComponentCount() const;
    float GetRangeMin(int32_t index) const;
    float GetRangeMax(int32_t index) const;

    // True when the colour's pattern is a tiling pattern whose paint type is
    // not 1 in a Pattern space with an underlying space.
    bool IsUncolouredTilingPattern() const;
    // The underlying space of an uncoloured tiling pattern, else null.
    std::shared_ptr<ColorSpace> GetUnderlyingSpace() const;
    // For an uncoloured tiling pattern, a new colour of the same components
    // in the underlying space; else null.
    std::shared_ptr<Color> GetUnderlyingColor() const;

    // The same space object; pattern colours the same pattern (uncoloured
    // ones also equal underlying colours); other colours equal components,
    // a component the other lacks counting as 0.
    bool IsEqual(const Color& other) const;

    // A new array of reals, one per component of the colour's own space (so
    // none for a Pattern space).
    std::unique_ptr<PDFObjectArray> ToArray() const;

    // Writes the operators that make the colour current, for filling when
    // fill is true, else for stroking, ending with a line feed. Device
    // colours are set directly; other spaces and patterns are selected by
    // the names the page repository lists them under (listing them when
    // they are not yet).
    void WriteOperators(const std::shared_ptr<PageRepository>& repository, OutputBuffer& out, bool fill) const;

private:
    Color(std::shared_ptr<ColorSpace> space, std::shared_ptr<Pattern> pattern);

    const ColorSpace* EffectiveSpace() const;
    // Sizes the components to the effective count, then sets each given
    // value through SetComponent.
    void SetComponents(const std::vector<float>& values);
    // Clamps the value into the component's range (NaN becomes the lower
    // end); an index outside the components is ignored.
    void SetComponent(float value, int32_t index);

    std::shared_ptr<ColorSpace> space_;
    std::shared_ptr<Pattern> pattern_;
    std::vector<float> components_;
};

} // namespace Core
