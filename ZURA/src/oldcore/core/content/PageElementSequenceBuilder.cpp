/*
 * Receives content operators one call at a time and builds a tree of page elements from them.
 * State operators change the current graphics and text states, and painting operators make
 * elements that take those states. Paths and text objects collect in path_ and textObject_ until
 * an operator finishes them. Append then puts an element into the innermost open marked-content
 * sequence or, at the top level with a sink, holds it back until the next one. EndOfContent must
 * come last, as it closes open text and sequences and hands on the held element.
 */
#include "content/PageElementSequenceBuilder.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "content/Clip_Objects.h"
#include "content/CompatibilityElement.h"
#include "content/InlineImageElement.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "content/Path_Element.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "fonts/FontResource.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Graphics_State.h"
#include "resources/PageRepository.h"
#include "graphics/Pattern.h"
#include "resources/Repository.h"
#include "graphics/Shading.h"
#include "graphics/XObject.h"
#include "optcontent/OCG.h"

#include <stdexcept>

namespace Core {

namespace {

// Gives null both when the name yields no resource and when the resource is of another class, so
// callers treat the two cases alike. Exceptions from loading the resource pass through.
template <class T>
std::shared_ptr<T> Lookup(PageRepository& resources, const std::string& name, ResourceKind kind)
{
    return std::dynamic_pointer_cast<T>(resources.GetResource(name, kind));
}

} // namespace

PageElementSequenceBuilder::PageElementSequenceBuilder(std::shared_ptr<PageElementSequence> target,
    std::shared_ptr<PageRepository> resources)
    : container_(std::move(target)), resources_(std::move(resources))
{
}

PageElementSequenceBuilder::~PageElementSequenceBuilder() = default;

// Runs the operation and remembers a missing CMap, then rethrows the same exception. The operator
// still fails for the caller; only cmapMissing_ outlives it.
template <class Operation>
void PageElementSequenceBuilder::NoteMissingCMap(Operation&& operation)
{
    try {
        operation();
    } catch (const CCore_Exception& error) {
        if (error.GetCode() == ECE_CMapMissing)
            cmapMissing_ = true;
        throw;
    }
}

// ---- Graphics state ----

void PageElementSequenceBuilder::SaveGraphicsState()
{
    // Both states are saved as copies, so changes made after "q" cannot reach them. Text matrices
    // and a path under construction are not part of the entry.
    stateStack_.emplace_back(std::make_unique<CElement_Graphics_State>(GetGraphicsState()),
        std::make_unique<CText_State>(textState_.Get()));
}

void PageElementSequenceBuilder::RestoreGraphicsState()
{
    // A "Q" without its "q" changes nothing.
    if (stateStack_.empty())
        return;
    StateEntry& top = stateStack_.back();
    if (top.graphics) {
        // The transformation is also kept apart in ctm_, so it has to be put back along with the
        // state.
        ctm_ = top.graphics->matrix;
        graphicsState_.Set(*top.graphics);
    }
    if (top.text)
        textState_.Set(*top.text);
    // Popped last, because top refers to the entry inside the stack.
    stateStack_.pop_back();
}

void PageElementSequenceBuilder::ConcatMatrix(const Math::Matrix& matrix)
{
    lastCm_ = matrix;
    // The new matrix goes on the left and so applies to coordinates first. With a scale by 2 in
    // force, a translation by (10, 0) takes the origin to (10, 0) and then to (20, 0).
    ctm_ = matrix * ctm_;
}

void PageElementSequenceBuilder::SetLineWidth(float width)
{
    graphicsState_.Change().lineWidth = width;
}

void PageElementSequenceBuilder::SetLineCap(int32_t cap)
{
    graphicsState_.Change().lineCap = cap;
}

void PageElementSequenceBuilder::SetLineJoin(int32_t join)
{
    graphicsState_.Change().lineJoin = join;
}

void PageElementSequenceBuilder::SetMiterLimit(float limit)
{
    graphicsState_.Change().miterLimit = limit;
}

void PageElementSequenceBuilder::SetDash(const PDFObjectArray& array, float phase)
{
    // Elements that are not numbers are skipped.
    std::vector<float> dashes;
    dashes.reserve(array.GetCount());
    for (std::size_t i = 0; i < array.GetCount(); ++i) {
        const PDFObject* element = array.Get(i);
        // Skipping closes the gap: [3 /X 2] becomes the dashes 3 and 2, with no zero in between.
        if (element && element->IsNumber())
            dashes.push_back(static_cast<float>(GetNumberValue(element)));
    }
    graphicsState_.Change().dashArray = std::move(dashes);
    graphicsState_.Change().dashPhase = phase;
}

void PageElementSequenceBuilder::SetRenderingIntent(const std::string& intent)
{
    // A name that matches none of the four leaves the previous intent in force.
    if (intent == "AbsoluteColorimetric")
        graphicsState_.Change().renderingIntent = 3;
    else if (intent == "RelativeColorimetric")
        graphicsState_.Change().renderingIntent = 1;
    else if (intent == "Saturation")
        graphicsState_.Change().renderingIntent = 2;
    else if (intent == "Perceptual")
        graphicsState_.Change().renderingIntent = 0;
}

void PageElementSequenceBuilder::SetFlatness(float flatness)
{
    graphicsState_.Change().flatness = flatness;
}

void PageElementSequenceBuilder::SetExtGState(const std::string& name)
{
    NoteMissingCMap([&] {
        const auto parameters = Lookup<CGraphics_State>(*resources_, name, ResourceKind::ExtGState);
        if (!parameters)
            return;
        // The parameters are applied to a copy that is set as a whole afterwards, so an exception
        // from ApplyTo leaves the current state as it was.
        CElement_Graphics_State applied = GetGraphicsState();
        parameters->ApplyTo(applied);
        graphicsState_.Set(applied);
        // Font and text knockout belong to textState_, which ApplyTo is not given, so they are
        // carried over here. The font record is replaced whole, size included.
        if (parameters->Has(CGraphics_State::Font) && parameters->font)
            textState_.Change().font = *parameters->font;
        if (parameters->Has(CGraphics_State::TK))
            textState_.Change().knockout = parameters->textKnockout;
    });
}

// ---- Paths ----

VectorImage& PageElementSequenceBuilder::CurrentPath()
{
    // The path starts with the first segment or with a "W" before it. The matrix and state given
    // here are provisional: FinishPath replaces them with those in force at the painting operator.
    if (!path_)
        path_ = std::make_shared<VectorImage>(ctm_, graphicsState_);
    return *path_;
}

void PageElementSequenceBuilder::MoveTo(float x, float y)
{
    CurrentPath().MoveTo(x, y);
}

void PageElementSequenceBuilder::LineTo(float x, float y)
{
    CurrentPath().LineTo(x, y);
}

void PageElementSequenceBuilder::CurveTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    CurrentPath().CurveTo(x1, y1, x2, y2, x3, y3);
}

