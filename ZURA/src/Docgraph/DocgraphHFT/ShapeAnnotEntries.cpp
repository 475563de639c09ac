// The shape entries of DocgraphHFT: lines (end points, leader line, line
// endings), squares and circles (rectangle differences), polygons and
// polylines (vertices), with the border style, border effect and interior
// colour each of them has.
#include "Common/Entries.h"
#include "DocgraphHFT/AnnotEntryAccess.h"

#include "annots/BorderEffect.h"
#include "annots/LineAnnotation.h"
#include "annots/PolyLineAnnotation.h"
#include "annots/SquareAnnotation.h"

namespace Docgraph {

namespace {

// Reads and changes the geometry, border and interior colour of line, square, circle, polygon and
// polyline annotations. Entries pass their name, the handle and the accepted kinds to OnKind or to
// a shared helper, and the body then works on the model object. Squares and circles share
// Core::SquareAnnotation, polygons and polylines share Core::PolyLineAnnotation, and the kind
// lists tell them apart. Setters that take pointers check them before they change the model.
// Changes to a line's end points, border style, leader line or endings also regenerate its
// appearance, after the new value is stored.
template <class Kind>
int32_t GetEffect(const char* entry, PDAnnot annot, std::initializer_list<int32_t> kinds, PDAnnotBorderEffectRec* out)
{
    return OnKind<Kind>(entry, annot, kinds, [&](Kind& shape) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A shape without an effect still answers PD_OK, with style 0 and intensity 0, so the
        // caller can't tell it from a stored NoEffect of intensity 0. A cloudy effect of intensity
        // 1.5 comes out as {1, 1.5}.
        const std::shared_ptr<Core::BorderEffect> effect = shape.GetBorderEffect();
        *out = effect != nullptr
            ? PDAnnotBorderEffectRec{effect->style == Core::BorderEffect::Cloudy ? 1u : 0u, effect->intensity}
            : PDAnnotBorderEffectRec{0, 0};
        return PD_OK;
    });
}

// BE is stored with its intensity clamped to 0..2; null removes it. The
// modified mark is set so the next save writes it.
template <class Kind>
int32_t SetEffect(const char* entry, PDAnnot annot, std::initializer_list<int32_t> kinds,
    const PDAnnotBorderEffectRec* record)
{
    return OnKind<Kind>(entry, annot, kinds, [&](Kind& shape) -> int32_t {
        // Stays null when no record is given, and that null is what SetBorderEffect receives for a
        // removal.
        std::shared_ptr<Core::BorderEffect> effect;
        if (record != nullptr) {
            // A new object is built instead of editing the one the shape holds, so a pointer
            // obtained earlier through GetBorderEffect isn't altered from here.
            effect = std::make_shared<Core::BorderEffect>();
            // Only 1 means cloudy. Other values are not refused: a style of 7 is stored as
            // NoEffect.
            effect->style = record->style == 1 ? Core::BorderEffect::Cloudy : Core::BorderEffect::NoEffect;
            // An intensity of 3.5 is stored as 2, and -1 as 0; neither is reported to the caller.
            effect->intensity = std::clamp(record->intensity, 0.0f, 2.0f);
        }
        shape.SetBorderEffect(effect);
        shape.SetModified(true);
        return PD_OK;
    });
}

// The kinds that Core::SquareAnnotation serves. The two square border style entries spell out the
// same pair themselves, so a change here has to be repeated there.
constexpr std::initializer_list<int32_t> kShapes = {Core::kAnnotSquare, Core::kAnnotCircle};
// At namespace scope the arrays behind these lists last as long as the program, so handing the
// lists on by value leaves no dangling elements.
constexpr std::initializer_list<int32_t> kPolyLines = {Core::kAnnotPolyLine, Core::kAnnotPolygon};

} // namespace

// --- Lines -------------------------------------------------------------------

