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

template <class T>
std::shared_ptr<T> Lookup(PageRepository& resources, const std::string& name, ResourceKind kind)
{
    return std::dynamic_pointer_cast<T>(resources.GetResource(name, kind));
}

} // namespace

PageElementSequenceBuilder::PageElementSequenceBuilder(std::shared_ptr<PageElementSequence> target,
    std::shared_ptr<PageRepository> resources)
    : m_container(std::move(target)), m_resources(std::move(resources))
{
}

PageElementSequenceBuilder::~PageElementSequenceBuilder() = default;

template <class Operation>
void PageElementSequenceBuilder::NoteMissingCMap(Operation&& operation)
{
    try {
        operation();
    } catch (const CCore_Exception& error) {
        if (error.GetCode() == ECE_CMapMissing)
            m_cmapMissing = true;
        throw;
    }
}

// ---- Graphics state ----

void PageElementSequenceBuilder::SaveGraphicsState()
{
    m_stateStack.emplace_back(std::make_unique<CElement_Graphics_State>(GetGraphicsState()),
        std::make_unique<CText_State>(m_textState.Get()));
}

void PageElementSequenceBuilder::RestoreGraphicsState()
{
    if (m_stateStack.empty())
        return;
    StateEntry& top = m_stateStack.back();
    if (top.graphics) {
        m_ctm = top.graphics->matrix;
        m_graphicsState.Set(*top.graphics);
    }
    if (top.text)
        m_textState.Set(*top.text);
    m_stateStack.pop_back();
}

void PageElementSequenceBuilder::ConcatMatrix(const Math::Matrix& matrix)
{
    m_lastCm = matrix;
    m_ctm = matrix * m_ctm;
}

void PageElementSequenceBuilder::SetLineWidth(float width)
{
    m_graphicsState.Change().lineWidth = width;
}

void PageElementSequenceBuilder::SetLineCap(int32_t cap)
{
    m_graphicsState.Change().lineCap = cap;
}

void PageElementSequenceBuilder::SetLineJoin(int32_t join)
{
    m_graphicsState.Change().lineJoin = join;
}

void PageElementSequenceBuilder::SetMiterLimit(float limit)
{
    m_graphicsState.Change().miterLimit = limit;
}

void PageElementSequenceBuilder::SetDash(const PDFObjectArray& array, float phase)
{
    // Elements that are not numbers are skipped.
    std::vector<float> dashes;
    dashes.reserve(array.GetCount());
    for (std::size_t i = 0; i < array.GetCount(); ++i) {
        const PDFObject* element = array.Get(i);
        if (element && element->IsNumber())
            dashes.push_back(static_cast<float>(GetNumberValue(element)));
    }
    m_graphicsState.Change().dashArray = std::move(dashes);
    m_graphicsState.Change().dashPhase = phase;
}

void PageElementSequenceBuilder::SetRenderingIntent(const std::string& intent)
{
    if (intent == "AbsoluteColorimetric")
        m_graphicsState.Change().renderingIntent = 3;
    else if (intent == "RelativeColorimetric")
        m_graphicsState.Change().renderingIntent = 1;
    else if (intent == "Saturation")
        m_graphicsState.Change().renderingIntent = 2;
    else if (intent == "Perceptual")
        m_graphicsState.Change().renderingIntent = 0;
}

void PageElementSequenceBuilder::SetFlatness(float flatness)
{
    m_graphicsState.Change().flatness = flatness;
}

void PageElementSequenceBuilder::SetExtGState(const std::string& name)
{
    NoteMissingCMap([&] {
        const auto parameters = Lookup<CGraphics_State>(*m_resources, name, ResourceKind::ExtGState);
        if (!parameters)
            return;
        CElement_Graphics_State applied = GetGraphicsState();
        parameters->ApplyTo(applied);
        m_graphicsState.Set(applied);
        if (parameters->Has(CGraphics_State::Font) && parameters->font)
            m_textState.Change().font = *parameters->font;
        if (parameters->Has(CGraphics_State::TK))
            m_textState.Change().knockout = parameters->textKnockout;
    });
}

// ---- Paths ----

