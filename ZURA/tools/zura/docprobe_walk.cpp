// docprobe walk FILE PAGE: the page's content through the content tables,
// one line per drawing call in content order (the order mutool trace gives
// them). Coordinates are in page space, three decimals:
//   page X0 Y0 X1 Y1 ROTATE            the crop box and rotation
//   clip nonzero|evenodd SEGMENTS      a clipping path taking effect (also a
//                                      form's box, and a path painted with a
//                                      pattern, which the pattern's cell
//                                      content or a "shade" then follows)
//   cliptext                           clipping text taking effect
//   fill nonzero|evenodd RRGGBB SEGMENTS
//   stroke RRGGBB SEGMENTS
//   image W H BITS FAMILY X Y X Y X Y X Y
//                                      its size, bits per component, colour
//                                      family (or mask) and the unit square's
//                                      corners
//   shade
//   glyph UNICODE X Y                  a glyph's origin (hex Unicode)
// docprobe walk --sections FILE PAGE...: the same for each page, the file
// opened once, each page in a section ("item PAGE" ... "end PAGE 0", or
// "end PAGE 1 MESSAGE" for a page that cannot be walked).
// docprobe fonts FILE: one line per font the text of the pages uses
// (forms included): "SUBTYPE FAMILY EMBEDDED" as pdfprobe fonts prints
// them, without the object number, which the tables do not give: SUBTYPE
// from the font technology (Type1 also for CFF programs, TrueType, Type3),
// EMBEDDED "yes" when the font carries its program (always for Type 3).
// SEGMENTS: m x y, l x y, c x1 y1 x2 y2 x3 y3, h; rectangles as m l l l h.
#include "docprobe.h"
#include "docprobe_content.h"

#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <atom/atom.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace docprobe {

namespace {

HFTTable ReadTable()
{
    return ContentReadTable();
}

void Release(void* handle)
{
    if (handle != nullptr) {
        HFT_PDE_READ(ReadTable(), HFTHandleRelease)(handle);
    }
}

std::string Number(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    std::string out(text, result.ptr);
    return out == "-0.000" ? "0.000" : out;
}

std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The segments of a path mapped through a matrix; v and y curves become
// full curves, rectangles closed four-point outlines.
class SegmentWriter {
public:
    explicit SegmentWriter(const Matrix& matrix) : matrix_(matrix) {}

    std::string Walk(PDEElement path)
    {
        PDEPathCallbacks callbacks{&MoveTo, &LineTo, &CurveTo, &CurveToV, &CurveToY, &Rect, &Close};
        Check(HFT_PDE_READ(ReadTable(), PDEPathEnum)(path, &callbacks, this), "PDEPathEnum");
        return text_;
    }

private:
    void Put(const char* op, std::initializer_list<Point> points)
    {
        text_ += ' ';
        text_ += op;
        for (const Point& p : points) {
            const Point mapped = matrix_.Map(p.x, p.y);
            text_ += ' ' + Number(mapped.x) + ' ' + Number(mapped.y);
        }
        if (points.size() > 0) {
            current_ = *(points.end() - 1);
        }
    }
    static SegmentWriter& Of(void* data) { return *static_cast<SegmentWriter*>(data); }
    static Point P(const float* p) { return {p[0], p[1]}; }

    static void ZURA_STDCALL MoveTo(void* data, const float* p)
    {
        Of(data).Put("m", {P(p)});
        Of(data).start_ = P(p);
    }
    static void ZURA_STDCALL LineTo(void* data, const float* p) { Of(data).Put("l", {P(p)}); }
    static void ZURA_STDCALL CurveTo(void* data, const float* p1, const float* p2, const float* p3)
    {
        Of(data).Put("c", {P(p1), P(p2), P(p3)});
    }
    static void ZURA_STDCALL CurveToV(void* data, const float* p2, const float* p3)
    {
        Of(data).Put("c", {Of(data).current_, P(p2), P(p3)});
    }
    static void ZURA_STDCALL CurveToY(void* data, const float* p1, const float* p3)
    {
        Of(data).Put("c", {P(p1), P(p3), P(p3)});
    }
    static void ZURA_STDCALL Rect(void* data, const float* r)
    {
        SegmentWriter& w = Of(data);
        w.Put("m", {{r[0], r[1]}});
        w.Put("l", {{r[2], r[1]}});
        w.Put("l", {{r[2], r[3]}});
        w.Put("l", {{r[0], r[3]}});
        w.Put("h", {});
        w.start_ = w.current_ = {r[0], r[1]};
    }
    static void ZURA_STDCALL Close(void* data)
    {
        Of(data).Put("h", {});
        Of(data).current_ = Of(data).start_;
    }