void PageElementSequenceBuilder::CurveToV(float x2, float y2, float x3, float y3)
{
    CurrentPath().CurveToV(x2, y2, x3, y3);
}

void PageElementSequenceBuilder::CurveToY(float x1, float y1, float x3, float y3)
{
    CurrentPath().CurveToY(x1, y1, x3, y3);
}

void PageElementSequenceBuilder::AppendRectangle(float x, float y, float width, float height)
{
    CurrentPath().AppendRect(x, y, width, height);
}

void PageElementSequenceBuilder::ClosePath()
{
    CurrentPath().ClosePath();
}

void PageElementSequenceBuilder::PaintPath(int32_t paintOperator)
{
    // A painting operator with no path before it does nothing, since FinishPath returns at once as
    // well.
    if (path_)
        path_->paintOperator = paintOperator;
    FinishPath();
}

void PageElementSequenceBuilder::Stroke()
{
    PaintPath(VectorImage::Stroke);
}

void PageElementSequenceBuilder::CloseAndStroke()
{
    PaintPath(VectorImage::CloseStroke);
}

void PageElementSequenceBuilder::Fill()
{
    PaintPath(VectorImage::Fill);
}

void PageElementSequenceBuilder::FillEvenOdd()
{
    PaintPath(VectorImage::FillEvenOdd);
}

