/*
 * Gives notes their icon look, their size limit and their saved entries, and adds the small caret
 * and trap network kinds. A new note sets its rectangle, entries and colour first and takes the
 * predefined icons last; a loaded note takes them only when the base found no appearance. Notes
 * and carets save through the shared popup routine, each supplying a callback that adds its own
 * entries.
 */
#include "annots/TextAnnotation.h"

#include "annots/PredefinedAppStreamsMan.h"
#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "navigation/PDFDate.h"

namespace Core {

namespace {

// A note is drawn as an icon of at most this size.
constexpr float kNoteIconSize = 20.0f;

// The colour of a new note and of its popup.
constexpr uint32_t kNewNoteColor = 0x68C7FF;

} // namespace

TextAnnotation::TextAnnotation(Repository* document, PredefinedAppStreamsMan* icons)
    : MarkupAnnotation(document, kAnnotText), icons_(icons)
{
}

TextAnnotation::TextAnnotation(const Math::Rectangle& rect, const std::u16string& contents, const std::u16string& name,
    const PDFDate& modificationDate, const std::u16string& title, Repository* document, PredefinedAppStreamsMan* icons)
    : MarkupAnnotation(document, kAnnotText), icons_(icons)
{
    SetRect(rect);
    InitNew();
    SetContents(contents);
    SetName(name);
    SetModificationDate(modificationDate);
    // The title and colour stamp M again: a new note carries the time it
    // was made.
    SetTitle(title);
    SetColor(kNewNoteColor);
    InstallIcons();
}

TextAnnotation::~TextAnnotation() = default;

void TextAnnotation::InstallIcons()
{
    // Without an icon source the note simply keeps whatever appearance it has.
    if (!icons_)
        return;
    // The icons are a look in memory only; a note whose icons cannot be
    // built is still a note.
    ReadLeniently<CCore_Exception>({.sink = File(),
                                       .what = "the note icons cannot be built",
                                       .outcome = "the note has no appearance of its own"},
        [&] {
            // The down icon goes first so that the normal icon, when there is one, replaces it as
            // the current appearance. If only the down icon exists, it stays current.
            if (std::shared_ptr<RasterImage> down = icons_->GetNoteIconDown()) {
                SetCurrentAppearance(down);
                appearance_.SetDown(down);
            }
            if (std::shared_ptr<RasterImage> normal = icons_->GetNoteIconNormal()) {
                SetCurrentAppearance(normal);
                appearance_.SetNormal(normal);
            }
        });
}

bool TextAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    // The icon keeps its lower-left corner.
    if (rect_.x2 - rect_.x1 > kNoteIconSize)
        rect_.x2 = rect_.x1 + kNoteIconSize;
    // A note from y = 100 to y = 150 ends at 120 after this. Smaller notes, and ones with reversed
    // corners, pass unchanged.
    if (rect_.y2 - rect_.y1 > kNoteIconSize)
        rect_.y2 = rect_.y1 + kNoteIconSize;
    // Without a boolean /Open the note keeps its initial state, closed.
    if (PDFObjectBool* open = GetBooleanObject(dictionary->Get("Open"), File()))
        open_ = open->GetValue();
    // Icons only fill a gap; an appearance from the file wins.
    if (!GetAppearance())
        InstallIcons();
    return true;
}

std::unique_ptr<PDFObject> TextAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    if (!OwnPopup()) {
        CORE_THROW(CAnnotations_Exception, ECE_MissingPopup, "Missing text annotation Popup");
    }
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>("Text"));
        dictionary.Put("Subj", std::make_unique<PDFObjectLiteral>("Sticky Note"));
        dictionary.Put("Open", std::make_unique<PDFObjectBool>(open_));
    });
    return nullptr;
}

void TextAnnotation::SetOpen(bool open)
{
    open_ = open;
    // Marked even when the value is the same, so the next save treats the note as changed.
    modified_ = true;
}

CaretAnnotation::CaretAnnotation(Repository* document) : MarkupAnnotation(document, kAnnotCaret) {}

CaretAnnotation::~CaretAnnotation() = default;

std::unique_ptr<PDFObject> CaretAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    // Only the subtype is added here, so the callback needs nothing from the object.
    SaveWithPopup(collector, parent,
        [](PDFObjectDictionary& dictionary) { dictionary.Put("Subtype", std::make_unique<PDFObjectName>("Caret")); });
    return nullptr;
}

TrapNetAnnotation::TrapNetAnnotation(Repository* document) : Annotation(document, kAnnotTrapNet) {}

TrapNetAnnotation::~TrapNetAnnotation() = default;

} // namespace Core
