// The creation of annotations through DocgraphHFT: one creator per subtype,
// registered under the subtype's name atom. A new annotation belongs to the
// document but to no page until the caller inserts it; each is made with
// its appearance, so that it shows as soon as it is placed.
#include "DocgraphHFT/AnnotEntries.h"
#include "DocgraphHFT/AnnotEntryAccess.h"
#include "Common/AnnotRecord.h"
#include "DocgraphHFT/AtomRegistry.h"
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"

#include "annots/BorderStyle.h"
#include "annots/InkAnnotation.h"
#include "annots/LineAnnotation.h"
#include "annots/LinkAnnotation.h"
#include "annots/PolyLineAnnotation.h"
#include "annots/RedactAnnotation.h"
#include "annots/SquareAnnotation.h"
#include "annots/StampAnnotation.h"
#include "annots/TextAnnotation.h"
#include "annots/TextMarkupAnnotation.h"
#include "base/CoreStrings.h"
#include "content/RasterImage.h"
#include "fonts/FontResource.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "resources/Repository.h"
#include "navigation/PDFDate.h"

#include <atom/atom.h>

#include <map>

namespace Docgraph {

namespace {

using AnnotCreator = int32_t (*)(_PDDocRec& doc, const void* params, PDAnnot* out);

// The value is 4 + 8 + 16, which are bits 3, 4 and 5 of the annotation's /F entry. CreateText
// writes it whole, so any other flag a new note starts with is replaced, not kept.
constexpr int32_t kNoteFlags = 28; // Print, NoZoom, NoRotate

// Borrowed pointer: it does not keep the repository alive, so it must not outlive the document's
// own reference.
Core::Repository* RepositoryOf(_PDDocRec& doc)
{
    return doc.GetRepository().get();
}

// Common last step of the creators. The caller's handle is written only when there is an
// annotation, so a failed creation leaves *out as it was.
int32_t Made(_PDDocRec& doc, const std::shared_ptr<Core::Annotation>& annotation, PDAnnot* out)
{
    if (annotation == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    *out = NewAnnotHandle(&doc, annotation);
    return PD_OK;
}

// There is no null check here: quads must point to at least count records, which the creators test
// before they call. A count of 0 gives an empty list.
std::vector<Math::Tetragon> Quads(const PDQuadRec* quads, uint32_t count)
{
    std::vector<Math::Tetragon> made;
    made.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        made.push_back(ModelQuad(quads[i]));
    }
    return made;
}

// The record may be null, which gives an empty note at a zero rectangle, dated now. A record that
// is given must be complete, because both of its strings go straight into std::u16string, and
// building one from a null pointer is undefined.
int32_t CreateText(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    const auto* record = static_cast<const PDTextAnnotParamsRec*>(params);
    if (record != nullptr && (record->contents == nullptr || record->title == nullptr)) {
        return PD_NOT_SUPPORTED;
    }
    Core::PDFDate date;
    date.SetToNow();
    // The record's date replaces the current time as a whole. The time set above survives only
    // when there is no record.
    if (record != nullptr) {
        const PDDateRec& m = record->modDate;
        date.Set(m.year, m.month, m.day, m.hour, m.minute, m.second, m.utcOffsetHours);
    }
    // Without a record the note is empty but complete (with its popup),
    // so that a page that takes it still saves.
    auto note = std::make_shared<Core::TextAnnotation>(record != nullptr ? NormalisedRect(record->rect)
                                                                         : Math::Rectangle(0, 0, 0, 0),
        record != nullptr ? std::u16string(record->contents) : std::u16string(), std::u16string(), date,
        record != nullptr ? std::u16string(record->title) : std::u16string(), RepositoryOf(doc),
        &doc.GetPredefinedAppearances());
    // Flags are compared first so that a note that already has them is not touched again. The test
    // is for equality, not for the three bits being present.
    if (note->GetFlags() != kNoteFlags) {
        note->SetFlags(kNoteFlags);
        note->Touch();
    }
    return Made(doc, note, out);
}

// A null record and an empty one differ: null gives an ink annotation without strokes, while a
// record must bring a title and at least one path.
int32_t CreateInk(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    const auto* record = static_cast<const PDInkAnnotParamsRec*>(params);
    if (record == nullptr) {
        return Made(doc, std::make_shared<Core::InkAnnotation>(RepositoryOf(doc)), out);
    }
    if (record->paths == nullptr || record->pathCount == 0 || record->title == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    Core::InkStrokeList strokes;
    for (uint32_t i = 0; i < record->pathCount; ++i) {
        const PDInkPathRec& path = record->paths[i];
        // A path with no points may have a null pointer and becomes an empty stroke, as
        // ModelPoints reads nothing for a count of 0. A null pointer with a count is refused, and
        // the strokes gathered so far are released with the list.
        if (path.points == nullptr && path.count != 0) {
            return PD_NOT_SUPPORTED;
        }
        strokes.push_back(std::make_shared<Core::InkStroke>(ModelPoints(path.points, path.count)));
    }
    // The mask drops the top byte of the colour, so 0xFF3366CC is passed on as 0x3366CC. The other
    // creators that take a colour from their record mask it in the same way.
    return Made(doc,
        std::make_shared<Core::InkAnnotation>(RepositoryOf(doc), strokes, std::u16string(record->title),
            record->color & 0xFFFFFF, record->borderWidth, record->opacity),
        out);
}

// Shared by squares and circles, which use the same record type and differ only in the kind given
// to CreateNew. The record may be null; the shape then keeps what CreateNew gave it and only has
// its appearance built.
int32_t CreateShape(_PDDocRec& doc, const void* params, PDAnnot* out, int32_t kind)
{
    const auto* record = static_cast<const PDSquareAnnotParamsRec*>(params);
    if (record != nullptr && record->title == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    std::shared_ptr<Core::SquareAnnotation> shape = Core::SquareAnnotation::CreateNew(RepositoryOf(doc), kind);
    if (shape == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    if (record != nullptr) {
        shape->SetRect(NormalisedRect(record->rect));
        shape->SetColor(record->color & 0xFFFFFF);
        shape->SetTitle(record->title);
        shape->InitNew();
    }
    // The appearance comes last, after the rectangle and colour it has to show have been set.
    shape->UpdateAppearance();
    return Made(doc, shape, out);
}

// The registry holds plain function pointers of one signature, with no room for a kind, so each
// subtype that shares a creator needs a small function of its own to supply the missing argument.
int32_t CreateSquare(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    return CreateShape(doc, params, out, Core::kAnnotSquare);
}

int32_t CreateCircle(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    return CreateShape(doc, params, out, Core::kAnnotCircle);
}

// A record is required here: there is no default line to fall back on. Both ending names are
// resolved before anything is made, so a bad atom ends the call with no annotation built.
int32_t CreateLine(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    const auto* record = static_cast<const PDLineAnnotParamsRec*>(params);
    if (record == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    if (record->title == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    std::string endings[2];
    const int32_t atoms[2] = {record->startEndingAtom, record->endEndingAtom};
    for (int i = 0; i < 2; ++i) {
        const char* text = nullptr;
        // A failure to resolve the atom goes back to the caller with the code of the atom call
        // itself, not translated to one of the PD_ codes.
        if (const int32_t result = SLGetStringFromAtom(atoms[i], &text); result != 0) {
            return result;
        }
        if (text == nullptr || *text == '\0') {
            return PD_NOT_SUPPORTED;
        }
        // Index 0 is the start of the line and 1 its end, in the order CreateNew takes them below.
        // The name is copied, so it no longer depends on the atom's storage.
        endings[i] = text;
    }
    std::shared_ptr<Core::LineAnnotation> line =
        Core::LineAnnotation::CreateNew(RepositoryOf(doc), {endings[0], endings[1]});
    if (line == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    // The end points give the rectangle; the record's is not used.
    line->SetEndPoints(record->startX, record->startY, record->endX, record->endY);
    line->SetColor(record->color & 0xFFFFFF);
    line->InitNew();
    line->SetTitle(record->title);
    line->GenerateAppearance();
    return Made(doc, line, out);
}

// Makes both polylines and block arrows; the arrow flag only decides which class CreateNew is
// called on. A single point passes the check below, and any stricter demand is left to CreateNew,
// which refuses by returning null.
int32_t CreatePolyLineOf(_PDDocRec& doc, const void* params, PDAnnot* out, bool arrow)
{
    const auto* record = static_cast<const PDPolyLineAnnotParamsRec*>(params);
    if (record == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    if (record->title == nullptr || record->points == nullptr || record->count == 0) {
        return PD_NOT_SUPPORTED;
    }
    std::vector<Math::Point> vertices = ModelPoints(record->points, record->count);
    // The block arrow is held through its polyline base so that the steps below serve both. Only
    // one branch of the conditional runs, so the vertices are moved from once; they must not be
    // read after this.
    std::shared_ptr<Core::PolyLineAnnotation> shape = arrow
        ? std::shared_ptr<Core::PolyLineAnnotation>(Core::BlockArrowAnnotation::CreateNew(RepositoryOf(doc),
            std::move(vertices)))
        : Core::PolyLineAnnotation::CreateNew(RepositoryOf(doc), std::move(vertices));
    if (shape == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    // Unlike CreateLine, the rectangle is taken from the record and not worked out from the
    // points.
    shape->SetRect(NormalisedRect(record->rect));
    shape->SetColor(record->color & 0xFFFFFF);
    shape->InitNew();
    shape->SetTitle(record->title);
    shape->UpdateAppearance();
    return Made(doc, shape, out);
}

int32_t CreatePolyLine(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    return CreatePolyLineOf(doc, params, out, false);
}

int32_t CreateBlockArrow(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    return CreatePolyLineOf(doc, params, out, true);
}

// Only the rectangle and the title come from the record; text and colour are fixed. A caller that
// needs its own text, colour or font has PDDocCreateStampAppearance, which makes an appearance
// rather than an annotation.
int32_t CreateStamp(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    const auto* record = static_cast<const PDStampAnnotParamsRec*>(params);
    if (record == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    if (record->title == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    // The stamp shows the predefined "Draft" stamp's text in red.
    std::shared_ptr<Core::StampAnnotation> stamp = Core::StampAnnotation::CreateNew(RepositoryOf(doc),
        &doc.GetPredefinedAppearances(), NormalisedRect(record->rect), u"DRAFT", record->title, 0xFF0000);
    return Made(doc, stamp, out);
}

// Shared by the four markup subtypes, which differ only in markupKind. At least one quad is
// required, and the rectangle is taken from the record as well: nothing here checks that it
// encloses the quads.
int32_t CreateTextMarkup(_PDDocRec& doc, const void* params, PDAnnot* out, int32_t markupKind)
{
    const auto* record = static_cast<const PDTextMarkupAnnotParamsRec*>(params);
    if (record == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    if (record->title == nullptr || record->quads == nullptr || record->quadCount == 0) {
        return PD_NOT_SUPPORTED;
    }
    return Made(doc,
        std::make_shared<Core::TextMarkupAnnotation>(markupKind, NormalisedRect(record->rect), std::u16string(),
            std::u16string(), std::u16string(record->title), record->color & 0xFFFFFF,
            Quads(record->quads, record->quadCount), RepositoryOf(doc)),
        out);
}

int32_t CreateHighlight(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    return CreateTextMarkup(doc, params, out, Core::TextMarkupAnnotation::Highlight);
}

int32_t CreateUnderline(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    return CreateTextMarkup(doc, params, out, Core::TextMarkupAnnotation::Underline);
}

int32_t CreateSquiggly(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    return CreateTextMarkup(doc, params, out, Core::TextMarkupAnnotation::Squiggly);
}

int32_t CreateStrikeOut(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    return CreateTextMarkup(doc, params, out, Core::TextMarkupAnnotation::StrikeOut);
}

int32_t CreateLink(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    const auto* record = static_cast<const PDLinkAnnotParamsRec*>(params);
    // The dash count must be checked before the dashes are copied further down, since it is the
    // only bound on that read. Here too many dashes are a bad argument, whereas SetBorderStyleFrom
    // answers PD_WRONG_KIND.
    if (record == nullptr || record->dashCount > kMaxDashes) {
        return PD_BAD_ARGUMENT;
    }
    // The action is optional: without one the link is still made, with a null action tree.
    std::shared_ptr<Core::PDFActionTree> action = record->action != nullptr ? record->action->tree : nullptr;
    std::shared_ptr<Core::LinkAnnotation> link =
        Core::LinkAnnotation::CreateNew(RepositoryOf(doc), doc.GetRoot(), NormalisedRect(record->rect), action);
    if (link == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    auto style = std::make_shared<Core::BorderStyle>();
    // A negative width means "not given" and keeps the default of BorderStyle. Zero is a real
    // value and is set.
    if (record->borderWidth >= 0) {
        style->width = record->borderWidth;
    }
    // Styles outside 1 to 4 fall back to solid instead of failing: 2 stays 2, while 0 and 7 both
    // become solid.
    style->style = record->borderStyle >= 1 && record->borderStyle <= 4 ? static_cast<int32_t>(record->borderStyle)
                                                                        : Core::BorderStyle::Solid;
    // With a dashCount of 0 this empties the dash list, so no default pattern is left from the new
    // style.
    style->dash.assign(record->dashes, record->dashes + record->dashCount);
    link->SetBorderStyle(style, false);
    link->SetColor(record->color & 0xFFFFFF);
    // The same lenient rule as for the border: 1 to 3 are kept, and any other value means no
    // highlight.
    link->SetHighlightMode(record->highlightMode >= 1 && record->highlightMode <= 3
            ? static_cast<int32_t>(record->highlightMode)
            : Core::LinkAnnotation::kHighlightNone);
    link->Touch();
    // The rebuild follows the border, colour and highlight settings, so that what is drawn
    // reflects them.
    link->RebuildAppearance();
    return Made(doc, link, out);
}

// Quads are optional for a redaction: a null pointer with a count of 0 gives an empty list and
// leaves only the rectangle. A null pointer with a count is refused, as the two contradict each
// other.
int32_t CreateRedact(_PDDocRec& doc, const void* params, PDAnnot* out)
{
    const auto* record = static_cast<const PDRedactAnnotParamsRec*>(params);
    if (record == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    if (record->title == nullptr || (record->quads == nullptr && record->quadCount != 0)) {
        return PD_NOT_SUPPORTED;
    }
    auto redact = std::make_shared<Core::RedactAnnotation>(RepositoryOf(doc), NormalisedRect(record->rect),
        record->quads != nullptr ? Quads(record->quads, record->quadCount) : std::vector<Math::Tetragon>());
    redact->SetTitle(record->title);
    redact->SetColor(record->color & 0xFFFFFF);
    redact->SetInteriorColor(Core::Color::FromRgbValue(record->interiorColor));
    redact->SetModified(true);
    redact->UpdateAppearance();
    return Made(doc, redact, out);
}

// Built on the first call and kept; C++ guarantees that concurrent first calls build it just once.
// A subtype can be created only if it is listed here, so "Popup", "Widget" or "Polygon", which
// SubtypeAtom can name, are not found.
const std::map<int32_t, AnnotCreator>& AnnotCreatorRegistry()
{
    static const std::map<int32_t, AnnotCreator> registry = RegistryByAtom<AnnotCreator>({{"Text", CreateText},
        {"Ink", CreateInk}, {"Square", CreateSquare}, {"Circle", CreateCircle}, {"Line", CreateLine},
        {"PolyLine", CreatePolyLine}, {"BlockArrow", CreateBlockArrow}, {"Stamp", CreateStamp},
        {"Highlight", CreateHighlight}, {"Underline", CreateUnderline}, {"Squiggly", CreateSquiggly},
        {"StrikeOut", CreateStrikeOut}, {"Link", CreateLink}, {"Redact", CreateRedact}});
    return registry;
}

} // namespace

// The atom decides which record type params must point to. The creator casts the pointer without
// being able to check it, so a record of another subtype would be misread. Null is accepted for
// Text, Ink, Square and Circle; the other creators answer PD_BAD_ARGUMENT.
int32_t ZURA_STDCALL PDDocCreateAnnot(PDDoc doc, int32_t subtypeAtom, const void* params, PDAnnot* out)
{
    return Guarded("PDDocCreateAnnot", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr || subtypeAtom == -1) {
            return PD_BAD_ARGUMENT;
        }
        const auto& registry = AnnotCreatorRegistry();
        const auto found = registry.find(subtypeAtom);
        if (found == registry.end()) {
            return PD_NOT_FOUND;
        }
        // Keeps a subtype that is listed without a creator apart from one that is not listed at
        // all.
        if (found->second == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        return found->second(*doc, params, out);
    });
}

namespace {

// The family's font in the style: a font of the document when it has one,
// else the installed family (TrueType or Type 1); null when neither exists.
std::shared_ptr<Core::FontResource> FamilyFont(Core::Repository& repository, int32_t familyAtom, int32_t style)
{
    const char* text = nullptr;
    // The test for -1 comes first, so that the value for "no atom" is never looked up. A family
    // that cannot be resolved is not an error: the caller keeps the font it has.
    if (familyAtom == -1 || SLGetStringFromAtom(familyAtom, &text) != 0 || text == nullptr) {
        return nullptr;
    }
    const std::u16string family = Core::Utf8ToWString(text);
    // Format 1 is tried before format 0, and the first font found wins, so the order matters when
    // a family exists in both.
    for (const int format : {1, 0}) {
        // Only the two lowest bits of the style count: a style of 6 (binary 110) is looked up as
        // 2.
        if (auto font = repository.FindFont(Core::FontKey{family, format}, style & 3)) {
            return font;
        }
    }
    return nullptr;
}

} // namespace

// Builds a temporary stamp, applies the record to it, has it draw itself, and hands out only the
// resulting XObject in a new record. The stamp itself is local and is let go on return.
int32_t ZURA_STDCALL PDDocCreateStampAppearance(PDDoc doc, const PDStampAppearanceRec* record, PDEXObject* out)
{
    return Guarded("PDDocCreateStampAppearance", [&]() -> int32_t {
        if (doc == nullptr || record == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Null strings are allowed here and count as empty, unlike in CreateStamp, where a missing
        // title is refused.
        const std::u16string title = record->title != nullptr ? std::u16string(record->title) : std::u16string();
        const std::u16string text = record->stampText != nullptr ? std::u16string(record->stampText) : std::u16string();
        // A stamp made only to draw: it is never added to the document.
        const Math::Rectangle rect(record->rect.left, record->rect.bottom, record->rect.right, record->rect.top);
        std::shared_ptr<Core::StampAnnotation> stamp = Core::StampAnnotation::CreateNew(RepositoryOf(*doc),
            &doc->GetPredefinedAppearances(), rect, text, title, record->color & 0xFFFFFF);
        stamp->Touch();
        // The author and date line needs a title to show, so an empty one switches it off even
        // when showTitle is set.
        stamp->SetShowAuthorAndDate(record->showTitle != 0 && !title.empty());
        stamp->SetOpacity(record->opacity);
        // The opacity goes into the graphics state as well as onto the stamp, for fills and for
        // strokes alike.
        stamp->GetGraphicsState().fillAlpha = record->opacity;
        stamp->GetGraphicsState().strokeAlpha = record->opacity;
        // The font is replaced only when one was found and it differs from the stamp's own. A
        // family that is missing or unknown therefore leaves the stamp's default font in place.
        if (auto font = FamilyFont(*RepositoryOf(*doc), record->fontFamilyAtom, record->fontStyle);
            font != nullptr && font != stamp->GetTextState().font.font) {
            stamp->GetTextState().font.font = font;
            stamp->SetModified(true);
        }
        // This must come after the opacity, title and font settings: the XObject taken below is
        // the one this call produces.
        stamp->RebuildAppearance();
        const std::shared_ptr<Core::RasterImage> appearance = stamp->GetAppearance();
        // Both levels are checked before the record is created, so on failure *out stays unchanged
        // and nothing is allocated.
        if (appearance == nullptr || appearance->GetXObject() == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        *out = new _PDEXObjectRec(appearance->GetXObject());
        return PD_OK;
    });
}

} // namespace Docgraph
