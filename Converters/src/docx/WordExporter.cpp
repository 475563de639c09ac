#include "docx/WordExporter.h"

#include "docx/MainStream.h"
#include "docx/PictureWriter.h"
#include "docx/TableWriter.h"
#include "docx/TextBlockWriter.h"
#include "docx/VmlShape.h"
#include "docx/WordArt.h"

#include <platform/IgnoreError.h>

#include <cmath>

namespace Converter::WordConverter {

namespace {

// Halves away from zero.
int RoundAngle(float angle)
{
    return static_cast<int>(angle >= 0 ? std::floor(angle + 0.5f) : std::ceil(angle - 0.5f));
}

} // namespace

Common::Utf16Stream& WordExporter::Out()
{
    return context_->stream->Stream();
}

void WordExporter::Visit(RotatedTextObject& object)
{
    if (context_->wordArtPending) {
        WriteWordArtShapeType(Out());
        context_->wordArtPending = false;
    }
    for (const RotatedTextLine& line : object.lines) {
        WriteWordArt(Out(), context_->fontRepository, object.angle, line.runs, object.mirrored ? 1.0f : 0.0f, line.rect,
            zIndex_, line.link);
    }
}

namespace {

// A block whose runs show nothing but blanks: a run of blanks cut off by a
// cell's edge, say. As a text box it would only hide what lies under it.
bool ShowsOnlyBlanks(const TextObject& object)
{
    for (const auto& paragraph : object.paragraphs) {
        for (const auto& run : paragraph.runs) {
            for (const char16_t c : run.text) {
                if (c != u' ' && c != u'\t' && c != 0xA0 && c != 0x3000)
                    return false;
            }
        }
    }
    return true;
}

} // namespace

void WordExporter::Visit(TextObject& object)
{
    if (ShowsOnlyBlanks(object))
        return;
    const int angle = RoundAngle(object.angle);
    const Math::Rectangle& r = object.rect;
    WritingOrigin origin{r.x1, r.x2, false};
    if (angle == 90 || angle == -270)
        origin = {r.y2, r.y1, false};
    else if (angle == 270 || angle == -90)
        origin = {r.y1, r.y2, true};
    Common::Utf16StringStream text;
    if (object.stacked) {
        for (const auto& entry : object.paragraphs)
            WriteStackedParagraph(*context_, text, entry);
    } else {
        WriteFrameParagraphs(*context_, text, object.paragraphs, origin);
    }
    WriteTextFrame(Out(), text.str(), object.rect, object.angle, zIndex_);
}

void WordExporter::Visit(TableObject& object)
{
    if (object.columnBoundaries.size() > kMaxColumnBoundaries)
        return;
    const std::u16string table = TableWriter(*context_).WriteTable(object);
    Common::Utf16StringStream frame;
    WriteTextFrame(frame, table, object.rect, std::nullopt, zIndex_);
    Out() << frame.str();
}

void WordExporter::Visit(VectorImageObject& object)
{
    static const GraphicsParametrs kDefaults;
    const GraphicsParametrs& parameters = object.parameters ? *object.parameters : kDefaults;
    WriteVectorImage(Out(), object.path.segments, zIndex_, parameters, object.GetLink());
}

void WordExporter::Visit(RasterImageObject& object)
{
    if (object.encodedData && object.encodedSize > 0) {
        WriteRasterImage(Out(), *context_, object.encodedData, static_cast<size_t>(object.encodedSize),
            object.imageFrame, zIndex_, object.GetLink());
        return;
    }
    if (!object.imagePath.empty())
        WriteImageFile(Out(), *context_, object.imagePath, object.imageFrame, zIndex_, object.GetLink());
}

// Room a frame gets along its lines beyond the text's measured extent, in
// centimetres: LibreOffice's laying out of the frames' lines needs about
// this much more than the page's width of the text (less cuts words off:
// measured on LaTeX manuals, 0.1 cm keeps 96% of the words, 0.3 cm 98.6%,
// more nothing further).
constexpr float kLineRoomCm = 0.3f;

void WriteTextFrame(Common::Utf16Stream& out, const std::u16string& content, const Math::Rectangle& rect,
    std::optional<float> angle, int32_t zIndex)
{
    if (content.empty())
        return;
    VmlShape shape(out);
    shape.style.SetPagePosition();
    shape.style.SetZIndex(zIndex);
    shape.style.SetMargins(0, 0, 0, 0);
    shape.style.SetPadding(0, 0, 0, 0);
    const int rounded = angle ? RoundAngle(*angle) : 0;
    const bool vertical = rounded == 270 || rounded == -90 || rounded == 90 || rounded == -270;
    // y2 is the top edge. The frame is a little larger than the text so
    // that Word does not wrap its last word, and along its lines by what
    // LibreOffice needs more than the measured width (its stand-in fonts and
    // the way it fits a line in a frame: a line filled to the edge wraps its
    // last word, and in a frame of a fixed height the wrapped part is lost).
    // The room goes on the side the lines do not start from, so that the
    // text stays where the page has it.
    float left = rect.x1, top = rect.y2;
    float width = std::fabs(rect.x2 - rect.x1) + 0.05f, height = std::fabs(rect.y2 - rect.y1) + 0.05f;
    if (vertical) {
        height += kLineRoomCm;
        if (rounded == 270 || rounded == -90)
            top -= kLineRoomCm;
    } else {
        width += kLineRoomCm;
        const bool right = content.find(u"<w:jc w:val=\"right\"/>") != std::u16string::npos;
        const bool centre = content.find(u"<w:jc w:val=\"center\"/>") != std::u16string::npos;
        const bool others = content.find(u"<w:jc w:val=\"left\"/>") != std::u16string::npos
            || content.find(u"<w:jc w:val=\"both\"/>") != std::u16string::npos;
        if (right && !centre && !others)
            left -= kLineRoomCm;
        else if (centre && !right && !others)
            left -= kLineRoomCm / 2;
    }
    shape.style.SetOffset(left, top);
    shape.style.SetSize(width, height);
    // A line that still wraps makes the frame grow rather than be cut off.
    shape.style.SetFitShapeToText();
    shape.attributes[u"stroked"] = u"false";
    shape.attributes[u"filled"] = u"false";
    if (rounded == 270 || rounded == -90) {
        shape.style.SetLayoutFlowAlt();
        shape.style.SetLayoutFlow(1);
    } else if (rounded == 90 || rounded == -270) {
        shape.style.SetLayoutFlow(1);
    }
    const uint64_t start = out.Tell();
    try {
        out << u"<v:shape coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\" "
            << WriteAttributes(shape.attributes, {u"id", u"stroked", u"filled"})
            << WriteStyle(shape,
                   {u"position", u"left", u"top", u"width", u"height", u"margin-left", u"margin-top", u"margin-right",
                       u"margin-bottom", u"z-index", u"flip", u"mso-position-horizontal-relative",
                       u"mso-position-vertical-relative"})
            << u">\n";
        // The padding in the style is Word's; readers of VML take the text's
        // distance from the frame from the inset, which otherwise is a tenth
        // of an inch at the sides and wraps every line of a tight frame.
        out << u"<v:textbox inset=\"0,0,0,0\" "
            << WriteStyle(shape,
                   {u"layout-flow", u"padding-left", u"padding-top", u"padding-right", u"padding-bottom",
                       u"mso-layout-flow-alt", u"margin-left", u"margin-top", u"margin-right", u"margin-bottom",
                       u"mso-fit-shape-to-text"})
            << u">\n";
        out << u"<w:txbxContent>\n" << content << u"</w:txbxContent>\n</v:textbox>\n</v:shape>\n\n";
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("a frame the stream refuses is left out; what follows overwrites its start");
        out.RewindTo(start);
    }
}

} // namespace Converter::WordConverter