VectorImage& PageElementSequenceBuilder::CurrentPath()
{
    if (!m_path)
        m_path = std::make_shared<VectorImage>(m_ctm, m_graphicsState);
    return *m_path;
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
    if (m_path)
        m_path->paintOperator = paintOperator;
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

void PageElementSequenceBuilder::EndPath()
{
    PaintPath(VectorImage::None);
}

// W and W* mark the path that the next painting operator ends, also when
// they come before its segments (as some producers write them).
void PageElementSequenceBuilder::Clip()
{
    CurrentPath().clips = true;
    m_path->evenOdd = false;
}

void PageElementSequenceBuilder::ClipEvenOdd()
{
    CurrentPath().clips = true;
    m_path->evenOdd = true;
}

void PageElementSequenceBuilder::FinishPath()
{
    if (!m_path)
        return;
    const std::shared_ptr<VectorImage> path = std::move(m_path);
    m_path.reset();
    // A W or W* with no segments after it leaves nothing to paint or clip.
    if (path->GetPath() == nullptr)
        return;
    // Drawn with the state in force at the painting operator.
    path->GetMatrix() = m_ctm;
    path->SetSharedGraphicsState(m_graphicsState);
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
        m_graphicsState.Change().clip = AddClip(m_graphicsState->clip, std::make_shared<CVector_Clip_Object>(clipPath));
    }
}

// ---- Text objects ----

void PageElementSequenceBuilder::OpenTextObject()
{
    m_textObject = std::make_shared<TextObject>(m_graphicsState->clip);
    m_textObject->SetTextClip((m_textState->renderMode & 4) != 0);
}

void PageElementSequenceBuilder::ReopenTextObject()
{
    OpenTextObject();
}

void PageElementSequenceBuilder::CloseTextObject()
{
    if (!m_textObject)
        return;
    const std::shared_ptr<TextObject> text = std::move(m_textObject);
    m_textObject.reset();
    if (text->GetChildren().empty())
        return;
    Append(text);
    if (text->IsTextClip()) {
        // The text object makes the list after its own clip once, so that
        // its writer can tell the elements it clips; a clip changed since
        // "BT" gets a list of its own.
        if (m_graphicsState->clip == text->GetClip())
            m_graphicsState.Change().clip = text->MakeClipAfterText();
        else
            m_graphicsState.Change().clip = AddClip(m_graphicsState->clip, std::make_shared<CPhrase_Clip_Object>(text));
    }
}

void PageElementSequenceBuilder::BeginText()
{
    CloseTextObject();
    m_textMatrix = Math::Matrix();
    m_textLineMatrix = Math::Matrix();
    OpenTextObject();
}

void PageElementSequenceBuilder::EndText()
{
    CloseTextObject();
}

void PageElementSequenceBuilder::SetCharSpacing(float spacing)
{
    m_textState.Change().charSpacing = spacing;
}

void PageElementSequenceBuilder::SetWordSpacing(float spacing)
{
    m_textState.Change().wordSpacing = spacing;
}

void PageElementSequenceBuilder::SetHorizontalScaling(float percent)
{
    m_textState.Change().horizontalScale = percent;
}

void PageElementSequenceBuilder::SetLeading(float leading)
{
    m_textState.Change().leading = leading;
}

void PageElementSequenceBuilder::SetTextRise(float rise)
{
    m_textState.Change().rise = rise;
}

void PageElementSequenceBuilder::SetTextRenderMode(int32_t mode)
{
    m_textState.Change().renderMode = mode;
    if (!m_textObject)
        return;
    const bool clips = (mode & 4) != 0;
    if (!m_textObject->IsTextClip() && clips) {
        // The text shown so far does not clip; what follows does, in a text
        // object of its own.
        if (!m_textObject->GetChildren().empty())
            Append(m_textObject);
        m_textObject = std::make_shared<TextObject>(m_graphicsState->clip);
        m_textObject->SetTextClip(true);
    }
    if (m_textObject->GetChildren().empty())
        m_textObject->SetTextClip(clips);
}

void PageElementSequenceBuilder::SetFont(const std::string& name, float size)
{
    CCore_Font& selected = m_textState.Change().font;
    selected.size = size;
    std::shared_ptr<FontResource> font;
    try {
        font = Lookup<FontResource>(*m_resources, name, ResourceKind::Font);
        if (font && font->IsType3()) {
            // Type 3 glyph procedures are parsed with the resources of the
            // content that selects the font. A font class that cannot do it
            // is still selected: its text decodes without procedures.
            try {
                font->UpdateGlyphDescription(m_resources);
            } catch (const CCore_Exception& error) {
                if (error.GetCode() != ECE_OperationNotPossible)
                    throw;
                RecordSkippedError({.sink = &m_resources->GetRepository().GetFile(),
                                       .what = "the glyph procedures of Type 3 font /" + name + " cannot be read",
                                       .outcome = "its text decodes without them"},
                    error);
            }
        }
    } catch (const CCore_Exception& error) {
        if (error.GetCode() == ECE_CMapMissing) {
            m_cmapMissing = true;
            throw;
        }
        RecordSkippedError({.sink = &m_resources->GetRepository().GetFile(),
                               .what = "font /" + name + " cannot be loaded",
                               .outcome = "a substitute shows its text"},
            error);
        font.reset();
    } catch (const std::runtime_error& error) {
        RecordSkippedError({.sink = &m_resources->GetRepository().GetFile(),
                               .what = "font /" + name + " cannot be loaded",
                               .outcome = "a substitute shows its text"},
            error);
        font.reset();
    }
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
    if (auto fallback = m_resources->GetRepository().GetDefaultFont())
        selected.font = std::move(fallback);
}

