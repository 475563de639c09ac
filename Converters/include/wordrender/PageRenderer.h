// The Word converter's renderer of page content into bitmaps: the elements
// of a page (paths, text, images, XObjects, shadings, with their clips, soft
// masks and transparency) drawn onto a render target of the graphics layer.
// The operations keep no state between calls; each one that changes the
// target either restores it or leaves it to the caller's PopState.
#pragma once

#include "converter/PatternBrush.h"

#include "base/Matrix.h"
#include "base/Rectangle.h"
#include "graphics/FormBudget.h"

#include <graphics/GraphicsTypes.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Core {
class CClip_Object;
class CClipping;
class CElement_Graphics_State;
class Color;
class CPhrase;
class Function;
class GraphicsObject;
class InlineImage;
class PageElement;
class PageElementSequence;
class RasterImage;
class Shading;
class ShadingImage;
class SoftMask;
class TextObject;
class Type3FontResource;
class VectorImage;
class XObject;
class XObjectForm;
class XObjectImage;
class XObjectPostScript;
class FontResource;
} // namespace Core

namespace graphics {
class Bitmap;
class Brush;
class Geometry;
class RenderTarget;
} // namespace graphics

namespace Converter::Preprocessing {

// The target being drawn on, the part of it wanted (in the current user
// space; all zero for the whole target) and a flag that derived contexts
// copy. The pattern hooks of the framework's context are set to this
// renderer's sequence drawing and shading brushes.
struct RenderContext : Converter::RenderContext {
    explicit RenderContext(std::shared_ptr<graphics::RenderTarget> target);
    // Same target and flag, another area.
    RenderContext Derived(const Math::Rectangle& area) const;