void PageElementSequenceBuilder::FillAndStroke()
{
    PaintPath(VectorImage::FillStroke);
}

void PageElementSequenceBuilder::FillEvenOddAndStroke()
{
    PaintPath(VectorImage::FillStrokeEvenOdd);
}

void PageElementSequenceBuilder::CloseFillAndStroke()
{
    PaintPath(VectorImage::CloseFillStroke);
}

void PageElementSequenceBuilder::CloseFillEvenOddAndStroke()
{
    PaintPath(VectorImage::CloseFillStrokeEvenOdd);
}

// Goes through the same steps as painting, because a path ended by "n" may still be a clip: "W n"
// adds no element but changes the clip for what follows.
void PageElementSequenceBuilder::EndPath()
{
    PaintPath(VectorImage::None);
}

// W and W* mark the path that the next painting operator ends, also when
// they come before its segments (as some producers write them).
void PageElementSequenceBuilder::Clip()
{
    CurrentPath().clips = true;
    // CurrentPath has made the path if there was none, so path_ is not null here. The rule is set
    // either way, so the last of several "W" and "W*" decides.
    path_->evenOdd = false;
}

void PageElementSequenceBuilder::ClipEvenOdd()
{
    CurrentPath().clips = true;
    path_->evenOdd = true;
}

void PageElementSequenceBuilder::FinishPath()
{
    if (!path_)
        return;
    // The member is emptied before anything else, so each return below leaves the builder ready
    // for a new path.
    const std::shared_ptr<VectorImage> path = std::move(path_);
    path_.reset();
    // A W or W* with no segments after it leaves nothing to paint or clip.
    if (path->GetPath() == nullptr)
        return;
    // Drawn with the state in force at the painting operator.
    path->GetMatrix() = ctm_;
    // Set before the clip changes below, so an appended path is drawn under the clip that held
    // before its own "W".
    path->SetSharedGraphicsState(graphicsState_);
    if (path->paintOperator != VectorImage::None)
        Append(path);
    if (path->clips) {
        // The painted path keeps the clip of before: the new clip applies
        // only to what is drawn after it.
        auto clipPath = path->Clone();
        clipPath->ChangeGraphicsState().clip.reset();
        // The clip paints nothing: its member reads as the clipping rule,
        // while the painted path keeps its own operator.
        clipPath->paintOperator = VectorImage::None;
        // The new member is combined with the clip already in force, and a later "Q" brings back
        // the clip saved by its "q".
        graphicsState_.Change().clip = AddClip(graphicsState_->clip, std::make_shared<CVector_Clip_Object>(clipPath));
    }
}

// ---- Text objects ----

void PageElementSequenceBuilder::OpenTextObject()
{
    // The clip at this moment is recorded in the text object; CloseTextObject compares it with the
    // current one to see whether it changed in between.
    textObject_ = std::make_shared<TextObject>(graphicsState_->clip);
    // Bit 4 marks the render modes that add glyphs to the clip, 4 to 7: mode 6 gives 6 & 4 = 4,
    // while mode 2 gives 0.
    textObject_->SetTextClip((textState_->renderMode & 4) != 0);
}

// Unlike BeginText this leaves both text matrices alone, so text split by a marked-content
// boundary goes on where it stood.
void PageElementSequenceBuilder::ReopenTextObject()
{
    OpenTextObject();
}

