/*
 * Builds colours from components, packed RGB values or PDF arrays, compares them, and writes them
 * as content stream operators. The factories end in SetComponents, which sizes the components by
 * the effective space and passes each given value through SetComponent to be clamped. That space
 * depends on the pattern as well as the colour space, so both must be stored before any component
 * is set. IsUncolouredTilingPattern makes this choice for the ranges, the comparison and the
 * output alike.
 */
#include "graphics/Color.h"

#include "cos/IPDFFile.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "graphics/ColorSpace.h"
#include "graphics/Pattern.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Core {

namespace {

// The space after every number also separates the last one from the operator or pattern name
// written next.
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

// The operator that sets the components of a space selected by name: the
// spaces that may take a pattern or many colorants use "scn", the others
// "sc".
bool SetsWithScn(int32_t family)
{
    return family == ColorSpace::IccBased || family == ColorSpace::Separation || family == ColorSpace::DeviceN;
}

} // namespace

Color::Color(std::shared_ptr<ColorSpace> space, const std::vector<float>& components) : space_(std::move(space))
{
    SetComponents(components);
}

// Leaves the components empty; FromComponentOperands fills them once the pattern is in place.
Color::Color(std::shared_ptr<ColorSpace> space, std::shared_ptr<Pattern> pattern)
    : space_(std::move(space)), pattern_(std::move(pattern))
{
}

std::shared_ptr<Color> Color::FromColorSpace(std::shared_ptr<ColorSpace> space)
{
    // The initial colour has to be read before the space is moved away in the next statement. A
    // null space gives a colour without components.
    std::vector<float> initial = space ? space->GetInitialColor() : std::vector<float>();
    return std::make_shared<Color>(std::move(space), initial);
}

std::shared_ptr<Color> Color::FromPackedRgb(uint32_t rgb, std::shared_ptr<ColorSpace> space)
{
    // FromRgb writes through a bare pointer, so the buffer gets its full size first. A negative
    // count is raised to 0 before the cast, which would otherwise turn it into a huge size, and a
    // space without components is not asked to convert.
    std::vector<float> components(space ? static_cast<size_t>(std::max(space->GetComponentCount(), 0)) : 0, 0.0f);
    if (!components.empty())
        space->FromRgb(rgb, IntentPerceptual, components.data());
    return std::make_shared<Color>(std::move(space), components);
}

std::shared_ptr<Color> Color::FromComponentOperands(const std::vector<float>& components,
    std::shared_ptr<ColorSpace> space, std::shared_ptr<Pattern> pattern)
{
    // Plain new, because std::make_shared cannot reach the private constructor.
    std::shared_ptr<Color> color(new Color(std::move(space), std::move(pattern)));
    color->SetComponents(components);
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

std::shared_ptr<Color> Color::FromRgbValue(uint32_t rgb)
{
    // For 0xFF8000 the shifts 16, 8 and 0 pick out 255, 128 and 0, giving about 1.0, 0.502 and
    // 0.0.
    auto channel = [rgb](int shift) { return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f; };
    return MakeRgb(channel(16), channel(8), channel(0));
}

std::shared_ptr<Color> Color::FromArray(PDFObject* object, IPDFFile* file)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(object, file));
    if (!array)
        return nullptr;
    std::shared_ptr<ColorSpace> space;
    // The element count alone picks the space, so an empty array or one of two numbers gives null
    // before any element is read.
    switch (array->GetCount()) {
    case 1: space = ColorSpaceDeviceGray::Get(); break;
    case 3: space = ColorSpaceDeviceRgb::Get(); break;
    case 4: space = ColorSpaceDeviceCmyk::Get(); break;
    default: return nullptr;
    }
    std::vector<float> values;
    for (size_t i = 0; i < array->GetCount(); ++i) {
        PDFObject* element = GetNumberObject(array->Get(i), file);
        if (!element)
            return nullptr;
        values.push_back(GetNumberValue(element));
    }
    return std::make_shared<Color>(std::move(space), values);
}

