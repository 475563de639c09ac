/*
 * Loads, edits, draws and saves link annotations. LoadDictionary fills the fields from a stored
 * dictionary, and Save writes them over it, with three changed flags deciding whether /A, /Dest
 * and /H are rewritten or left as stored. Setters that affect the looks can end in
 * RebuildAppearance, which gets a form from GenerateAppearance, whose border DrawBorder fills in
 * from the rectangle, colour and style. Action and destination exclude each other: setting a
 * non-empty one drops the other and flags both for the next save.
 */
#include "annots/LinkAnnotation.h"

#include "annots/BevelDrawing.h"
#include "annots/BorderStyle.h"
#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "cos/PDFObjectWrapper.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "navigation/PDFAction.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDF_Destination.h"
#include "navigation/PDF_Named_Destinations.h"
#include "navigation/PDF_Root.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Core {

namespace {

// The /H names by mode code.
constexpr const char* kLinkHighlightNames[] = {"N", "I", "O", "P"};

// The gray levels of the two bands of a beveled border.
constexpr float kLinkBevelLight = 0.75f;
// Beveled hands DrawBevel the light gray first and Inset the dark one first; that swap is all that
// tells the two styles apart here.
constexpr float kLinkBevelDark = 0.5f;

// An entry that is not a number counts as 0, so a bad coordinate keeps its slot and the later ones
// stay aligned in their group of eight.
float LinkNumberAt(PDFObjectArray& array, size_t index, IPDFFile* file)
{
    PDFObject* number = GetNumberObject(array.Get(index), file);
    return number ? GetNumberValue(number) : 0.0f;
}

// The destination a /Dest value names: an explicit array given directly, a
// name of the catalog's /Dests dictionary or a string of the destination
// name tree. A reference is not followed.
std::shared_ptr<CPDF_Destination> ReadLinkDestination(PDFObject* dest, CPDF_Root* catalog, IPDFFile* file)
{
    // Tested before the catalog, because an explicit array needs no lookup and so works without
    // one.
    if (dest->Is(EPOT_Array))
        return ReadDestinationValue(file, dest, ECE_BadLinkEntry, "Link annotations: Dest not an array");
    if (!catalog)
        return nullptr;
    if (auto* name = PDFObjectCast<PDFObjectName>(dest))
        return FindNamedDestination(*catalog, name->GetValue());
    // The name tree is searched with the raw bytes of the string, not with decoded text.
    if (const PDFObjectString* key = AsString(dest))
        return FindTreeDestination(*catalog, key->GetBytes(), ECE_BadLinkEntry, "Link annotations: Dest not an array");
    return nullptr;
}

// A border style from the /Border record: its width (a negative one keeps
// 1), its dash, dashed when the dash has elements.
std::shared_ptr<BorderStyle> LinkStyleFromBorder(const BorderProps& border)
{
    auto style = std::make_shared<BorderStyle>();
    // A width of 0 is taken over and later draws no border; a NaN fails the comparison and keeps
    // the default width.
    if (border.width >= 0)
        style->width = border.width;
    style->dash = border.dash;
    // Only emptiness counts here. A dash such as [0 0] still gives the style Dashed, and
    // DrawBorder then strokes it solid.
    style->style = border.dash.empty() ? BorderStyle::Solid : BorderStyle::Dashed;
    return style;
}

// A dash array content may carry: finite, none negative, not all zero (a
// dash of no length draws nothing and readers refuse it). Another one
// draws the border solid.
bool IsDrawableLinkDash(const std::vector<float>& dash)
{
    // Stays false for an empty array too. [3 0] passes because one element has length, [0 0] does
    // not.
    bool length = false;
    for (float value : dash) {
        if (!std::isfinite(value) || value < 0)
            return false;
        length = length || value > 0;
    }
    return length;
}

} // namespace

LinkAnnotation::LinkAnnotation(Repository* document, CPDF_Root* catalog)
    : Annotation(document, kAnnotLink), catalog_(catalog), borderStyle_(std::make_shared<BorderStyle>())
{
    color_ = Color::MakeRgb(0, 0, 0);
}

LinkAnnotation::~LinkAnnotation() = default;

// The rectangle must be set before the rebuild, since the form's box is computed from it.
// SetAction is told not to rebuild, so the border is drawn once, at the end.
std::shared_ptr<LinkAnnotation> LinkAnnotation::CreateNew(Repository* document, CPDF_Root* catalog,
    const Math::Rectangle& rect, std::shared_ptr<PDFActionTree> action, int32_t highlightMode)
{
    auto link = std::make_shared<LinkAnnotation>(document, catalog);
    link->SetRect(rect);
    link->SetAction(std::move(action), false);
    link->SetHighlightMode(highlightMode);
    link->RebuildAppearance();
    return link;
}