void PageElementSequenceBuilder::CloseTextObject()
{
    if (!textObject_)
        return;
    // Taken out of the member first, so a second close, as from "EMC" followed by "ET", finds
    // nothing to do.
    const std::shared_ptr<TextObject> text = std::move(textObject_);
    textObject_.reset();
    // A text object that showed nothing leaves no element and no clip, even in a clipping render
    // mode.
    if (text->GetChildren().empty())
        return;
    Append(text);
    if (text->IsTextClip()) {
        // The text object makes the list after its own clip once, so that
        // its writer can tell the elements it clips; a clip changed since
        // "BT" gets a list of its own.
        if (graphicsState_->clip == text->GetClip())
            graphicsState_.Change().clip = text->MakeClipAfterText();
        else
            graphicsState_.Change().clip = AddClip(graphicsState_->clip, std::make_shared<CPhrase_Clip_Object>(text));
    }
}

void PageElementSequenceBuilder::BeginText()
{
    // Text objects do not nest: a "BT" inside an open one finishes that one first, keeping what it
    // has shown.
    CloseTextObject();
    textMatrix_ = Math::Matrix();
    textLineMatrix_ = Math::Matrix();
    OpenTextObject();
}

void PageElementSequenceBuilder::EndText()
{
    CloseTextObject();
}

void PageElementSequenceBuilder::SetCharSpacing(float spacing)
{
    textState_.Change().charSpacing = spacing;
}

void PageElementSequenceBuilder::SetWordSpacing(float spacing)
{
    textState_.Change().wordSpacing = spacing;
}

void PageElementSequenceBuilder::SetHorizontalScaling(float percent)
{
    textState_.Change().horizontalScale = percent;
}

void PageElementSequenceBuilder::SetLeading(float leading)
{
    textState_.Change().leading = leading;
}

void PageElementSequenceBuilder::SetTextRise(float rise)
{
    textState_.Change().rise = rise;
}

void PageElementSequenceBuilder::SetTextRenderMode(int32_t mode)
{
    textState_.Change().renderMode = mode;
    // The mode may be set outside a text object; OpenTextObject then reads it from the text state
    // at the next "BT".
    if (!textObject_)
        return;
    const bool clips = (mode & 4) != 0;
    // Showing a phrase in mode 0 and then setting mode 7 appends the first text object and starts
    // another for the clipping text. The text matrices stay, so the position carries over.
    if (!textObject_->IsTextClip() && clips) {
        // The text shown so far does not clip; what follows does, in a text
        // object of its own.
        if (!textObject_->GetChildren().empty())
            Append(textObject_);
        textObject_ = std::make_shared<TextObject>(graphicsState_->clip);
        textObject_->SetTextClip(true);
    }
    // An object that already holds text keeps its flag: going from mode 7 back to 0 after a phrase
    // leaves it marked as clipping. An empty one follows the latest mode.
    if (textObject_->GetChildren().empty())
        textObject_->SetTextClip(clips);
}