std::shared_ptr<Color> Color::FromArray(PDFObject* object, Repository* document)
{
    return FromArray(object, document ? &document->GetFile() : nullptr);
}

// The returned pointer owns nothing and relies on space_ staying alive. The cast holds because
// IsUncolouredTilingPattern has already checked that the family is Pattern.
const ColorSpace* Color::EffectiveSpace() const
{
    if (IsUncolouredTilingPattern())
        return static_cast<const ColorSpacePattern&>(*space_).GetUnderlying().get();
    return space_.get();
}

int32_t Color::GetComponentCount() const
{
    const ColorSpace* space = EffectiveSpace();
    return space ? std::max(space->GetComponentCount(), 0) : 0;
}

float Color::GetRangeMin(int32_t index) const
{
    // A colour without a space has a count of 0, so this test also keeps the null effective space
    // from being dereferenced.
    if (index < 0 || index >= GetComponentCount())
        return 0.0f;
    return EffectiveSpace()->GetRangeMin(index);
}

float Color::GetRangeMax(int32_t index) const
{
    if (index < 0 || index >= GetComponentCount())
        return 1.0f;
    return EffectiveSpace()->GetRangeMax(index);
}

// The vector is sized first because SetComponent ignores an index beyond it. With three components
// and the single value 0.5, the first becomes 0.5 if its range allows, and the other two keep the
// lower ends of their ranges.
void Color::SetComponents(const std::vector<float>& values)
{
    const int32_t count = GetComponentCount();
    components_.assign(static_cast<size_t>(count), 0.0f);
    for (int32_t i = 0; i < count; ++i)
        components_[static_cast<size_t>(i)] = GetRangeMin(i);
    for (size_t i = 0; i < values.size() && i < components_.size(); ++i)
        SetComponent(values[i], static_cast<int32_t>(i));
}

void Color::SetComponent(float value, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= components_.size())
        return;
    const float low = GetRangeMin(index);
    // The lower end first, then the upper: an inverted range of a damaged
    // space gives its upper end.
    const float raised = std::isnan(value) ? low : std::max(value, low);
    components_[static_cast<size_t>(index)] = std::min(raised, GetRangeMax(index));
}

bool Color::IsUncolouredTilingPattern() const
{
    // Paint type 1 patterns bring their own colours; any other paint type
    // (2, or a damaged value) is painted in the colour's components, which
    // are values in the Pattern space's underlying space.
    const auto* tiling = dynamic_cast<const PatternTiling*>(pattern_.get());
    if (!tiling || tiling->paintType == 1 || !space_ || space_->GetFamily() != ColorSpace::Pattern)
        return false;
    return static_cast<const ColorSpacePattern&>(*space_).GetUnderlying() != nullptr;
}

std::shared_ptr<ColorSpace> Color::GetUnderlyingSpace() const
{
    if (!IsUncolouredTilingPattern())
        return nullptr;
    return static_cast<const ColorSpacePattern&>(*space_).GetUnderlying();
}

std::shared_ptr<Color> Color::GetUnderlyingColor() const
{
    std::shared_ptr<ColorSpace> underlying = GetUnderlyingSpace();
    if (!underlying)
        return nullptr;
    // The new colour has no pattern, so its effective space is the underlying space itself and the
    // components keep their meaning.
    return std::make_shared<Color>(std::move(underlying), components_);
}

bool Color::IsEqual(const Color& other) const
{
    // Spaces are compared by address, so two separately made spaces of the same kind count as
    // different.
    if (space_ != other.space_)
        return false;
    if (space_ && space_->GetFamily() == ColorSpace::Pattern) {
        if (pattern_ != other.pattern_)
            return false;
        if (!IsUncolouredTilingPattern())
            return true;
        const auto mine = GetUnderlyingColor();
        const auto theirs = other.GetUnderlyingColor();
        // This recurses only one level, since underlying colours carry no pattern and cannot be
        // uncoloured tiling patterns themselves.
        return theirs && mine->IsEqual(*theirs);
    }
    auto component = [](const std::vector<float>& components, size_t i) {
        return i < components.size() ? components[i] : 0.0f;
    };
    const auto count = static_cast<size_t>(GetComponentCount());
    for (size_t i = 0; i < count; ++i) {
        if (component(components_, i) != component(other.components_, i))
            return false;
    }
    return true;
}