std::shared_ptr<PDFActionTree> LinkAnnotation::MakeUriAction(CPDF_Root* catalog, const std::string& uri)
{
    auto tree = std::make_shared<PDFActionTree>(catalog);
    // The action goes below the root, because SetAction and Save look at the root's first child to
    // tell whether a tree holds an action.
    tree->AddNode(tree->GetTree().GetRoot(), std::make_shared<PDFActionURI>(catalog, uri));
    return tree;
}

void LinkAnnotation::UpdateAppearance()
{
    RebuildAppearance();
}

float LinkAnnotation::GetBorderWidth() const
{
    // The style is null after a load whose /BS could not be read, or when a caller set none; the
    // base class then supplies the width.
    if (borderStyle_)
        return borderStyle_->width;
    return Annotation::GetBorderWidth();
}

bool LinkAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!Annotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();
    // The constructor's default style has to go first, so that an unreadable /BS leaves no style
    // at all and GetBorderWidth falls back to the base class.
    borderStyle_.reset();
    actionChanged_ = false;
    destChanged_ = false;
    highlightChanged_ = false;

    // The branch is chosen by the presence of /A, not by its kind: with any /A in the dictionary,
    // /Dest is not looked at.
    if (PDFObject* a = dictionary->Get("A")) {
        PDFObject* resolved = ResolveObject(a, file);
        if (resolved->Is(EPOT_Dictionary)) {
            // The stored value is wrapped, so that an indirect action keeps
            // its reference. Without a catalog (which gives the actions
            // their file) the dictionary read is wrapped instead.
            const CPDF_Dictionary source(catalog_ ? a : resolved, ECE_BadLinkEntry,
                "Link annotations: A not a dictionary");
            actionTree_ = PDFActionTree::Load(catalog_, source);
        }
    } else if (PDFObject* dest = dictionary->Get("Dest")) {
        destination_ = ReadLinkDestination(dest, catalog_, file);
    }

    if (auto* h = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary->Get("H"), file))) {
        const std::u16string mode = AnsiToWString(h->GetValue());
        // An unknown name matches no code and leaves the mode as it was; the stored /H also stays,
        // because highlightChanged_ is false.
        for (int32_t code = 0; code < 4; ++code) {
            if (mode == AnsiToWString(kLinkHighlightNames[code])) {
                highlightMode_ = code;
                break;
            }
        }
    }

    if (auto* pa = PDFObjectCast<PDFObjectDictionary>(dictionary->Get("PA")))
        paDictionary_ =
            std::make_shared<CPDF_Dictionary>(pa, ECE_BadLinkEntry, "Link annotations: PA not a dictionary");

    if (PDFObjectArray* quads = GetArrayObject(dictionary->Get("QuadPoints"), file)) {
        // The division drops an incomplete last group: 19 numbers give 2 quads and the last 3 are
        // ignored.
        const size_t groups = quads->GetCount() / 8;
        for (size_t g = 0; g < groups; ++g) {
            float v[8];
            for (size_t i = 0; i < 8; ++i)
                v[i] = LinkNumberAt(*quads, g * 8 + i, file);
            Math::Tetragon tetragon;
            // The second and fourth points of the file trade places: for the values 0 to 7, p1 is
            // (6, 7) and p3 is (2, 3). Save undoes this, so both orders must change together.
            tetragon.p0 = {v[0], v[1]};
            tetragon.p1 = {v[6], v[7]};
            tetragon.p2 = {v[4], v[5]};
            tetragon.p3 = {v[2], v[3]};
            quadPoints_.push_back(tetragon);
        }
    }

    // A /BS entry wins over /Border even when it cannot be read. With neither entry the link gets
    // the default style.
    if (PDFObject* bs = dictionary->Get("BS")) {
        if (auto* style = PDFObjectCast<PDFObjectDictionary>(ResolveObject(bs, file))) {
            borderStyle_ = std::make_shared<BorderStyle>();
            // A style that failed to load is dropped as a whole rather than kept half filled.
            if (!borderStyle_->LoadDictionary(*style))
                borderStyle_.reset();
        }
    } else if (!border_) {
        borderStyle_ = std::make_shared<BorderStyle>();
    } else {
        borderStyle_ = LinkStyleFromBorder(*border_);
    }

    // Comes last, as the border depends on the rectangle, colour and style read above.
    RebuildAppearance();
    return true;
}