void PageElementSequenceBuilder::SetFont(const std::string& name, float size)
{
    CCore_Font& selected = textState_.Change().font;
    // Stored before the lookup, so the size holds even when the font is substituted or a missing
    // CMap makes the operator throw.
    selected.size = size;
    std::shared_ptr<FontResource> font;
    try {
        font = Lookup<FontResource>(*resources_, name, ResourceKind::Font);
        if (font && font->IsType3()) {
            // Type 3 glyph procedures are parsed with the resources of the
            // content that selects the font. A font class that cannot do it
            // is still selected: its text decodes without procedures.
            try {
                font->UpdateGlyphDescription(resources_);
            } catch (const CCore_Exception& error) {
                // Other errors go to the outer handlers. There a missing CMap fails the operator,
                // and any other core exception leads to the substitute font.
                if (error.GetCode() != ECE_OperationNotPossible)
                    throw;
                RecordSkippedError({.sink = &resources_->GetRepository().GetFile(),
                                       .what = "the glyph procedures of Type 3 font /" + name + " cannot be read",
                                       .outcome = "its text decodes without them"},
                    error);
            }
        }
    } catch (const CCore_Exception& error) {
        // The one core exception that leaves this method. It is noted here directly, and the font
        // selected before stays in the text state.
        if (error.GetCode() == ECE_CMapMissing) {
            cmapMissing_ = true;
            throw;
        }
        RecordSkippedError({.sink = &resources_->GetRepository().GetFile(),
                               .what = "font /" + name + " cannot be loaded",
                               .outcome = "a substitute shows its text"},
            error);
        // The font may already have been found when its glyph procedures failed, so it is dropped
        // here for the code below to take the substitute path.
        font.reset();
    } catch (const std::runtime_error& error) {
        // Plain runtime errors end as the core exceptions above do. Exceptions outside both
        // classes, such as std::bad_alloc, pass to the caller.
        RecordSkippedError({.sink = &resources_->GetRepository().GetFile(),
                               .what = "font /" + name + " cannot be loaded",
                               .outcome = "a substitute shows its text"},
            error);
        font.reset();
    }
    // Has to be read before the move below, which empties the pointer.
    selected.substitute = !font;
    if (font) {
        // Written under the name the page lists the font under, whatever
        // name the record holds.
        selected.font = std::move(font);
        return;
    }
    // A font that is missing or does not load: the document's default font
    // shows the text in its place (the previous font when there is none),
    // at the size given, and the content keeps naming the font it named.
    selected.resourceName = name;
    if (auto fallback = resources_->GetRepository().GetDefaultFont())
        selected.font = std::move(fallback);
}

void PageElementSequenceBuilder::MoveTextPosition(float tx, float ty)
{
    // The offset counts from the start of the current line, whatever textMatrix_ holds. With an
    // unscaled line start at (50, 700), "0 -14 Td" puts both matrices at (50, 686).
    textLineMatrix_ = Math::Matrix(1, 0, 0, 1, tx, ty) * textLineMatrix_;
    textMatrix_ = textLineMatrix_;
}

void PageElementSequenceBuilder::MoveTextPositionSetLeading(float tx, float ty)
{
    // The sign is turned because leading counts downwards: "0 -14 TD" stores 14, and NextLine then
    // moves by -14 again.
    textState_.Change().leading = -ty;
    MoveTextPosition(tx, ty);
}

void PageElementSequenceBuilder::SetTextMatrix(const Math::Matrix& matrix)
{
    // Replaces both matrices instead of multiplying into them, so earlier moves in the text object
    // no longer count.
    textMatrix_ = matrix;
    textLineMatrix_ = matrix;
}

void PageElementSequenceBuilder::NextLine()
{
    MoveTextPosition(0, -textState_->leading);
}

void PageElementSequenceBuilder::EnsureFont()
{
    if (textState_->font.font)
        return;
    auto font = resources_->GetRepository().GetDefaultFont();
    // Without a default font the text state keeps a null font, and the phrase is still made with
    // it.
    if (!font)
        return;
    // The size stays whatever it is: text shown without any "Tf".
    textState_.Change().font.resourceName = resources_->GetResourceName(font);
    // The move comes after the name lookup above, which still needs the pointer.
    textState_.Change().font.font = std::move(font);
    textState_.Change().font.substitute = false;
}

void PageElementSequenceBuilder::ShowText(const PDFObjectString& text)
{
    // Text shown outside "BT" and "ET" has no text object to go into and is dropped.
    if (!textObject_)
        return;
    NoteMissingCMap([&] {
        EnsureFont();
        textObject_->Add(std::make_shared<CPhrase>(textObject_.get(), text, textMatrix_, textState_, ctm_,
            graphicsState_));
    });
}

void PageElementSequenceBuilder::ShowTextArray(const PDFObjectArray& array)
{
    if (!textObject_)
        return;
    // One array can give several phrases, which join the open text object in order. A missing CMap
    // is noted and fails the whole operator.
    NoteMissingCMap([&] {
        EnsureFont();
        for (auto& phrase :
            CPhrase::GetPhrases(textObject_.get(), array, textMatrix_, textState_, ctm_, graphicsState_))
            textObject_->Add(std::move(phrase));
    });
}