    Matrix matrix_;
    std::string text_;
    Point current_;
    Point start_;
};

// What the walk of one page goes by beyond the content itself.
struct WalkScope {
    // The document's default layer configuration (none without optional
    // content): content it hides is not drawn, so not walked.
    PDOCConfig layers = nullptr;
    // While the cell of an uncoloured tiling pattern is walked: the colour
    // the pattern is painted in, which its cell's paths take (they set none).
    std::optional<uint32_t> cellColour;
};

bool Visible(const WalkScope& scope, PDEElement element)
{
    PDBool visible = 1;
    if (scope.layers != nullptr) {
        Check(HFT_PDE_READ(ReadTable(), PDEElementIsVisible)(scope.layers, element, &visible), "PDEElementIsVisible");
    }
    return visible != 0;
}

uint32_t PackedColour(const WalkScope& scope, PDEGState state, bool fill)
{
    if (scope.cellColour) {
        return *scope.cellColour;
    }
    Held<PDEColor> colour;
    const int32_t result = fill ? HFT_PDE_READ(ReadTable(), PDEGStateGetFillColor)(state, &colour)
                                : HFT_PDE_READ(ReadTable(), PDEGStateGetStrokeColor)(state, &colour);
    uint32_t packed = 0;
    if (result != PD_OK || colour.handle == nullptr
        || HFT_PDE_READ(ReadTable(), PDEColorGetPackedRGB)(colour, 1, &packed) != PD_OK) {
        return 0;
    }
    return packed & 0xFFFFFF;
}

// The clips in force, as member handles: an element whose clip begins with
// the same members keeps them, the rest are dropped and its new members
// take effect (a "clip" line each).
class ClipStack {
public:
    ~ClipStack() { PopTo(0); }

    void Enter(PDEClip clip, const Matrix& outer)
    {
        std::vector<PDEElement> members;
        int32_t count = 0;
        if (clip != nullptr) {
            Check(HFT_PDE_READ(ReadTable(), PDEClipGetNumElems)(clip, &count), "PDEClipGetNumElems");
        }
        for (int32_t i = 0; i < count; ++i) {
            PDEElement member = nullptr;
            Check(HFT_PDE_READ(ReadTable(), PDEClipGetElem)(clip, i, &member), "PDEClipGetElem");
            members.push_back(member);
        }
        size_t same = 0;
        while (same < members.size() && same < held_.size()
            && HFT_PDE_READ(ReadTable(), HFTHandleEqual)(members[same], held_[same]) != 0) {
            ++same;
        }
        PopTo(same);
        for (size_t i = same; i < members.size(); ++i) {
            Show(members[i], outer);
            held_.push_back(members[i]);
        }
        for (size_t i = 0; i < same; ++i) {
            Release(members[i]);
        }
    }

private:
    void PopTo(size_t size)
    {
        while (held_.size() > size) {
            Release(held_.back());
            held_.pop_back();
        }
    }

    static void Show(PDEElement member, const Matrix& outer)
    {
        int32_t type = 0;
        Check(HFT_PDE_READ(ReadTable(), PDEElementGetType)(member, &type), "PDEElementGetType");
        if (type != PDE_ELEMENT_PATH) {
            std::cout << "cliptext\n";
            return;
        }
        PDEMatrix m{};
        Check(HFT_PDE_READ(ReadTable(), PDEElementGetMatrix)(member, &m), "PDEElementGetMatrix");
        uint8_t op = 0;
        Check(HFT_PDE_READ(ReadTable(), PDEPathGetPaintOp)(member, &op), "PDEPathGetPaintOp");
        std::cout << "clip " << ((op & PDE_PAINT_EOFILL) != 0 ? "evenodd" : "nonzero")
                  << SegmentWriter(Matrix::From(m).Then(outer)).Walk(member) << '\n';
    }