std::unique_ptr<PDFObjectArray> Color::ToArray() const
{
    auto array = std::make_unique<PDFObjectArray>();
    // Counts by the colour's own space, not the effective one, so the components of an uncoloured
    // pattern are left out.
    const int32_t count = space_ ? space_->GetComponentCount() : 0;
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < components_.size(); ++i)
        array->Adopt(new PDFObjectReal(components_[static_cast<size_t>(i)]));
    return array;
}

void Color::WriteOperators(const std::shared_ptr<PageRepository>& repository, OutputBuffer& out, bool fill) const
{
    // A null space maps to -1, which matches no case, so only the closing line feed is written.
    const int32_t family = space_ ? space_->GetFamily() : -1;
    const char* const selectSpace = fill ? "cs" : "CS";
    const char* const setWithScn = fill ? "scn" : "SCN";
    switch (family) {
    case ColorSpace::DeviceGray:
    case ColorSpace::DeviceRgb:
    case ColorSpace::DeviceCmyk: {
        static const char* const kFill[] = {"g", "rg", "k"};
        static const char* const kStroke[] = {"G", "RG", "K"};
        WriteComponents(out, components_);
        // The family doubles as the table index, so DeviceGray, DeviceRgb and DeviceCmyk must stay
        // numbered 0, 1 and 2 in the order of both tables.
        out.WriteString(fill ? kFill[family] : kStroke[family]);
        break;
    }
    case ColorSpace::CieGray:
    case ColorSpace::CieRgb:
    case ColorSpace::CieLab:
    case ColorSpace::IccBased:
    case ColorSpace::Indexed:
    case ColorSpace::Separation:
    case ColorSpace::DeviceN:
        // The space must be selected before the components are set, because selecting a space
        // resets the current colour to its initial value.
        WriteName(out, repository->GetResourceName(space_));
        out.WriteChar(' ');
        out.WriteString(selectSpace);
        out.WriteChar('\n');
        WriteComponents(out, components_);
        out.WriteString(SetsWithScn(family) ? setWithScn : (fill ? "sc" : "SC"));
        break;
    case ColorSpace::Pattern:
        // The components go before the pattern name, as the operator takes the name as its last
        // operand. The space is written by its resource name because the bare /Pattern could not
        // tell which underlying space the numbers belong to.
        if (IsUncolouredTilingPattern()) {
            WriteName(out, repository->GetResourceName(space_));
            out.WriteChar(' ');
            out.WriteString(selectSpace);
            out.WriteChar('\n');
            WriteComponents(out, components_);
            WriteName(out, repository->GetResourceName(pattern_));
            out.WriteChar(' ');
            out.WriteString(setWithScn);
        } else if (pattern_) {
            // A pattern painted without components needs no underlying space, so the bare /Pattern
            // is enough even if this space has one. The pattern name can follow the operator
            // directly, because its leading slash is a delimiter in PDF syntax.
            out.WriteString("/Pattern ");
            out.WriteString(selectSpace);
            WriteName(out, repository->GetResourceName(pattern_));
            out.WriteChar(' ');
            out.WriteString(setWithScn);
        } else {
            // The space's initial colour, before any pattern was set: the
            // space is selected and, with no pattern to name, nothing set;
            // selecting a Pattern space makes its initial colour current.
            const auto& underlying = static_cast<const ColorSpacePattern&>(*space_).GetUnderlying();
            if (underlying)
                WriteName(out, repository->GetResourceName(space_));
            else
                out.WriteString("/Pattern");
            out.WriteChar(' ');
            out.WriteString(selectSpace);
        }
        break;
    default: break;
    }
    out.WriteChar('\n');
}

} // namespace Core