void PageElementSequenceBuilder::MoveTextPosition(float tx, float ty)
{
    m_textLineMatrix = Math::Matrix(1, 0, 0, 1, tx, ty) * m_textLineMatrix;
    m_textMatrix = m_textLineMatrix;
}

void PageElementSequenceBuilder::MoveTextPositionSetLeading(float tx, float ty)
{
    m_textState.Change().leading = -ty;
    MoveTextPosition(tx, ty);
}

void PageElementSequenceBuilder::SetTextMatrix(const Math::Matrix& matrix)
{
    m_textMatrix = matrix;
    m_textLineMatrix = matrix;
}

void PageElementSequenceBuilder::NextLine()
{
    MoveTextPosition(0, -m_textState->leading);
}

void PageElementSequenceBuilder::EnsureFont()
{
    if (m_textState->font.font)
        return;
    auto font = m_resources->GetRepository().GetDefaultFont();
    if (!font)
        return;
    // The size stays whatever it is: text shown without any "Tf".
    m_textState.Change().font.resourceName = m_resources->GetResourceName(font);
    m_textState.Change().font.font = std::move(font);
    m_textState.Change().font.substitute = false;
}

void PageElementSequenceBuilder::ShowText(const PDFObjectString& text)
{
    if (!m_textObject)
        return;
    NoteMissingCMap([&] {
        EnsureFont();
        m_textObject->Add(std::make_shared<CPhrase>(m_textObject.get(), text, m_textMatrix, m_textState, m_ctm,
            m_graphicsState));
    });
}

void PageElementSequenceBuilder::ShowTextArray(const PDFObjectArray& array)
{
    if (!m_textObject)
        return;
    NoteMissingCMap([&] {
        EnsureFont();
        for (auto& phrase :
            CPhrase::GetPhrases(m_textObject.get(), array, m_textMatrix, m_textState, m_ctm, m_graphicsState))
            m_textObject->Add(std::move(phrase));
    });
}

void PageElementSequenceBuilder::SetGlyphWidth(float, float)
{
    m_container->SetGlyphDescription(true);
}

void PageElementSequenceBuilder::SetGlyphWidthAndBBox(float, float, float, float, float, float)
{
    m_container->SetGlyphDescription(true);
    m_uncoloured = true;
    m_graphicsState.Change().fillColor = nullptr;
    m_graphicsState.Change().strokeColor = nullptr;
}

// ---- Colour ----

std::shared_ptr<Color> PageElementSequenceBuilder::ColorFromSpace(const std::string& name)
{
    const auto space = Lookup<ColorSpace>(*m_resources, name, ResourceKind::ColorSpace);
    return space ? Color::FromColorSpace(space) : nullptr;
}

void PageElementSequenceBuilder::SetStrokeColorSpace(const std::string& name)
{
    if (m_uncoloured)
        return;
    if (auto color = ColorFromSpace(name))
        m_graphicsState.Change().strokeColor = std::move(color);
}

void PageElementSequenceBuilder::SetFillColorSpace(const std::string& name)
{
    if (m_uncoloured)
        return;
    if (auto color = ColorFromSpace(name))
        m_graphicsState.Change().fillColor = std::move(color);
}