    std::vector<PDEElement> held_;
};

void WalkContent(WalkScope& scope, PDEContent content, const Matrix& outer, int depth, ClipStack& clips);

// A paint that is a pattern paints the pattern within the path: the path
// clips (a "clip" line, also for a stroke) and the pattern follows, a
// tiling pattern's cell content walked once in pattern space (the pattern
// matrix under the content's own space), a shading pattern as a "shade".
// False when the paint is no pattern.
bool WalkPattern(WalkScope& scope, PDEGState state, bool fill, const char* rule, const std::string& segments,
    const Matrix& outer, int depth)
{
    Held<PDEColor> colour;
    const int32_t result = fill ? HFT_PDE_READ(ReadTable(), PDEGStateGetFillColor)(state, &colour)
                                : HFT_PDE_READ(ReadTable(), PDEGStateGetStrokeColor)(state, &colour);
    Held<PDEPattern> pattern;
    if (result != PD_OK || colour.handle == nullptr
        || HFT_PDE_READ(ReadTable(), PDEColorGetPattern)(colour, &pattern) != PD_OK || pattern.handle == nullptr) {
        return false;
    }
    std::cout << "clip " << rule << segments << '\n';
    int32_t type = 0;
    Check(HFT_PDE_READ(ReadTable(), PDEPatternGetType)(pattern, &type), "PDEPatternGetType");
    if (type != 1) {
        std::cout << "shade\n";
        return true;
    }
    PDEMatrix m{1, 0, 0, 1, 0, 0};
    Check(HFT_PDE_READ(ReadTable(), PDETilingPatternGetMatrix)(pattern, &m), "PDETilingPatternGetMatrix");
    Held<PDEContent> cell;
    Check(HFT_PDE_READ(ReadTable(), PDETilingPatternGetContent)(pattern, &cell), "PDETilingPatternGetContent");
    int32_t paintType = 1;
    Check(HFT_PDE_READ(ReadTable(), PDETilingPatternGetPaintType)(pattern, &paintType), "PDETilingPatternGetPaintType");
    if (cell.handle != nullptr && depth < 32) {
        const std::optional<uint32_t> outerColour = scope.cellColour;
        if (paintType == 2) {
            uint32_t packed = 0;
            Check(HFT_PDE_READ(ReadTable(), PDEColorGetPackedRGB)(colour, 1, &packed), "PDEColorGetPackedRGB");
            scope.cellColour = packed & 0xFFFFFF;
        }
        ClipStack clips;
        WalkContent(scope, cell, Matrix::From(m).Then(outer), depth + 1, clips);
        scope.cellColour = outerColour;
    }
    return true;
}

void WalkPath(WalkScope& scope, PDEElement path, const Matrix& outer, int depth)
{
    PDEMatrix m{};
    Check(HFT_PDE_READ(ReadTable(), PDEElementGetMatrix)(path, &m), "PDEElementGetMatrix");
    uint8_t op = 0;
    Check(HFT_PDE_READ(ReadTable(), PDEPathGetPaintOp)(path, &op), "PDEPathGetPaintOp");
    Held<PDEGState> state;
    Check(HFT_PDE_READ(ReadTable(), PDEElementGetGState)(path, &state), "PDEElementGetGState");
    const std::string segments = SegmentWriter(Matrix::From(m).Then(outer)).Walk(path);
    if ((op & (PDE_PAINT_FILL | PDE_PAINT_EOFILL)) != 0) {
        const char* rule = (op & PDE_PAINT_FILL) != 0 ? "nonzero" : "evenodd";
        if (!WalkPattern(scope, state, true, rule, segments, outer, depth)) {
            std::cout << "fill " << rule << ' ' << Hex(PackedColour(scope, state, true), 6) << segments << '\n';
        }
    }
    if ((op & PDE_PAINT_STROKE) != 0 && !WalkPattern(scope, state, false, "nonzero", segments, outer, depth)) {
        std::cout << "stroke " << Hex(PackedColour(scope, state, false), 6) << segments << '\n';
    }
}

void WalkText(PDEElement text, const Matrix& outer)
{
    int32_t items = 0;
    Check(HFT_PDE_READ(ReadTable(), PDETextGetNumItems)(text, &items), "PDETextGetNumItems");
    for (int32_t i = 0; i < items; ++i) {
        Held<PDETextItem> item;
        if (HFT_PDE_READ(ReadTable(), PDETextGetItem)(text, static_cast<uint32_t>(i), &item) != PD_OK) {
            continue;
        }
        Held<PDEGState> state;
        Check(HFT_PDE_READ(ReadTable(), PDETextItemGetGState)(item, &state), "PDETextItemGetGState");
        Held<PDETextState> textState;
        Check(HFT_PDE_READ(ReadTable(), PDETextItemGetTextState)(item, &textState), "PDETextItemGetTextState");
        // The element matrix of a run: its text matrix under the CTM.
        PDEMatrix tm{};
        Check(HFT_PDE_READ(ReadTable(), PDETextItemGetMatrix)(item, &tm), "PDETextItemGetMatrix");
        PDEMatrix ctmInText{};
        Check(HFT_PDE_READ(ReadTable(), PDEElementGetMatrix)(text, &ctmInText), "PDEElementGetMatrix");
        float rise = 0;
        Check(HFT_PDE_READ(ReadTable(), PDETextStateGetRise)(textState, &rise), "PDETextStateGetRise");
        int32_t count = 0;
        Check(HFT_PDE_READ(ReadTable(), PDETextItemGetNumChars)(item, &count), "PDETextItemGetNumChars");
        const Matrix run = Matrix::From(tm).Then(Matrix::From(ctmInText)).Then(outer);
        // In vertical writing a glyph is drawn from the pen position less its
        // position vector (thousandths of the size; the horizontal part
        // scaled as widths are): that is the origin mutool gives.
        int32_t vertical = 0;
        float size = 0, scale = 100;
        {
            Held<PDEFont> font;
            Check(HFT_PDE_READ(ReadTable(), PDETextStateGetFont)(textState, &font), "PDETextStateGetFont");
            if (font.handle != nullptr) {
                Check(HFT_PDE_READ(ReadTable(), PDEFontIsVertical)(font, &vertical), "PDEFontIsVertical");
            }
            Check(HFT_PDE_READ(ReadTable(), PDETextStateGetFontSize)(textState, &size), "PDETextStateGetFontSize");
            Check(HFT_PDE_READ(ReadTable(), PDETextStateGetHorizontalScale)(textState, &scale),
                "PDETextStateGetHorizontalScale");
        }
        double x = 0, y = 0;
        for (int32_t k = 0; k < count; ++k) {
            int32_t unicode = 0;
            uint32_t n = 0;
            Check(HFT_PDE_READ(ReadTable(), PDETextItemGetCharUnicode)(item, static_cast<uint32_t>(k), &unicode, 1, &n),
                "PDETextItemGetCharUnicode");
            float advance[2] = {0, 0};
            Check(HFT_PDE_READ(ReadTable(), PDETextItemGetCharAdvance)(item, static_cast<uint32_t>(k), advance),
                "PDETextItemGetCharAdvance");
            double vx = 0, vy = 0;
            float metrics[3] = {0, 0, 0};
            if (vertical != 0
                && HFT_PDE_READ(ReadTable(), PDETextItemGetCharVerticalMetrics)(item, static_cast<uint32_t>(k), metrics)
                    == PD_OK) {
                vx = metrics[1] / 1000.0 * size * scale / 100.0;
                vy = metrics[2] / 1000.0 * size;
            }
            const Point origin = run.Map(x - vx, y + rise - vy);
            std::cout << "glyph " << Hex(static_cast<uint32_t>(unicode), 4) << ' ' << Number(origin.x) << ' '
                      << Number(origin.y) << '\n';
            if (vertical != 0) {
                y += advance[1];
            } else {
                x += advance[0];
            }
        }
    }
}

void WalkImage(WalkScope& scope, PDEElement image, const Matrix& outer, int depth)
{
    PDEMatrix m{};
    Check(HFT_PDE_READ(ReadTable(), PDEElementGetMatrix)(image, &m), "PDEElementGetMatrix");
    const Matrix ctm = Matrix::From(m).Then(outer);
    Held<PDEXObject> xobject;
    int32_t subtype = PDE_XOBJECT_IMAGE;
    if (HFT_PDE_READ(ReadTable(), PDEImageGetXObject)(image, &xobject) == PD_OK && xobject.handle != nullptr) {
        Check(HFT_PDE_READ(ReadTable(), PDEXObjectGetSubtype)(xobject, &subtype), "PDEXObjectGetSubtype");
    }
    if (subtype == PDE_XOBJECT_FORM) {
        PDEMatrix formMatrix{};
        Check(HFT_PDE_READ(ReadTable(), PDEFormGetMatrix)(xobject, &formMatrix), "PDEFormGetMatrix");
        const Matrix inside = Matrix::From(formMatrix).Then(ctm);
        // A form draws within its box: the box clips what it draws.
        SLRectF box{};
        Check(HFT_PDE_READ(ReadTable(), PDEFormGetBBox)(xobject, &box), "PDEFormGetBBox");
        std::cout << "clip nonzero";
        for (const Point& p : {Point{box.left, box.bottom}, Point{box.right, box.bottom}, Point{box.right, box.top},
                 Point{box.left, box.top}}) {
            const Point mapped = inside.Map(p.x, p.y);
            std::cout << (p.x == box.left && p.y == box.bottom ? " m " : " l ") << Number(mapped.x) << ' '
                      << Number(mapped.y);
        }
        std::cout << " h\n";
        Held<PDEContent> content;
        Check(HFT_PDE_READ(ReadTable(), PDEFormGetContent)(xobject, &content), "PDEFormGetContent");
        if (content.handle != nullptr && depth < 32) {
            ClipStack inner;
            WalkContent(scope, content, inside, depth + 1, inner);
        }
        return;
    }
    if (subtype != PDE_XOBJECT_IMAGE) {
        return;
    }
    // The picture's description, from the inline image or the XObject.
    PDEImageAttrs attrs{sizeof(PDEImageAttrs), 0, {}, 0, 0, 0};
    Held<PDEColorSpace> space;
    if (xobject.handle != nullptr) {
        Check(HFT_PDE_READ(ReadTable(), PDEImageGetAttrs)(xobject, &attrs), "PDEImageGetAttrs");
        Check(HFT_PDE_READ(ReadTable(), PDEImageGetColorSpace)(xobject, &space), "PDEImageGetColorSpace");
    } else {
        Check(HFT_PDE_READ(ReadTable(), PDEInlineImageGetAttrs)(image, &attrs), "PDEInlineImageGetAttrs");
        Check(HFT_PDE_READ(ReadTable(), PDEInlineImageGetColorSpace)(image, &space), "PDEInlineImageGetColorSpace");
    }
    int32_t family = -1;
    if (space.handle != nullptr) {
        Check(HFT_PDE_READ(ReadTable(), PDEColorSpaceGetFamily)(space, &family), "PDEColorSpaceGetFamily");
    }
    std::cout << "image " << attrs.width << ' ' << attrs.height << ' ' << attrs.bitsPerComponent << ' '
              << (attrs.imageMask != 0 ? "mask" : std::to_string(family));
    for (const Point& p : {Point{0, 0}, Point{1, 0}, Point{1, 1}, Point{0, 1}}) {
        const Point mapped = ctm.Map(p.x, p.y);
        std::cout << ' ' << Number(mapped.x) << ' ' << Number(mapped.y);
    }
    std::cout << '\n';
}

// Marked content shares the clips of the content around it: a clip set
// inside a group and not restored stays in force after the group.
void WalkContent(WalkScope& scope, PDEContent content, const Matrix& outer, int depth, ClipStack& clips)
{
    int32_t count = 0;
    Check(HFT_PDE_READ(ReadTable(), PDEContentGetNumElems)(content, &count), "PDEContentGetNumElems");
    for (int32_t i = 0; i < count; ++i) {
        Held<PDEElement> element;
        Check(HFT_PDE_READ(ReadTable(), PDEContentGetElem)(content, i, &element), "PDEContentGetElem");
        int32_t type = 0;
        Check(HFT_PDE_READ(ReadTable(), PDEElementGetType)(element, &type), "PDEElementGetType");
        if ((type == PDE_ELEMENT_MARKED_CONTENT || type == PDE_ELEMENT_IMAGE) && !Visible(scope, element)) {
            continue;
        }
        if (type == PDE_ELEMENT_MARKED_CONTENT) {
            Held<PDEContent> children;
            Check(HFT_PDE_READ(ReadTable(), PDEMarkedContentGetContent)(element, &children),
                "PDEMarkedContentGetContent");
            if (depth < 32) {
                WalkContent(scope, children, outer, depth + 1, clips);
            }
            continue;
        }
        if (type == PDE_ELEMENT_MARKED_POINT || type == PDE_ELEMENT_OTHER) {
            continue;
        }
        Held<PDEClip> clip;
        Check(HFT_PDE_READ(ReadTable(), PDEElementGetClip)(element, &clip), "PDEElementGetClip");
        clips.Enter(clip, outer);
        switch (type) {
        case PDE_ELEMENT_PATH: WalkPath(scope, element, outer, depth); break;
        case PDE_ELEMENT_TEXT: WalkText(element, outer); break;
        case PDE_ELEMENT_INLINE_IMAGE:
        case PDE_ELEMENT_IMAGE: WalkImage(scope, element, outer, depth); break;
        case PDE_ELEMENT_SHADING: std::cout << "shade\n"; break;
        default: break;
        }
    }
}

// The fonts that the text of a content uses, at any depth: each distinct
// font once, by the identity of the font it wraps.
class FontCollector {
public:
    ~FontCollector()
    {
        for (PDEFont font : fonts_) {
            Release(font);
        }
    }
    void Walk(PDEContent content, int depth)
    {
        int32_t count = 0;
        Check(HFT_PDE_READ(ReadTable(), PDEContentGetNumElems)(content, &count), "PDEContentGetNumElems");
        for (int32_t i = 0; i < count; ++i) {
            Held<PDEElement> element;
            Check(HFT_PDE_READ(ReadTable(), PDEContentGetElem)(content, i, &element), "PDEContentGetElem");
            int32_t type = 0;
            Check(HFT_PDE_READ(ReadTable(), PDEElementGetType)(element, &type), "PDEElementGetType");
            Held<PDEContent> inner;
            if (type == PDE_ELEMENT_MARKED_CONTENT) {
                Check(HFT_PDE_READ(ReadTable(), PDEMarkedContentGetContent)(element, &inner),
                    "PDEMarkedContentGetContent");
            } else if (type == PDE_ELEMENT_IMAGE) {
                Held<PDEXObject> xobject;
                int32_t subtype = PDE_XOBJECT_OTHER;
                if (HFT_PDE_READ(ReadTable(), PDEImageGetXObject)(element, &xobject) == PD_OK
                    && xobject.handle != nullptr
                    && HFT_PDE_READ(ReadTable(), PDEXObjectGetSubtype)(xobject, &subtype) == PD_OK
                    && subtype == PDE_XOBJECT_FORM) {
                    Check(HFT_PDE_READ(ReadTable(), PDEFormGetContent)(xobject, &inner), "PDEFormGetContent");
                }
            } else if (type == PDE_ELEMENT_TEXT) {
                Text(element);
            }
            if (inner.handle != nullptr && depth < 32) {
                Walk(inner, depth + 1);
            }
        }
    }
    void Print() const
    {
        for (PDEFont font : fonts_) {
            _PDFontFamilyRec family{};
            Check(HFT_PDE_READ(ReadTable(), PDEFontGetFamilyName)(font, &family), "PDEFontGetFamilyName");
            const char* name = nullptr;
            if (family.familyAtom == -1 || SLGetStringFromAtom(family.familyAtom, &name) != 0 || name == nullptr) {
                name = "-";
            }
            PDBool embedded = 0;
            const int32_t result = HFT_PDE_READ(ReadTable(), PDEFontIsEmbedded)(font, &embedded);
            const char* const kinds[] = {"Type1", "TrueType", "Type3"};
            const int32_t technology = family.extra >= 0 && family.extra <= 2 ? family.extra : 0;
            std::cout << kinds[technology] << ' ' << (*name != 0 ? name : "-") << ' '
                      << (technology == 2 || (result == PD_OK && embedded != 0) ? "yes" : "no") << '\n';
        }
    }

private:
    void Text(PDEElement text)
    {
        int32_t items = 0;
        Check(HFT_PDE_READ(ReadTable(), PDETextGetNumItems)(text, &items), "PDETextGetNumItems");
        for (int32_t i = 0; i < items; ++i) {
            Held<PDETextItem> item;
            if (HFT_PDE_READ(ReadTable(), PDETextGetItem)(text, static_cast<uint32_t>(i), &item) != PD_OK) {
                continue;
            }
            Held<PDETextState> state;
            Check(HFT_PDE_READ(ReadTable(), PDETextItemGetTextState)(item, &state), "PDETextItemGetTextState");
            PDEFont font = nullptr;
            Check(HFT_PDE_READ(ReadTable(), PDETextStateGetFont)(state, &font), "PDETextStateGetFont");
            if (font == nullptr) {
                continue;
            }
            bool known = false;
            for (PDEFont seen : fonts_) {
                known = known || HFT_PDE_READ(ReadTable(), HFTHandleEqual)(seen, font) != 0;
            }
            if (known) {
                Release(font);
            } else {
                fonts_.push_back(font);
            }
        }
    }