void PageElementSequenceBuilder::SetGlyphWidth(float, float)
{
    // The widths are not kept. The flag goes to the container open at this moment, which is a
    // marked-content sequence if "d0" stands inside one.
    container_->SetGlyphDescription(true);
}

void PageElementSequenceBuilder::SetGlyphWidthAndBBox(float, float, float, float, float, float)
{
    container_->SetGlyphDescription(true);
    // A "d1" glyph takes its colour from the text that shows it. Both colours are therefore
    // cleared, and the colour operators return early from here on, as this flag is not reset by
    // "Q".
    uncoloured_ = true;
    graphicsState_.Change().fillColor = nullptr;
    graphicsState_.Change().strokeColor = nullptr;
}

// ---- Colour ----

std::shared_ptr<Color> PageElementSequenceBuilder::ColorFromSpace(const std::string& name)
{
    // Null for a name that does not resolve to a colour space; both callers then keep the colour
    // they had.
    const auto space = Lookup<ColorSpace>(*resources_, name, ResourceKind::ColorSpace);
    return space ? Color::FromColorSpace(space) : nullptr;
}

void PageElementSequenceBuilder::SetStrokeColorSpace(const std::string& name)
{
    if (uncoloured_)
        return;
    if (auto color = ColorFromSpace(name))
        graphicsState_.Change().strokeColor = std::move(color);
}

void PageElementSequenceBuilder::SetFillColorSpace(const std::string& name)
{
    if (uncoloured_)
        return;
    if (auto color = ColorFromSpace(name))
        graphicsState_.Change().fillColor = std::move(color);
}

void PageElementSequenceBuilder::SetColor(bool stroke, const std::vector<float>& components,
    const std::string* patternName)
{
    if (uncoloured_)
        return;
    GraphicsParameters& state = graphicsState_.Change();
    // A reference into the state, so the assignments below change the stroke or fill colour in
    // place.
    std::shared_ptr<Color>& color = stroke ? state.strokeColor : state.fillColor;
    // The operands carry no colour space of their own: they are read in the space of the current
    // colour, whichever operator set it. Without a colour, DeviceGray stands in, which is also the
    // initial space in PDF.
    std::shared_ptr<ColorSpace> space = color ? color->GetColorSpace() : nullptr;
    if (!space)
        space = ColorSpaceDeviceGray::Get();
    // The name counts only while a Pattern space is current. With DeviceGray in force, "0.5 /P1
    // scn" ignores /P1 and passes on 0.5 alone.
    if (patternName && space->GetFamily() == ColorSpace::Pattern) {
        auto pattern = Lookup<Pattern>(*resources_, *patternName, ResourceKind::Pattern);
        // The pattern is null when the name does not resolve; a colour in the Pattern space is set
        // even so.
        color = Color::FromComponentOperands(components, std::move(space), std::move(pattern));
        return;
    }
    color = std::make_shared<Color>(std::move(space), components);
}

void PageElementSequenceBuilder::SetStrokeColor(const std::vector<float>& components)
{
    SetColor(true, components, nullptr);
}

void PageElementSequenceBuilder::SetStrokePatternColor(const std::vector<float>& components, const std::string& name)
{
    SetColor(true, components, &name);
}

void PageElementSequenceBuilder::SetFillColor(const std::vector<float>& components)
{
    SetColor(false, components, nullptr);
}

void PageElementSequenceBuilder::SetFillPatternColor(const std::vector<float>& components, const std::string& name)
{
    SetColor(false, components, &name);
}

// Gray, RGB and CMYK operators replace the whole colour, space included, so they need no colour
// space operator before them and decide how a later "SC" or "sc" reads its operands.
void PageElementSequenceBuilder::SetStrokeGray(float gray)
{
    if (uncoloured_)
        return;
    graphicsState_.Change().strokeColor = Color::MakeGray(gray);
}

void PageElementSequenceBuilder::SetFillGray(float gray)
{
    if (uncoloured_)
        return;
    graphicsState_.Change().fillColor = Color::MakeGray(gray);
}

