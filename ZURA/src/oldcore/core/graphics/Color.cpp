#include "graphics/Color.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "cos/IPDFFile.h"
#include "graphics/ColorSpace.h"
#include "resources/PageRepository.h"
#include "graphics/Pattern.h"

namespace Core {

namespace {

std::vector<float> InitialComponents(const ColorSpace& space)
{
    if (space.GetFamily() == ColorSpace::Pattern) {
        const auto& underlying = static_cast<const ColorSpacePattern&>(space).GetUnderlying();
        return underlying ? underlying->GetInitialColor() : std::vector<float>();
    }
    return space.GetInitialColor();
}

bool IsDeviceSpace(int32_t family)
{
    return family == ColorSpace::DeviceGray || family == ColorSpace::DeviceRgb || family == ColorSpace::DeviceCmyk;
}

void WriteComponents(OutputBuffer& out, const std::vector<float>& components)
{
    for (float component : components) {
        out.WriteReal(component);
        out.WriteChar(' ');
    }
}

void WriteName(OutputBuffer& out, const std::string& name)
{
    PDFObjectName object(name);
    object.Save(out, true);
}

} // namespace

Color::Color(std::shared_ptr<ColorSpace> space, std::vector<float> components)
    : m_space(std::move(space)), m_components(std::move(components))
{
    if (!m_space)
        return;
    const std::vector<float> initial = InitialComponents(*m_space);
    for (size_t i = m_components.size(); i < initial.size(); ++i)
        m_components.push_back(initial[i]);
}

std::shared_ptr<Color> Color::FromColorSpace(std::shared_ptr<ColorSpace> space)
{
    return std::make_shared<Color>(std::move(space), std::vector<float>());
}

std::shared_ptr<Color> Color::FromComponentOperands(const std::vector<float>& components,
    std::shared_ptr<ColorSpace> space, std::shared_ptr<Pattern> pattern)
{
    auto color = std::make_shared<Color>(std::move(space), components);
    color->m_pattern = std::move(pattern);
    return color;
}

std::shared_ptr<Color> Color::MakeGray(float gray)
{
    return std::make_shared<Color>(ColorSpaceDeviceGray::Get(), std::vector<float>{gray});
}

std::shared_ptr<Color> Color::MakeRgb(float r, float g, float b)
{
    return std::make_shared<Color>(ColorSpaceDeviceRgb::Get(), std::vector<float>{r, g, b});
}

std::shared_ptr<Color> Color::MakeCmyk(float c, float m, float y, float k)
{
    return std::make_shared<Color>(ColorSpaceDeviceCmyk::Get(), std::vector<float>{c, m, y, k});
}

std::shared_ptr<Color> Color::FromArray(PDFObject* object, IPDFFile* file)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(object, file));
    if (!array)
        return nullptr;
    std::vector<float> values;
    for (size_t i = 0; i < array->GetCount(); ++i) {
        PDFObject* element = GetNumberObject(array->Get(i), file);
        if (!element)
            return nullptr;
        values.push_back(GetNumberValue(element));
    }
    switch (values.size()) {
    case 1: return MakeGray(values[0]);
    case 3: return MakeRgb(values[0], values[1], values[2]);
    case 4: return MakeCmyk(values[0], values[1], values[2], values[3]);
    default: return nullptr;
    }
}

std::unique_ptr<PDFObjectArray> Color::ToArray() const
{
    auto array = std::make_unique<PDFObjectArray>();
    for (float component : m_components)
        array->Adopt(new PDFObjectReal(component));
    return array;
}

bool Color::IsUncolouredTilingPattern() const
{
    // Paint type 1 patterns bring their own colours; any other paint type
    // (2, or a damaged value) is painted in the colour's components, which
    // are values in the Pattern space's underlying space.
    const auto* tiling = dynamic_cast<const PatternTiling*>(m_pattern.get());
    if (!tiling || tiling->paintType == 1 || !m_space || m_space->GetFamily() != ColorSpace::Pattern)
        return false;
    return static_cast<const ColorSpacePattern&>(*m_space).GetUnderlying() != nullptr;
}

bool Color::IsEqual(const Color& other) const
{
    if (m_space != other.m_space)
        return false;
    if (m_space && m_space->GetFamily() == ColorSpace::Pattern && m_pattern != other.m_pattern)
        return false;
    return m_components == other.m_components;
}

void Color::WriteOperators(const std::shared_ptr<PageRepository>& repository, OutputBuffer& out, bool fill) const
{
    if (!m_space)
        return;
    const int32_t family = m_space->GetFamily();
    if (IsDeviceSpace(family)) {
        WriteComponents(out, m_components);
        static const char* const kFill[] = {"g\n", "rg\n", "k\n"};
        static const char* const kStroke[] = {"G\n", "RG\n", "K\n"};
        out.WriteString(fill ? kFill[family] : kStroke[family]);
        return;
    }
    // Other spaces are listed in the page's resources and selected by name;
    // "scn" takes the components of every space, and a pattern's name.
    WriteName(out, repository->GetResourceName(m_space));
    out.WriteString(fill ? " cs\n" : " CS\n");
    WriteComponents(out, m_components);
    if (family == ColorSpace::Pattern && m_pattern) {
        WriteName(out, repository->GetResourceName(m_pattern));
        out.WriteChar(' ');
    }
    out.WriteString(fill ? "scn\n" : "SCN\n");
}

} // namespace Core
