/*
 * Writes text as VML word art, a shape whose text is stretched to fill its rectangle.
 * WriteWordArtShapeType emits the definition that the shapes name in their type attribute,
 * WriteWordArt turns a line's runs into a filled VmlShape, and WriteWordArtShape puts that
 * description into the stream. The definition belongs in the document ahead of the shapes and is
 * needed once, which is left to the caller.
 */
#include "docx/WordArt.h"

#include "converter/FontRepository.h"
#include "docx/XmlText.h"

#include <platform/IgnoreError.h>

#include <cmath>

namespace Converter::WordConverter {

void WriteWordArtShapeType(Common::Utf16Stream& out)
{
    out << u"<v:shapetype id=\"_x0000_word_art_shapetype\" \n";
    out << u"coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" path=\"m@7,l@8,m@5,21600l@6,21600e\">\n";
    out << u"<v:formulas>\n";
    // The order is fixed: @n means the nth formula counted from 0, and #0 is the adj value. With
    // adj 10800, @0 is 10800 + 0 - 10800 = 0, so the conditions take their last operand: @7 and @5
    // become 0, @8 and @6 become 21600. The path then draws two straight full-width lines, the top
    // and bottom edges between which the text is stretched.
    static const char16_t* const kFormulas[] = {u"sum #0 0 10800", u"prod #0 2 1", u"sum 21600 0 @1", u"sum 0 0 @2",
        u"sum 21600 0 @3", u"if @0 @3 0", u"if @0 21600 @1", u"if @0 0 @2", u"if @0 @4 21600", u"mid @5 @6",
        u"mid @8 @5", u"mid @7 @8", u"mid @6 @7", u"sum @6 0 @5"};
    for (const char16_t* formula : kFormulas)
        out << u"<v:f eqn=\"" << formula << u"\"/>\n";
    out << u"</v:formulas>\n";
    out << u"<v:path textpathok=\"t\" o:connecttype=\"custom\"\n";
    out << u"o:connectlocs=\"@9,0;@10,10800;@11,21600;@12,10800\"\n";
    out << u"o:connectangles=\"270,180,90,0\"/>\n";
    out << u"<v:textpath on=\"t\" fitshape=\"t\"/>\n";
    out << u"<v:handles><v:h position=\"#0,bottomRight\" xrange=\"6629,14971\"/>\n";
    out << u"</v:handles>\n";
    out << u"<o:lock v:ext=\"edit\" text=\"t\" shapetype=\"t\"/>\n";
    out << u"</v:shapetype>\n";
}

void WriteWordArt(Common::Utf16Stream& out, FontRepository* fonts, float angle,
    const std::vector<Preprocessing::TextParams>& runs, float mirror, const Math::Rectangle& rect, int32_t zIndex,
    const LinkPtr& link)
{
    // A line always has a run; one without has nothing to show.
    if (runs.empty())
        return;
    std::u16string text;
    for (size_t i = 0; i < runs.size(); ++i) {
        // Runs become separate lines of the word art. The break is a character reference because
        // the text ends up in an attribute, where XML turns a literal newline into a space.
        if (i != 0)
            text += u"&#xA;";
        text += ToRunText(runs[i].text);
    }
    VmlShape shape(out);
    shape.style.SetPagePosition();
    shape.style.SetRotation(angle);
    // Flipping both axes equals a half turn, added to the rotation above.
    if (mirror != 0) {
        shape.flipX = true;
        shape.flipY = true;
    }
    shape.style.SetZIndex(zIndex);
    shape.style.SetMargins(0, 0, 0, 0);

    // One shape has one look, so the first run decides colours, font and size for the whole text.
    const Preprocessing::TextParams& first = runs.front();
    shape.attributes.SetFillColor(first.fillColor);
    shape.attributes.SetStroke(first.stroked);
    shape.attributes.SetFill(first.filled);
    shape.attributes.SetStrokeColor(first.strokeColor);
    shape.attributes[u"fitpath"] = u"true";
    shape.attributes[u"trim"] = u"false";
    if (link)
        shape.attributes[u"href"] = ToXmlText(link->target);

    // Without a repository the run's own family name is used unchanged.
    const std::u16string family =
        fonts ? fonts->GetFontName(first.family, first.serif, first.fontFlag, first.fixedPitch) : first.family;
    shape.style.SetFontFamily(family);
    shape.style.SetFontSize(first.size);
    shape.style.SetColor(first.fillColor);
    shape.style.SetTextAlign(0);
    if (first.bold)
        shape.style[u"font-weight"] = u"bold";
    if (first.italic)
        shape.style[u"font-style"] = u"italic";

    // y2 is the top edge, so y2 - y1 can be negative and fabs makes it a height: y1 = 5 and y2 = 4
    // give top 4 and height 1.
    shape.style.SetOffset(rect.x1, rect.y2);
    shape.style.SetSize(std::fabs(rect.x2 - rect.x1), std::fabs(rect.y2 - rect.y1));
    WriteWordArtShape(shape, text);
}

// Expects text already escaped for an attribute, since it is written as it stands. The description
// is split by the name lists: place and colours go to the shape, font settings with fitpath and
// trim to the inner textpath.
void WriteWordArtShape(VmlShape& description, const std::u16string& text)
{
    Common::Utf16Stream& out = *description.out;
    // Remembered before the first write, so that a failure halfway can rewind past the unfinished
    // element.
    const uint64_t start = out.Tell();
    try {
        out << u"<v:shape type=\"_x0000_word_art_shapetype\"\n";
        out << WriteAttributes(description.attributes,
            {u"id", u"fillcolor", u"strokecolor", u"filled", u"stroked", u"href"});
        out << WriteStyle(description,
            {u"mso-position-horizontal-relative", u"mso-position-vertical-relative", u"rotation", u"position", u"left",
                u"top", u"width", u"height", u"margin-left", u"margin-top", u"margin-right", u"margin-bottom",
                u"z-index", u"flip"});
        out << u">\n";
        out << u"<v:textpath " << WriteAttributes(description.attributes, {u"fitpath", u"trim"});
        out << u"string=\"" << text << u"\" ";
        out << WriteStyle(description,
            {u"text-align", u"font-family", u"font-size", u"font-variant", u"font-style", u"font-weight",
                u"line-height", u"color"});
        out << u"/>\n";
        out << u"</v:shape>\n";
    } catch (const Common::StreamFailure&) {
        platform::IgnoreError("a shape the stream refuses is left out; what follows overwrites its start");
        out.RewindTo(start);
    }
}

} // namespace Converter::WordConverter