void PageElementSequenceBuilder::SetStrokeRgb(float r, float g, float b)
{
    if (uncoloured_)
        return;
    graphicsState_.Change().strokeColor = Color::MakeRgb(r, g, b);
}

void PageElementSequenceBuilder::SetFillRgb(float r, float g, float b)
{
    if (uncoloured_)
        return;
    graphicsState_.Change().fillColor = Color::MakeRgb(r, g, b);
}

void PageElementSequenceBuilder::SetStrokeCmyk(float c, float m, float y, float k)
{
    if (uncoloured_)
        return;
    graphicsState_.Change().strokeColor = Color::MakeCmyk(c, m, y, k);
}

void PageElementSequenceBuilder::SetFillCmyk(float c, float m, float y, float k)
{
    if (uncoloured_)
        return;
    graphicsState_.Change().fillColor = Color::MakeCmyk(c, m, y, k);
}

// ---- Images, XObjects and shadings ----

void PageElementSequenceBuilder::PaintShading(const std::string& name)
{
    // A name that does not resolve adds no element. The element keeps the name as well as the
    // shading itself.
    if (auto shading = Lookup<Shading>(*resources_, name, ResourceKind::Shading))
        Append(std::make_shared<ShadingImage>(name, GetGraphicsState(), std::move(shading)));
}

void PageElementSequenceBuilder::PaintXObject(const std::string& name)
{
    // As for shadings, an unresolved name paints nothing and the parse can go on.
    if (auto xobject = Lookup<XObject>(*resources_, name, ResourceKind::XObject))
        Append(std::make_shared<RasterImage>(name, GetGraphicsState(), std::move(xobject)));
}

// Inside this method the plain name InlineImage means the method itself, so the element class has
// to be written with its namespace.
void PageElementSequenceBuilder::InlineImage(const PDFObjectDictionary& dictionary, const std::string& data)
{
    // An image whose size or colour space cannot be read is dropped.
    auto image = std::make_shared<Core::InlineImage>(dictionary, data, resources_->GetRepository().GetFile(),
        resources_, GetGraphicsState());
    if (image->GetImage())
        Append(std::move(image));
}

// ---- Marked content ----

void PageElementSequenceBuilder::MarkPoint(const std::string& tag)
{
    Append(std::make_shared<MPElement>(tag));
}

void PageElementSequenceBuilder::CompatibilityContent(const std::string& asRead)
{
    Append(std::make_shared<CompatibilityElement>(asRead));
}

void PageElementSequenceBuilder::MarkPointWithPropertyName(const std::string& tag, const std::string& name)
{
    Append(std::make_shared<DPElement>(tag, name));
}

void PageElementSequenceBuilder::MarkPointWithProperties(const std::string& tag, const PDFObjectDictionary& properties)
{
    Append(std::make_shared<DPElement>(tag, static_cast<const PDFObject*>(&properties)));
}

// Keeps the tree strictly nested by splitting an open text object at the boundary. "BT (a) Tj /P
// BMC (b) Tj EMC (c) Tj ET" gives a text object with a, a sequence holding one with b, and a third
// with c.
void PageElementSequenceBuilder::OpenMarkedContent(std::shared_ptr<PageElementSequence> sequence)
{
    const bool textWasOpen = textObject_ != nullptr;
    CloseTextObject();
    // The parent waits on the stack and receives the new sequence only when that closes, so a
    // non-empty stack means that marked content is open.
    markedContentStack_.push_back(std::move(container_));
    container_ = std::move(sequence);
    if (textWasOpen)
        ReopenTextObject();
}

void PageElementSequenceBuilder::CloseMarkedContent()
{
    // An "EMC" that closes nothing is ignored, and the outermost container stays in place.
    if (markedContentStack_.empty())
        return;
    std::shared_ptr<PageElementSequence> closed = std::move(container_);
    container_ = std::move(markedContentStack_.back());
    markedContentStack_.pop_back();
    // Comes after the pop, so that Append sees the parent's level: a sequence closed at the top
    // level goes towards the sink, a nested one into its parent.
    Append(std::move(closed));
}