    std::vector<PDEFont> fonts_;
};

int32_t ParsePage(const std::string& text)
{
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1) {
        throw UsageError("not a page number: " + text);
    }
    return value;
}

} // namespace

namespace {

// Prints the walk of one page, numbered from 1, of an open document.
void WalkPage(PDDoc doc, const std::string& number)
{
    const int32_t pageNumber = ParsePage(number);
    PDPage page = nullptr;
    const int32_t found = HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(doc, pageNumber - 1, &page);
    if (found == PD_OUT_OF_RANGE) {
        throw ProbeError("the document has no page " + number);
    }
    Check(found, "PDDocGetPage");
    struct PageReleaser {
        PDPage page;
        ~PageReleaser() { Release(page); }
    } releaser{page};
    SLRectF crop{};
    Check(HFT_DOCGRAPH(Docgraph(), PDPageGetCropBox)(page, &crop), "PDPageGetCropBox");
    int32_t rotate = 0;
    Check(HFT_DOCGRAPH(Docgraph(), PDPageGetRotate)(page, &rotate), "PDPageGetRotate");
    std::cout << "page " << Number(crop.left) << ' ' << Number(crop.bottom) << ' ' << Number(crop.right) << ' '
              << Number(crop.top) << ' ' << rotate << '\n';
    // Layers show as the document's default configuration sets them.
    struct Layers {
        PDOCConfig config = nullptr;
        ~Layers()
        {
            if (config != nullptr) {
                HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(config);
            }
        }
    } layers;
    Check(HFT_DOCGRAPH(Docgraph(), PDDocGetOCConfig)(doc, &layers.config), "PDDocGetOCConfig");
    WalkScope scope;
    scope.layers = layers.config;
    Held<PDEContent> content;
    Check(HFT_PDE_READ(ReadTable(), PDPageGetReadOnlyContent)(page, &content), "PDPageGetReadOnlyContent");
    ClipStack clips;
    WalkContent(scope, content, Matrix{}, 0, clips);
}

} // namespace