    uint8_t flag = 1;
    // The forms the rendering this context belongs to may still draw,
    // shared with the contexts derived from it: forms that draw the next
    // form more than once would otherwise take time exponential in their
    // nesting. What was drawn before the bound stays.
    std::shared_ptr<Core::FormBudget> forms = std::make_shared<Core::FormBudget>();
    // The colours of the text that shows a Type 3 glyph: an uncoloured
    // glyph's procedure (d1) has no colours of its own and paints in these.
    std::shared_ptr<Core::Color> glyphFill;
    std::shared_ptr<Core::Color> glyphStroke;
};

// --- paths, brushes, clips and XObjects --------------------------------------

void ApplyClipping(RenderContext& context, const std::shared_ptr<Core::CClipping>& clipping);
void ClipByPath(RenderContext& context, const Core::CClip_Object& clip);
void ClipByText(RenderContext& context, const Core::CClip_Object& clip);
// Null for a Type 3 font or a font the outlines cannot come from; else the
// glyph outlines through the phrase's text matrix (possibly empty).
std::shared_ptr<graphics::Geometry> BuildTextGeometry(const std::shared_ptr<Core::CPhrase>& phrase);
// The alpha byte is (int)(alpha x 255); no colour paints black, or inside
// a Type 3 glyph in the text's colour.
std::shared_ptr<graphics::Brush> CreateBrush(const std::shared_ptr<Core::Color>& color, float alpha,
    const Math::Matrix& baseMatrix, const Math::Matrix& elementMatrix, RenderContext& context);
// Dashes of an odd count are repeated once, as the stroke would run them.
// With the target's transform, a pattern whose every dash and gap is
// shorter than a device pixel draws solid: such dashes show as a solid
// line anyway, and cutting thousands of lines into pieces a hundredth of a
// point long takes the renderer seconds.
graphics::StrokeParameters MakeStrokeParameters(const Core::CElement_Graphics_State& state);
graphics::StrokeParameters MakeStrokeParameters(const Core::CElement_Graphics_State& state,
    const graphics::GMatrix& deviceTransform);
// Closes the path for the closing operators (the mark stays on the path)
// and fills even-odd for the even-odd ones.
std::shared_ptr<graphics::Geometry> BuildPathGeometry(const std::shared_ptr<Core::VectorImage>& path);
void DrawPath(RenderContext& context, const std::shared_ptr<Core::VectorImage>& path);
void DrawXObject(RenderContext& context, const std::shared_ptr<Core::XObject>& xobject,
    const Core::CElement_Graphics_State& state);
void DrawForm(RenderContext& context, const std::shared_ptr<Core::XObjectForm>& form,
    const Core::CElement_Graphics_State& state);

// --- images and soft masks ---------------------------------------------------

// A soft mask's bitmap, the matrix from group space to its pixels and its
// place in device pixels (left and top whole numbers).
struct MaskBitmap {
    std::shared_ptr<graphics::Bitmap> bitmap;
    Math::Matrix matrix;
    Math::Rectangle rect{0, 0, 0, 0};
};

void DrawInlineImage(RenderContext& context, const std::shared_ptr<Core::InlineImage>& image);
void DrawImageXObject(RenderContext& context, const std::shared_ptr<Core::XObjectImage>& xobject,
    const Core::CElement_Graphics_State& state);
void SetSoftMask(RenderContext& context, const std::shared_ptr<Core::SoftMask>& mask,
    const Core::CElement_Graphics_State& state);
MaskBitmap PlaceSoftMask(const Core::SoftMask& mask, RenderContext& context,
    const Core::CElement_Graphics_State& state);
// Smooth when the image is asked to be, or has more pixels than the device
// area it covers in either direction.
int32_t SmoothingMode(const graphics::GMatrix& transform, int32_t width, int32_t height, bool interpolate);

// --- shadings ----------------------------------------------------------------

void DrawShading(RenderContext& context, const std::shared_ptr<Core::Shading>& shading);
std::shared_ptr<graphics::Brush> CreateShadingBrush(const std::shared_ptr<Core::Shading>& shading,
    RenderContext& context);
// The shading's colour (0xFFRRGGBB) for one parameter value through its
// function, or for components given directly.
uint32_t ShadingColourAt(const Core::Shading& shading, const std::vector<float>& values);
// The stops an axial shading becomes under the target's transform: every
// max(step, 0.001), then the end; and the radial shading's 512.
std::vector<graphics::GradientStop> AxialStops(const Core::Shading& shading, const std::array<float, 2>& domain,
    const graphics::GMatrix& transform);
std::vector<graphics::GradientStop> RadialStops(const Core::Shading& shading, const std::array<float, 2>& domain);

// One patch as the subdivision takes it: 16 device points row by row (row
// r, column c at 4r + c) and the colour components of the corners (0, 0),
// (0, 3), (3, 3) and (3, 0).
struct PatchInput {
    std::array<graphics::GPoint, 16> points{};
    std::array<std::vector<float>, 4> colors;
};
// The triangle strip of the patches, six vertices per flat quadrilateral;
// `colour` turns averaged corner components into 0xAARRGGBB.
using PatchColour = uint32_t (*)(const Core::Shading& shading, const std::vector<float>& components);
std::vector<graphics::MeshVertex> SubdividePatches(const std::vector<PatchInput>& patches, const Core::Shading& shading,
    PatchColour colour);
// Halvings of one patch stop here in each direction: points that are not
// finite never become flat.
constexpr int32_t kMaxPatchDepth = 12;
// And no patch mesh grows past this many quadrilaterals.
constexpr size_t kMaxPatchNodes = size_t(1) << 16;

// --- the element tree ----------------------------------------------------------

void RenderElement(RenderContext& context, const std::shared_ptr<Core::PageElement>& element);
void RenderChildren(RenderContext& context, const Core::PageElementSequence& sequence);
void RenderGraphicsObject(RenderContext& context, const std::shared_ptr<Core::GraphicsObject>& element);
void RenderTextObject(RenderContext& context, const Core::TextObject& text);
void RenderPhrase(RenderContext& context, const std::shared_ptr<Core::CPhrase>& phrase);
void RenderPhraseOutline(RenderContext& context, const std::shared_ptr<Core::CPhrase>& phrase);
void RenderType3Phrase(RenderContext& context, const std::shared_ptr<Core::Type3FontResource>& font,
    const std::shared_ptr<Core::CPhrase>& phrase);
void PaintGraphicsObject(const std::shared_ptr<Core::GraphicsObject>& element, RenderContext& context);
bool IsElementVisible(const std::shared_ptr<Core::PageElement>& element, const Math::Rectangle& area);
// 0 to 15 as they are, anything else normal.
int32_t MapBlendMode(int32_t mode);
// The box of the four mapped corners; the identity leaves the rectangle as
// it is.
Math::Rectangle TransformRectFast(const Math::Matrix& matrix, const Math::Rectangle& rect);
// The rectangle widened to whole device pixels under the matrix, unless
// the matrix both scales and rotates.
Math::Rectangle SnapRectToPixels(const Math::Rectangle& rect, const Math::Matrix& matrix);

std::shared_ptr<Core::PageElementSequence> CastToSequence(const std::shared_ptr<Core::PageElement>& element);
std::shared_ptr<Core::Type3FontResource> CastToType3Font(const std::shared_ptr<Core::FontResource>& font);
std::shared_ptr<Core::VectorImage> CastToPath(const std::shared_ptr<Core::GraphicsObject>& element);
std::shared_ptr<Core::InlineImage> CastToInlineImage(const std::shared_ptr<Core::GraphicsObject>& element);
std::shared_ptr<Core::RasterImage> CastToRasterImage(const std::shared_ptr<Core::GraphicsObject>& element);
std::shared_ptr<Core::ShadingImage> CastToShadingImage(const std::shared_ptr<Core::GraphicsObject>& element);
std::shared_ptr<Core::XObjectForm> CastToForm(const std::shared_ptr<Core::XObject>& xobject);
std::shared_ptr<Core::XObjectPostScript> CastToPostScript(const std::shared_ptr<Core::XObject>& xobject);

// Matrices between the core and the graphics layer.
graphics::GMatrix ToGraphics(const Math::Matrix& matrix);
Math::Matrix FromGraphics(const graphics::GMatrix& matrix);

} // namespace Converter::Preprocessing