void PageElementSequenceBuilder::BeginMarkedContent(const std::string& tag)
{
    OpenMarkedContent(std::make_shared<BMCElement>(tag));
}

void PageElementSequenceBuilder::BeginMarkedContentWithPropertyName(const std::string& tag, const std::string& name)
{
    std::shared_ptr<OCMembership> membership;
    if (tag == "OC") {
        try {
            // Also null when the property list is of another class; the content then becomes an
            // ordinary sequence under its tag and name.
            membership = Lookup<OCMembership>(*resources_, name, ResourceKind::Properties);
        } catch (const std::exception& error) {
            // A property list that cannot be read leaves the plain sequence,
            // so that its "EMC" still closes it.
            RecordSkippedError({.sink = &resources_->GetRepository().GetFile(),
                                   .what = "property list /" + name + " cannot be read",
                                   .outcome = "its marked content is shown whatever its optional content"},
                error);
        }
    }
    if (membership)
        OpenMarkedContent(std::make_shared<BDCElement>(std::move(membership)));
    else
        OpenMarkedContent(std::make_shared<BDCElement>(tag, name));
}

void PageElementSequenceBuilder::BeginMarkedContentWithProperties(const std::string& tag,
    const PDFObjectDictionary& properties)
{
    std::shared_ptr<OCMembership> membership;
    if (tag == "OC") {
        try {
            // The lookup works on a clone, as the properties are const here. The clone lives until
            // the end of this block.
            std::unique_ptr<PDFObject> copy(properties.Clone());
            membership = resources_->GetRepository().GetProperty(copy.get(), resources_);
        } catch (const std::exception& error) {
            // As for a named property list.
            RecordSkippedError({.sink = &resources_->GetRepository().GetFile(),
                                   .what = "an inline property list cannot be read",
                                   .outcome = "its marked content is shown whatever its optional content"},
                error);
        }
    }
    if (membership)
        OpenMarkedContent(std::make_shared<BDCElement>(std::move(membership)));
    else
        OpenMarkedContent(std::make_shared<BDCElement>(tag, static_cast<const PDFObject*>(&properties)));
}

void PageElementSequenceBuilder::EndMarkedContent()
{
    const bool textWasOpen = textObject_ != nullptr;
    // Text shown so far has to be appended before the sequence closes, or it would land in the
    // parent. Text that follows goes into a new object there.
    CloseTextObject();
    CloseMarkedContent();
    if (textWasOpen)
        ReopenTextObject();
}

void PageElementSequenceBuilder::EndOfContent()
{
    // The order matters: open text goes into the innermost sequence, then the sequences close from
    // the inside out, and the outermost one may become the held element that is handed on last.
    CloseTextObject();
    while (!markedContentStack_.empty())
        CloseMarkedContent();
    // A path that no painting operator ended is dropped, along with any clip it was marked for.
    path_.reset();
    HandOnPending();
}

void PageElementSequenceBuilder::Append(std::shared_ptr<PageElement> element)
{
    // Children of open marked content go into their container even with a sink; the sink gets the
    // outermost sequence whole once it is closed.
    if (!sink_ || !markedContentStack_.empty()) {
        container_->Add(std::move(element));
        return;
    }
    // Held back until the next one: the operator that made it may still
    // change it (a text clip takes its list after the text).
    HandOnPending();
    pending_ = std::move(element);
}

void PageElementSequenceBuilder::HandOnPending()
{
    // Cleared before the sink runs, so an element is not handed on twice even if the sink throws.
    const std::shared_ptr<PageElement> element = std::move(pending_);
    pending_.reset();
    // Without a sink nothing is ever held, so the null test also keeps the empty function from
    // being called. Once the sink has returned false, later elements are dropped without asking it
    // again.
    if (element && !stopped_ && !sink_(element))
        stopped_ = true;
}

} // namespace Core