// walk FILE PAGE, or with --sections each of several pages of the file
// opened once (the checks over real files walk a few pages of each).
int RunWalk(const zura::Invocation& invocation)
{
    const std::vector<std::string>& positional = invocation.arguments;
    const bool sections = invocation.Has("sections");
    if (positional.size() < 2 || (!sections && positional.size() != 2)) {
        throw UsageError(sections ? "expected FILE and PAGE..." : "expected FILE and PAGE");
    }
    const std::vector<std::string> pages(positional.begin() + 1, positional.end());
    for (const std::string& page : pages) {
        ParsePage(page);
    }
    const Document document(positional[0], invocation.Password());
    if (!sections) {
        WalkPage(document.get(), pages[0]);
        return 0;
    }
    return ForEachItem(pages, [&](const std::string& page) { WalkPage(document.get(), page); });
}

int RunFonts(const zura::Invocation& invocation)
{
    const std::vector<std::string>& args = invocation.arguments;
    const Document document(args[0], invocation.Password());
    int32_t pages = 0;
    Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPageCount)(document.get(), &pages), "PDDocGetPageCount");
    FontCollector fonts;
    for (int32_t i = 0; i < pages; ++i) {
        Held<PDPage> page;
        Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPage)(document.get(), i, &page), "PDDocGetPage");
        Held<PDEContent> content;
        Check(HFT_PDE_READ(ReadTable(), PDPageGetReadOnlyContent)(page, &content), "PDPageGetReadOnlyContent");
        fonts.Walk(content, 0);
    }
    fonts.Print();
    return 0;
}

} // namespace docprobe