int32_t ZURA_STDCALL PDLineAnnotGetEndPoints(PDAnnot annot, PDPointRec* start, PDPointRec* end)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotGetEndPoints", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            // Both pointers are required, even for a caller that wants one end. Testing them
            // before the first write means a refused call changes neither.
            if (start == nullptr || end == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The first model point is the start and the second the end; they are not sorted, so
            // the direction of the line survives a get and set.
            const auto& points = line.GetEndPoints();
            *start = PDPointRec{points.x1, points.y1};
            *end = PDPointRec{points.x2, points.y2};
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotSetEndPoints(PDAnnot annot, const PDPointRec* start, const PDPointRec* end)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotSetEndPoints", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            if (start == nullptr || end == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The model sets the rectangle from the points, the leader line
            // and the border width, and touches M.
            line.SetEndPoints(start->x, start->y, end->x, end->y);
            // Has to follow SetEndPoints, so that the appearance is made from the new points and
            // rectangle.
            line.GenerateAppearance();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return GetStyle<Core::LineAnnotation>("PDLineAnnotGetBorderStyle", annot, {Core::kAnnotLine}, out);
}

int32_t ZURA_STDCALL PDLineAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    // Done in two passes: SetStyle stores the style and gives back only a status, so the line is
    // looked up a second time to regenerate its appearance.
    const int32_t result =
        SetStyle<Core::LineAnnotation>("PDLineAnnotSetBorderStyle", annot, {Core::kAnnotLine}, style);
    // On failure the appearance is left alone and SetStyle's code goes back to the caller
    // unchanged.
    if (result == PD_OK) {
        return OnKind<Core::LineAnnotation>("PDLineAnnotSetBorderStyle", annot, {Core::kAnnotLine},
            [](Core::LineAnnotation& line) -> int32_t {
                line.GenerateAppearance();
                return PD_OK;
            });
    }
    return result;
}

int32_t ZURA_STDCALL PDLineAnnotGetLeaderLine(PDAnnot annot, int32_t* out)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotGetLeaderLine", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = line.GetLeaderLength();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotSetLeaderLine(PDAnnot annot, int32_t length)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotSetLeaderLine", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            // The length goes to the model as given; zero and negative values are not filtered
            // here.
            line.SetLeaderLength(length);
            line.GenerateAppearance();
            // Called explicitly here, while PDLineAnnotSetEndPoints relies on the model's
            // SetEndPoints to do it.
            line.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotGetLineEndings(PDAnnot annot, int32_t* start, int32_t* end)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotGetLineEndings", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            if (start == nullptr || end == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The endings count as a pair: if either name is empty, both answers are -1. A start
            // of "OpenArrow" with an empty end gives -1 and -1, still with PD_OK.
            const bool named = !line.GetStartEnding().empty() && !line.GetEndEnding().empty();
            *start = named ? AtomOf(line.GetStartEnding()) : -1;
            *end = named ? AtomOf(line.GetEndEnding()) : -1;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotSetLineEndings(PDAnnot annot, int32_t start, int32_t end)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotSetLineEndings", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            // Both atoms are resolved before the model is touched, so a bad end atom can't leave
            // the line with only its start ending changed.
            const char* names[2] = {nullptr, nullptr};
            const int32_t atoms[2] = {start, end};
            for (int i = 0; i < 2; ++i) {
                // A failed lookup returns the atom service's own code, not one of the PD_ codes,
                // so callers should test for any value other than PD_OK.
                if (const int32_t result = SLGetStringFromAtom(atoms[i], &names[i]); result != 0) {
                    return result;
                }
                // An atom with no text is refused. The getter reads an empty name as no endings,
                // so this entry can't be used to clear them.
                if (names[i] == nullptr || *names[i] == '\0') {
                    return PD_BAD_ARGUMENT;
                }
            }
            line.SetEndings(names[0], names[1]);
            line.GenerateAppearance();
            line.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotGetInteriorColor(PDAnnot annot, PDEColor* out)
{
    return GetInterior<Core::LineAnnotation>("PDLineAnnotGetInteriorColor", annot, {Core::kAnnotLine}, out);
}

