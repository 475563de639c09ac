// Core::Color: a colour value as page content sets it: the colour space it
// is given in, its components and, for a Pattern space, the pattern. Held
// through shared pointers by the graphics states that use it; never changed
// once made, so that states can share it freely.
#pragma once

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

class Color {
public:
    // Components the vector does not give take the space's initial values.
    Color(std::shared_ptr<ColorSpace> space, std::vector<float> components);

    // The space's initial value (for a Pattern space with an underlying
    // space, that space's initial value).
    static std::shared_ptr<Color> FromColorSpace(std::shared_ptr<ColorSpace> space);
    static std::shared_ptr<Color> FromComponentOperands(const std::vector<float>& components,
        std::shared_ptr<ColorSpace> space, std::shared_ptr<Pattern> pattern);
    static std::shared_ptr<Color> MakeGray(float gray);
    static std::shared_ptr<Color> MakeRgb(float r, float g, float b);
    static std::shared_ptr<Color> MakeCmyk(float c, float m, float y, float k);
    // An array of 1, 3 or 4 numbers as a DeviceGray, DeviceRGB or DeviceCMYK
    // colour (references resolved); empty for anything else.
    static std::shared_ptr<Color> FromArray(PDFObject* object, IPDFFile* file);

    // A new array of reals holding the components.
    std::unique_ptr<PDFObjectArray> ToArray() const;
    // True when the colour's pattern is a tiling pattern whose paint type is
    // not 1 in a Pattern space with an underlying space: an uncoloured
    // pattern, painted in the colour's components.
    bool IsUncolouredTilingPattern() const;
    // The same space and components; pattern colours the same pattern.
    bool IsEqual(const Color& other) const;

    // Selects the space when it is not a device space and sets the colour:
    // for filling when fill is true, else for stroking. Names of spaces and
    // patterns come from the page repository.
    void WriteOperators(const std::shared_ptr<PageRepository>& repository, OutputBuffer& out, bool fill) const;

    const std::shared_ptr<ColorSpace>& GetColorSpace() const { return m_space; }
    const std::vector<float>& GetComponents() const { return m_components; }
    const std::shared_ptr<Pattern>& GetPattern() const { return m_pattern; }

private:
    std::shared_ptr<ColorSpace> m_space;
    std::vector<float> m_components;
    std::shared_ptr<Pattern> m_pattern;
};

} // namespace Core