void PageElementSequenceBuilder::SetColor(bool stroke, const std::vector<float>& components,
    const std::string* patternName)
{
    if (m_uncoloured)
        return;
    GraphicsParameters& state = m_graphicsState.Change();
    std::shared_ptr<Color>& color = stroke ? state.strokeColor : state.fillColor;
    std::shared_ptr<ColorSpace> space = color ? color->GetColorSpace() : nullptr;
    if (!space)
        space = ColorSpaceDeviceGray::Get();
    if (patternName && space->GetFamily() == ColorSpace::Pattern) {
        auto pattern = Lookup<Pattern>(*m_resources, *patternName, ResourceKind::Pattern);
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

void PageElementSequenceBuilder::SetStrokeGray(float gray)
{
    if (m_uncoloured)
        return;
    m_graphicsState.Change().strokeColor = Color::MakeGray(gray);
}

void PageElementSequenceBuilder::SetFillGray(float gray)
{
    if (m_uncoloured)
        return;
    m_graphicsState.Change().fillColor = Color::MakeGray(gray);
}

void PageElementSequenceBuilder::SetStrokeRgb(float r, float g, float b)
{
    if (m_uncoloured)
        return;
    m_graphicsState.Change().strokeColor = Color::MakeRgb(r, g, b);
}

void PageElementSequenceBuilder::SetFillRgb(float r, float g, float b)
{
    if (m_uncoloured)
        return;
    m_graphicsState.Change().fillColor = Color::MakeRgb(r, g, b);
}

void PageElementSequenceBuilder::SetStrokeCmyk(float c, float m, float y, float k)
{
    if (m_uncoloured)
        return;
    m_graphicsState.Change().strokeColor = Color::MakeCmyk(c, m, y, k);
}

void PageElementSequenceBuilder::SetFillCmyk(float c, float m, float y, float k)
{
    if (m_uncoloured)
        return;
    m_graphicsState.Change().fillColor = Color::MakeCmyk(c, m, y, k);
}

// ---- Images, XObjects and shadings ----

void PageElementSequenceBuilder::PaintShading(const std::string& name)
{
    if (auto shading = Lookup<Shading>(*m_resources, name, ResourceKind::Shading))
        Append(std::make_shared<ShadingImage>(name, GetGraphicsState(), std::move(shading)));
}

void PageElementSequenceBuilder::PaintXObject(const std::string& name)
{
    if (auto xobject = Lookup<XObject>(*m_resources, name, ResourceKind::XObject))
        Append(std::make_shared<RasterImage>(name, GetGraphicsState(), std::move(xobject)));
}

void PageElementSequenceBuilder::InlineImage(const PDFObjectDictionary& dictionary, const std::string& data)
{
    // An image whose size or colour space cannot be read is dropped.
    auto image = std::make_shared<Core::InlineImage>(dictionary, data, m_resources->GetRepository().GetFile(),
        m_resources, GetGraphicsState());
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

void PageElementSequenceBuilder::OpenMarkedContent(std::shared_ptr<PageElementSequence> sequence)
{
    const bool textWasOpen = m_textObject != nullptr;
    CloseTextObject();
    m_markedContentStack.push_back(std::move(m_container));
    m_container = std::move(sequence);
    if (textWasOpen)
        ReopenTextObject();
}

void PageElementSequenceBuilder::CloseMarkedContent()
{
    if (m_markedContentStack.empty())
        return;
    std::shared_ptr<PageElementSequence> closed = std::move(m_container);
    m_container = std::move(m_markedContentStack.back());
    m_markedContentStack.pop_back();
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
            membership = Lookup<OCMembership>(*m_resources, name, ResourceKind::Properties);
        } catch (const std::exception& error) {
            // A property list that cannot be read leaves the plain sequence,
            // so that its "EMC" still closes it.
            RecordSkippedError({.sink = &m_resources->GetRepository().GetFile(),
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
            std::unique_ptr<PDFObject> copy(properties.Clone());
            membership = m_resources->GetRepository().GetProperty(copy.get(), m_resources);
        } catch (const std::exception& error) {
            // As for a named property list.
            RecordSkippedError({.sink = &m_resources->GetRepository().GetFile(),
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
    const bool textWasOpen = m_textObject != nullptr;
    CloseTextObject();
    CloseMarkedContent();
    if (textWasOpen)
        ReopenTextObject();
}

void PageElementSequenceBuilder::EndOfContent()
{
    CloseTextObject();
    while (!m_markedContentStack.empty())
        CloseMarkedContent();
    m_path.reset();
    HandOnPending();
}

void PageElementSequenceBuilder::Append(std::shared_ptr<PageElement> element)
{
    if (!m_sink || !m_markedContentStack.empty()) {
        m_container->Add(std::move(element));
        return;
    }
    // Held back until the next one: the operator that made it may still
    // change it (a text clip takes its list after the text).
    HandOnPending();
    m_pending = std::move(element);
}

void PageElementSequenceBuilder::HandOnPending()
{
    const std::shared_ptr<PageElement> element = std::move(m_pending);
    m_pending.reset();
    if (element && !m_stopped && !m_sink(element))
        m_stopped = true;
}

} // namespace Core