int32_t ZURA_STDCALL PDLineAnnotSetInteriorColor(PDAnnot annot, PDEColor color)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotSetInteriorColor", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            line.SetInteriorColor(ColorOf(color));
            line.Touch();
            return PD_OK;
        });
}

// --- Squares and circles -----------------------------------------------------

int32_t ZURA_STDCALL PDSquareAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotGetBorderStyle", annot,
        {Core::kAnnotSquare, Core::kAnnotCircle}, [&](Core::SquareAnnotation& shape) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The raw pointer is used only within this one expression, which keeps the shared
            // pointer it came from alive until WriteBorderStyle returns. Don't split it into a
            // stored raw pointer.
            return WriteBorderStyle(shape.GetBorderStyle().get(), out);
        });
}

int32_t ZURA_STDCALL PDSquareAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotSetBorderStyle", annot,
        {Core::kAnnotSquare, Core::kAnnotCircle}, [&](Core::SquareAnnotation& shape) -> int32_t {
            // Null is an error here, unlike in PDSquareAnnotSetBorderEffect, where it removes the
            // effect.
            if (style == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // Filled by SetBorderStyleFrom. If that fails, its code is returned before the shape
            // is changed, so the old style stays.
            std::shared_ptr<Core::BorderStyle> made;
            if (const int32_t result = SetBorderStyleFrom(*style, made); result != PD_OK) {
                return result;
            }
            shape.SetBorderStyle(made);
            shape.Touch();
            return PD_OK;
        });
}

// Despite the name, the answer is the whole effect record and not a yes or no: a style of 1 in out
// means cloudy, and the returned value is only the status.
int32_t ZURA_STDCALL PDSquareAnnotIsCloudy(PDAnnot annot, PDAnnotBorderEffectRec* out)
{
    return GetEffect<Core::SquareAnnotation>("PDSquareAnnotIsCloudy", annot, kShapes, out);
}

int32_t ZURA_STDCALL PDSquareAnnotSetBorderEffect(PDAnnot annot, const PDAnnotBorderEffectRec* effect)
{
    return SetEffect<Core::SquareAnnotation>("PDSquareAnnotSetBorderEffect", annot, kShapes, effect);
}

int32_t ZURA_STDCALL PDSquareAnnotGetRectDifferences(PDAnnot annot, SLRectF* out)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotGetRectDifferences", annot, kShapes,
        [&](Core::SquareAnnotation& shape) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const std::shared_ptr<Math::Rectangle> differences = shape.GetRectDifferences();
            // Absent differences are reported as PD_NOT_FOUND with out left unwritten, so they
            // stay distinct from stored differences of zero. When present, the corners are written
            // in the order x1, y2, x2, y1: a model rectangle with x1 2, y1 3, x2 4, y2 5 gives {2,
            // 5, 4, 3}.
            if (differences == nullptr) {
                return PD_NOT_FOUND;
            }
            *out = SLRectF{differences->x1, differences->y2, differences->x2, differences->y1};
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDSquareAnnotSetRectDifferences(PDAnnot annot, const SLRectF* differences)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotSetRectDifferences", annot, kShapes,
        [&](Core::SquareAnnotation& shape) -> int32_t {
            // Null does not remove existing differences; it is refused and they stay as they were.
            if (differences == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // Stored as given (left, bottom, right, top), not normalised.
            shape.SetRectDifferences(std::make_shared<Math::Rectangle>(differences->left, differences->bottom,
                differences->right, differences->top));
            shape.SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDSquareAnnotGetInteriorColor(PDAnnot annot, PDEColor* out)
{
    return GetInterior<Core::SquareAnnotation>("PDSquareAnnotGetInteriorColor", annot, kShapes, out);
}

int32_t ZURA_STDCALL PDSquareAnnotSetInteriorColor(PDAnnot annot, PDEColor color)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotSetInteriorColor", annot, kShapes,
        [&](Core::SquareAnnotation& shape) -> int32_t {
            shape.SetInteriorColor(ColorOf(color));
            return PD_OK;
        });
}