std::unique_ptr<PDFObject> LinkAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference*)
{
    // A link that has its object and no changes is not written again; its reference is still
    // collected and returned below.
    if (!reference_ || modified_) {
        std::shared_ptr<PDFObjectDictionary> dictionary(SaveDictionary().release());
        dictionary->Put("Subtype", std::make_unique<PDFObjectName>("Link"));
        // An action or destination that did not change stays as stored: a
        // rewrite neither copies the action objects nor turns a named
        // destination into an explicit one.
        if (actionChanged_) {
            std::unique_ptr<PDFObject> first;
            if (actionTree_) {
                // Only a tree that holds an action needs the catalog's file. The exception leaves
                // before WriteObject and before the flags are cleared, so a later save still sees
                // the change.
                if (actionTree_->GetTree().GetRoot().firstChild && !(catalog_ && catalog_->GetFile())) {
                    CORE_THROW(CAnnotations_Exception, ECE_OperationNotPossible,
                        "A link's action needs the document's catalog.");
                }
                first = actionTree_->Save();
            }
            // Remove hands back the entry it took out, and this code then owns it, hence the
            // delete.
            if (first)
                dictionary->Put("A", std::move(first));
            else
                delete dictionary->Remove("A");
        }
        // Also set when SetAction dropped the destination; the entry is then removed, so the file
        // does not keep a /Dest beside the new /A.
        if (destChanged_) {
            if (destination_)
                dictionary->Put("Dest", destination_->Save());
            else
                delete dictionary->Remove("Dest");
        }
        // A mode read from the file (or its absence, which readers take as
        // I) is left as stored; a new link and a changed mode write /H.
        if (highlightChanged_ || !GetStoredDictionary()) {
            // SetHighlightMode stores any number, so the range is checked here before indexing the
            // names; a code such as 7 removes /H.
            if (highlightMode_ >= 0 && highlightMode_ < 4)
                dictionary->Put("H", std::make_unique<PDFObjectName>(kLinkHighlightNames[highlightMode_]));
            else
                delete dictionary->Remove("H");
        }
        if (!quadPoints_.empty()) {
            std::vector<float> values;
            values.reserve(quadPoints_.size() * 8);
            for (const Math::Tetragon& t : quadPoints_) {
                // The reverse of the order used in LoadDictionary, so quads that were read and not
                // changed go out in the file's own order.
                for (const Math::Point& p : {t.p0, t.p3, t.p2, t.p1}) {
                    values.push_back(p.x);
                    values.push_back(p.y);
                }
            }
            dictionary->Put("QuadPoints", PDFObjectArray::OfReals(values));
        } else {
            delete dictionary->Remove("QuadPoints");
        }
        // Without a style the key is not touched, so a /BS that could not be read is not replaced
        // by a default.
        if (borderStyle_)
            dictionary->Put("BS", borderStyle_->SaveDictionary());
        WriteObject(dictionary);
        // The stored dictionary now names the written action objects.
        actionChanged_ = false;
        destChanged_ = false;
        highlightChanged_ = false;
        modified_ = false;
    }
    if (!reference_)
        return nullptr;
    if (collector)
        collector->Add(*reference_);
    // The caller owns the clone; the link keeps its own reference for later saves.
    return std::unique_ptr<PDFObject>(reference_->Clone());
}

void LinkAnnotation::SetAction(std::shared_ptr<PDFActionTree> action, bool rebuild)
{
    // Null is accepted: the flag below then makes the next save remove /A.
    actionTree_ = std::move(action);
    actionChanged_ = true;
    // A link runs an action or goes to a destination, never both: a reader
    // takes /A and ignores /Dest.
    if (actionTree_ && actionTree_->GetTree().GetRoot().firstChild && destination_) {
        // Reached only for a tree with an action; a null or empty one leaves the destination in
        // place.
        destination_.reset();
        destChanged_ = true;
    }
    StampModificationDate();
    modified_ = true;
    if (rebuild)
        RebuildAppearance();
}

void LinkAnnotation::SetDest(std::shared_ptr<CPDF_Destination> destination)
{
    destination_ = std::move(destination);
    destChanged_ = true;
    // A null destination clears only the destination and keeps the action. A set one drops the
    // tree, even an empty one, and the flag makes Save remove the stored /A.
    if (destination_ && actionTree_) {
        actionTree_.reset();
        actionChanged_ = true;
    }
    StampModificationDate();
    modified_ = true;
    RebuildAppearance();
}

// The style object is shared with the caller, not copied: editing it through another pointer
// neither marks the link modified nor redraws the border.
void LinkAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> borderStyle, bool rebuild)
{
    borderStyle_ = std::move(borderStyle);
    StampModificationDate();
    modified_ = true;
    if (rebuild)
        RebuildAppearance();
}

void LinkAnnotation::SetQuadPoints(std::vector<Math::Tetragon> quadPoints)
{
    quadPoints_ = std::move(quadPoints);
    StampModificationDate();
    modified_ = true;
    RebuildAppearance();
}

// No rebuild, as the mode plays no part in the drawn border, and no new modification date.
void LinkAnnotation::SetHighlightMode(int32_t mode)
{
    highlightMode_ = mode;
    highlightChanged_ = true;
    modified_ = true;
}