// --- Polygons and polylines --------------------------------------------------

int32_t ZURA_STDCALL PDPolygonAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return GetStyle<Core::PolyLineAnnotation>("PDPolygonAnnotGetBorderStyle", annot, kPolyLines, out);
}

int32_t ZURA_STDCALL PDPolygonAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    return SetStyle<Core::PolyLineAnnotation>("PDPolygonAnnotSetBorderStyle", annot, kPolyLines, style);
}

// Fills the same effect record as PDSquareAnnotIsCloudy, including style 0 and intensity 0 when
// the shape has no effect.
int32_t ZURA_STDCALL PDPolygonAnnotIsCloudy(PDAnnot annot, PDAnnotBorderEffectRec* out)
{
    return GetEffect<Core::PolyLineAnnotation>("PDPolygonAnnotIsCloudy", annot, kPolyLines, out);
}

int32_t ZURA_STDCALL PDPolygonAnnotSetBorderEffect(PDAnnot annot, const PDAnnotBorderEffectRec* effect)
{
    return SetEffect<Core::PolyLineAnnotation>("PDPolygonAnnotSetBorderEffect", annot, kPolyLines, effect);
}

int32_t ZURA_STDCALL PDPolygonAnnotGetVertices(PDAnnot annot, PDPointRec* out, uint32_t capacity, uint32_t* count)
{
    return OnKind<Core::PolyLineAnnotation>("PDPolygonAnnotGetVertices", annot, kPolyLines,
        [&](Core::PolyLineAnnotation& shape) -> int32_t {
            // The buffer, its capacity and the count pointer go to CopyPoints without a test here,
            // and its status is the entry's answer, so their rules belong to that helper.
            return CopyPoints(shape.GetVertices(), out, capacity, count);
        });
}

int32_t ZURA_STDCALL PDPolygonAnnotSetVertices(PDAnnot annot, const PDPointRec* points, uint32_t count)
{
    return OnKind<Core::PolyLineAnnotation>("PDPolygonAnnotSetVertices", annot, kPolyLines,
        [&](Core::PolyLineAnnotation& shape) -> int32_t {
            // Null is accepted only with a count of 0, which leaves the shape with no vertices.
            if (points == nullptr && count != 0) {
                return PD_BAD_ARGUMENT;
            }
            // Replaces the whole list; there is no way here to change a single vertex.
            shape.SetVertices(ModelPoints(points, count));
            shape.SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDPolygonAnnotGetInteriorColor(PDAnnot annot, PDEColor* out)
{
    return GetInterior<Core::PolyLineAnnotation>("PDPolygonAnnotGetInteriorColor", annot, kPolyLines, out);
}

int32_t ZURA_STDCALL PDPolygonAnnotSetInteriorColor(PDAnnot annot, PDEColor color)
{
    return OnKind<Core::PolyLineAnnotation>("PDPolygonAnnotSetInteriorColor", annot, kPolyLines,
        [&](Core::PolyLineAnnotation& shape) -> int32_t {
            // Only a closed outline has an inside to fill; an open one keeps IC.
            const auto& vertices = shape.GetVertices();
            // The size test comes first, so IsClosed is not asked about fewer than two points. A
            // skipped colour still answers PD_OK, so the caller gets no sign that it was ignored.
            // When building a shape, set the vertices before the colour: with none set yet, the
            // colour is dropped.
            if (vertices.size() < 2 || !shape.IsClosed()) {
                return PD_OK;
            }
            shape.SetInteriorColor(ColorOf(color));
            shape.SetModified(true);
            return PD_OK;
        });
}

} // namespace Docgraph