void LinkAnnotation::RebuildAppearance()
{
    // The old normal appearance is offered for reuse. The result must go both to the current
    // appearance and to the slot of the same state, so that the two do not drift apart.
    std::shared_ptr<RasterImage> appearance = GenerateAppearance(appearance_.GetNormal(appearanceState_));
    SetCurrentAppearance(appearance);
    appearance_.SetNormal(appearanceState_, appearance);
}

std::shared_ptr<RasterImage> LinkAnnotation::GenerateAppearance(const std::shared_ptr<RasterImage>& current)
{
    std::shared_ptr<XObjectForm> form;
    if (current && current->GetXObject() && current->GetXObject()->GetXObjectKind() == XObject::Form
        && !current->GetXObject()->GetReference()) {
        // A reused form keeps the resources and transparency group of its first build, which is
        // why only the other branch sets them.
        form = std::static_pointer_cast<XObjectForm>(current->GetXObject());
        form->SetContent(std::make_shared<PageElementSequence>());
    } else {
        form = std::make_shared<XObjectForm>();
        form->SetContent(std::make_shared<PageElementSequence>());
        if (document_)
            form->SetResources(std::make_shared<PageRepository>(*document_));
        form->SetTransparencyGroup(true, false, nullptr);
    }
    // The corners may come in either order: x1 = 200 and x2 = 50 still give a width of 150.
    const float W = std::fabs(rect_.x2 - rect_.x1);
    const float H = std::fabs(rect_.y2 - rect_.y1);
    form->SetFormBBox(Math::Rectangle(0, 0, W, H));
    form->SetMatrix(Math::Matrix());
    DrawBorder(*form);
    // The element around the form is new each time, even when the form itself is reused.
    return std::make_shared<RasterImage>(std::string(), CElement_Graphics_State(), form);
}

void LinkAnnotation::DrawBorder(XObjectForm& form) const
{
    const float W = std::fabs(rect_.x2 - rect_.x1);
    const float H = std::fabs(rect_.y2 - rect_.y1);
    float w = GetBorderWidth();
    // A border of no width, in a box without area, or of sizes that are
    // not numbers draws nothing.
    if (!(w > 0) || !std::isfinite(w) || !(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H))
        return;
    PageElementSequence& content = *form.GetContent();
    auto frame = std::make_shared<VectorImage>(CElement_Graphics_State());
    frame->paintOperator = VectorImage::Stroke;
    frame->ChangeGraphicsState().strokeColor = color_;
    // Limits the line to half of each side, so that opposite sides at most touch and the rectangle
    // below keeps a positive size. With W = 100, H = 10 and w = 8, w becomes 5.
    if (2 * w > H)
        w = H / 2;
    if (2 * w > W)
        w = W / 2;
    frame->ChangeGraphicsState().lineWidth = w;
    // Added before the switch so that it comes first in the content, ahead of a bevel or an
    // underline. Its dash, operator and path are still set afterwards through the shared pointer.
    content.Add(frame);

    switch (borderStyle_ ? borderStyle_->style : BorderStyle::Solid) {
    case BorderStyle::Dashed:
        if (IsDrawableLinkDash(borderStyle_->dash))
            frame->ChangeGraphicsState().dashArray = borderStyle_->dash;
        break;
    case BorderStyle::Beveled:
        DrawBevel(content, w, rect_, frame->GetFullGraphicsState(), Color::MakeGray(kLinkBevelLight),
            Color::MakeGray(kLinkBevelDark));
        break;
    case BorderStyle::Inset:
        DrawBevel(content, w, rect_, frame->GetFullGraphicsState(), Color::MakeGray(kLinkBevelDark),
            Color::MakeGray(kLinkBevelLight));
        break;
    case BorderStyle::Underline: {
        // Takes the frame's state while that still holds the width w; the frame's own width is set
        // to 0 further down.
        auto line = std::make_shared<VectorImage>(frame->GetFullGraphicsState());
        line->paintOperator = VectorImage::Stroke;
        // A stroke is centred on its path, so at w / 2 it covers the heights 0 to w and stays
        // inside the box.
        line->MoveTo(0, w / 2);
        line->LineTo(W, w / 2);
        content.Add(line);
        frame->ChangeGraphicsState().lineWidth = 0;
        // The frame stays in the content but paints nothing, leaving the line as the only visible
        // mark.
        frame->paintOperator = VectorImage::None;
        break;
    }
    default: break;
    }
    // Read back after the switch, because Underline has changed it to 0.
    const float drawn = frame->GetGraphicsState().lineWidth;
    // Moved in by half the line so that the stroke's outer edge meets the box. With W = 100, H =
    // 20 and a line of 2, the rectangle is 98 by 18 at (1, 1).
    frame->AppendRect(drawn / 2, drawn / 2, W - drawn, H - drawn);
}

} // namespace Core
