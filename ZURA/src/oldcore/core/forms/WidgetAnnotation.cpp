// Reading, writing and the properties of a widget annotation; its drawing
// is in WidgetAnnotation_Appearance.cpp.
#include "forms/WidgetAnnotation.h"

#include "annots/BorderStyle.h"
#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "content/RasterImage.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "cos/PDFObjectWrapper.h"
#include "file/PDFFile.h"
#include "forms/AcroForm.h"
#include "forms/FormField.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "navigation/PDFAction.h"
#include "resources/Repository.h"

#include <cmath>
#include <utility>

namespace Core {

namespace {

// Moves a widget's state between its PDF dictionary and the members, and keeps the drawn
// appearance in step with them. LoadDictionary reads the entries; FinishLoading then either
// generates an appearance or takes the text state from the one already there. Setters that change
// the widget's looks regenerate the appearance and set modified_, which makes the next Save
// rebuild the dictionary instead of just handing out the reference. The field is held weakly, so
// each use has to cope with its absence. An index into the table below is the value of
// highlightMode_.
constexpr const char* kWidgetHighlightNames[] = {"N", "I", "O", "P", "T"};

// Entries of a field dictionary: a widget that no longer shares its
// dictionary with its field (it became an object of its own) drops them,
// so that it is not read back as a field of its own.
constexpr const char* kFieldOnlyKeys[] = {
    "T", "TU", "TM", "FT", "Ff", "V", "DV", "RV", "DS", "MaxLen", "Q", "Opt", "TI", "I", "Kids", "Lock", "SV"};

// On a missing entry or one that is not a string, text keeps what it held, so the callers can pass
// a member directly and ignore the result.
bool ReadWidgetCaption(PDFObjectDictionary& dictionary, const char* key, IPDFFile* file, std::u16string& text)
{
    const PDFObjectString* string = AsString(ResolveObject(dictionary.Get(key), file));
    if (!string)
        return false;
    text = string->GetTextString();
    return true;
}

// A widget without a reference has no object number, so it is reported as -1.
int64_t WidgetObjectNumber(const PDFObjectReference* reference)
{
    return reference ? static_cast<int64_t>(reference->GetNumber()) : -1;
}

} // namespace

// Each trigger slot starts with an empty tree, not null; SetTriggerAction keeps to the same rule
// when it is given no action.
WidgetAnnotation::WidgetAnnotation(Repository* document, CPDF_Root* catalog)
    : Annotation(document, kAnnotWidget), catalog_(catalog)
{
    for (auto& tree : additionalActions_)
        tree = std::make_shared<PDFActionTree>(catalog);
}

WidgetAnnotation::~WidgetAnnotation() = default;

// The old appearance is dropped before the new one is generated, and modified_ is set on the way,
// so a caller needs no further step for the change to be saved.
void WidgetAnnotation::UpdateAppearance()
{
    currentAppearance_.reset();
    modified_ = true;
    GenerateAppearance();
}

// Fails only when the common entries cannot be read or MK is present but unusable. An entry of the
// wrong type elsewhere is passed over and leaves its member as it was.
bool WidgetAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!LoadCommonEntries(dictionary, reference, RectReading::Lenient))
        return false;
    IPDFFile* file = File();
    appearanceGenerated_ = false;

    // The mode is accepted as a name or as a string. If H is missing or of another type, mode
    // stays empty and matches nothing in the table.
    PDFObject* h = ResolveObject(dictionary->Get("H"), file);
    std::string mode;
    if (auto* name = PDFObjectCast<PDFObjectName>(h))
        mode = name->GetValue();
    else if (auto* literal = PDFObjectCast<PDFObjectLiteral>(h))
        mode = literal->GetBytes();
    // An unknown mode leaves highlightMode_ unchanged. The bound has to follow the length of
    // kWidgetHighlightNames.
    for (int32_t code = 0; code < 5; ++code) {
        if (mode == kWidgetHighlightNames[code])
            highlightMode_ = code;
    }

    if (PDFObject* mk = dictionary->Get("MK")) {
        if (!LoadAppearanceCharacteristics(mk))
            return false;
    }

    if (auto* a = PDFObjectCast<PDFObjectDictionary>(ResolveObject(dictionary->Get("A"), file))) {
        // action_ is assigned only once the load has returned, so an action that throws halfway
        // leaves the member untouched.
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a widget's action cannot be read",
                                           .outcome = "the widget is read without it",
                                           .object = WidgetObjectNumber(reference)},
            [&] {
                const CPDF_Dictionary holder(a, ECE_CannotLoadObject, std::string());
                action_ = PDFActionTree::Load(catalog_, holder);
            });
    }
    if (PDFObject* aa = dictionary->Get("AA"))
        LoadAdditionalActions(aa);

    if (auto* bs = PDFObjectCast<PDFObjectDictionary>(ResolveObject(dictionary->Get("BS"), file))) {
        borderStyle_ = std::make_shared<BorderStyle>();
        borderStyle_->LoadDictionary(*bs);
    }
    if (auto* da = PDFObjectCast<PDFObjectLiteral>(ResolveObject(dictionary->Get("DA"), file)))
        defaultAppearance_ = da->GetBytes();
    // Has to follow both MK and BS: the result depends on the border colour from the one and the
    // width from the other.
    RecomputeHasBorder();
    return true;
}

// Returns false only when the value does not resolve to a dictionary, and LoadDictionary then
// rejects the whole widget. Entries inside it are optional.
bool WidgetAnnotation::LoadAppearanceCharacteristics(PDFObject* value)
{
    IPDFFile* file = File();
    auto* mk = PDFObjectCast<PDFObjectDictionary>(ResolveObject(value, file));
    if (!mk)
        return false;
    if (PDFObject* r = GetNumberObject(mk->Get("R"), file))
        rotation_ = static_cast<int32_t>(GetIntegerValue(r));
    if (PDFObject* bc = mk->Get("BC")) {
        borderColor_ = Color::FromArray(bc, document_);
    } else if (!color_) {
        // With neither BC nor color_ there is nothing to paint a border with, so the widths known
        // at this point become 0.
        if (border_)
            border_->width = 0;
        if (borderStyle_)
            borderStyle_->width = 0;
    }
    if (PDFObject* bg = mk->Get("BG"))
        backgroundColor_ = Color::FromArray(bg, document_);
    ReadWidgetCaption(*mk, "CA", file, normalCaption_);
    ReadWidgetCaption(*mk, "RC", file, rolloverCaption_);
    ReadWidgetCaption(*mk, "AC", file, downCaption_);
    // Pairs each key with the member it fills. SaveAppearanceCharacteristics has the same pairs,
    // and the two lists must agree or icons change places after a save.
    const std::pair<const char*, std::shared_ptr<XObject>*> icons[] = {
        {"I", &normalIcon_}, {"RI", &rolloverIcon_}, {"IX", &downIcon_}};
    for (const auto& slot : icons) {
        PDFObject* entry = mk->Get(slot.first);
        std::shared_ptr<XObject>* icon = slot.second;
        if (!entry || !document_)
            continue;
        // Each icon is read in a guard of its own, so one that fails does not cost the widget the
        // other two.
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a widget's icon cannot be read",
                                           .outcome = "the widget is read without it"},
            [&] { *icon = document_->GetXObject(entry, nullptr); });
    }
    if (PDFObject* fit = mk->Get("IF"))
        LoadIconFit(fit);
    if (PDFObject* tp = GetNumberObject(mk->Get("TP"), file))
        captionPosition_ = static_cast<int32_t>(GetIntegerValue(tp));
    return true;
}

// Each entry is read by itself: one that is missing or of the wrong type leaves its part of
// iconFit_ as it was.
void WidgetAnnotation::LoadIconFit(PDFObject* value)
{
    IPDFFile* file = File();
    auto* fit = PDFObjectCast<PDFObjectDictionary>(ResolveObject(value, file));
    if (!fit)
        return;
    // Only the first letter is kept. An empty name is skipped, since its first character would be
    // the terminating null and would overwrite the value held.
    if (auto* sw = PDFObjectCast<PDFObjectName>(ResolveObject(fit->Get("SW"), file)); sw && !sw->GetValue().empty())
        iconFit_.scaleWhen = sw->GetValue()[0];
    if (auto* s = PDFObjectCast<PDFObjectName>(ResolveObject(fit->Get("S"), file)); s && !s->GetValue().empty())
        iconFit_.scaleType = s->GetValue()[0];
    if (auto* a = PDFObjectCast<PDFObjectArray>(ResolveObject(fit->Get("A"), file)); a && a->GetCount() >= 2) {
        PDFObject* x = GetNumberObject(a->Get(0), file);
        PDFObject* y = GetNumberObject(a->Get(1), file);
        // Both numbers or neither: a pair with one unreadable half must not mix a new coordinate
        // with an old one.
        if (x && y) {
            iconFit_.alignX = GetNumberValue(x);
            iconFit_.alignY = GetNumberValue(y);
        }
    }
    if (auto* fb = PDFObjectCast<PDFObjectBool>(ResolveObject(fit->Get("FB"), file)))
        iconFit_.fitBounds = fb->GetValue();
}

// Only the keys in kTriggerKeys are looked up. A trigger without an entry keeps the tree its slot
// already holds.
void WidgetAnnotation::LoadAdditionalActions(PDFObject* value)
{
    IPDFFile* file = File();
    auto* actions = PDFObjectCast<PDFObjectDictionary>(ResolveObject(value, file));
    if (!actions)
        return;
    for (int trigger = 0; trigger < kTriggerCount; ++trigger) {
        PDFObject* entry = actions->Get(kTriggerKeys[trigger]);
        if (!entry)
            continue;
        // One trigger that cannot be read costs only that trigger.
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a widget's additional action cannot be read",
                                           .outcome = "the widget is read without it",
                                           .object = WidgetObjectNumber(reference_.get())},
            [&] {
                const CPDF_Dictionary holder(entry, ECE_CannotLoadObject, std::string());
                additionalActions_[trigger] = PDFActionTree::Load(catalog_, holder);
            });
    }
}

// An appearance that came with the widget is kept, and only its resources are consulted for the
// text state. One that is not a form has no such resources, so the text state is left alone.
void WidgetAnnotation::FinishLoading()
{
    if (!currentAppearance_) {
        GenerateAppearance();
        return;
    }
    if (std::shared_ptr<XObjectForm> form = CurrentForm())
        LoadTextAppearance(form->GetResources());
}

// Writes the widget if it changed or has no object yet, and returns a copy of its reference that
// the caller owns, or null if it has none. Without a document nothing is written and modified_
// stays set.
std::unique_ptr<PDFObject> WidgetAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference*)
{
    if ((modified_ || !reference_) && document_) {
        std::shared_ptr<PDFObjectDictionary> dictionary(SaveDictionary().release());
        StoreDefaultAppearance();
        dictionary->Put("Subtype", std::make_unique<PDFObjectName>("Widget"));
        // Invert is the default in PDF, so it is expressed by leaving H out. Entries that no
        // longer apply are removed rather than skipped, because the dictionary from SaveDictionary
        // may still carry them; Remove hands the detached object over, hence the delete.
        if (highlightMode_ != kHighlightInvert && highlightMode_ >= 0 && highlightMode_ < 5)
            dictionary->Put("H", std::make_unique<PDFObjectName>(kWidgetHighlightNames[highlightMode_]));
        else
            delete dictionary->Remove("H");
        dictionary->Put("MK", SaveAppearanceCharacteristics());
        std::unique_ptr<PDFObject> action = action_ ? action_->Save() : nullptr;
        if (action)
            dictionary->Put("A", std::move(action));
        else
            delete dictionary->Remove("A");
        std::unique_ptr<PDFObjectDictionary> actions = SaveAdditionalActions();
        if (actions->GetCount() > 0)
            dictionary->Put("AA", std::move(actions));
        else
            delete dictionary->Remove("AA");
        if (borderStyle_)
            dictionary->Put("BS", borderStyle_->SaveDictionary());
        if (!defaultAppearance_.empty())
            dictionary->Put("DA", std::make_unique<PDFObjectLiteral>(defaultAppearance_));
        else
            delete dictionary->Remove("DA");
        // Must come before the comparison with the field's number: reference_ may be null on
        // entry, and that comparison dereferences it.
        WriteObject(dictionary);
        if (std::shared_ptr<FormField> field = field_.lock()) {
            field->Touch();
            const PDFObjectReference* own = field->GetOrCreateDictionary();
            // Equal numbers mean that field and widget share one dictionary, which then keeps the
            // field's entries. If the field is object 12 and the widget 15, the widget drops them
            // and points to 12 as its Parent.
            if (own && own->GetNumber() != reference_->GetNumber()) {
                for (const char* key : kFieldOnlyKeys)
                    delete dictionary->Remove(key);
                dictionary->Set("Parent", *own);
                // Copied again after the removals, so that stored_ does not hold the field entries
                // just dropped. It is a clone, so later changes to the written dictionary do not
                // reach it.
                stored_.reset(static_cast<PDFObjectDictionary*>(dictionary->Clone()));
            }
        }
        // Cleared last: if anything above throws, the widget still counts as modified and the next
        // Save tries again.
        modified_ = false;
    }
    // The collector receives the reference even when nothing had to be rewritten, so an unchanged
    // widget stays in the list being built.
    if (collector && reference_)
        collector->Add(*reference_);
    return std::unique_ptr<PDFObject>(reference_ ? reference_->Clone() : nullptr);
}

// Starts from an empty dictionary, so only what the members hold gets written. Zero numbers, empty
// captions and absent colours or icons are left out, but the dictionary itself is returned even
// when empty.
std::unique_ptr<PDFObjectDictionary> WidgetAnnotation::SaveAppearanceCharacteristics()
{
    auto mk = std::make_unique<PDFObjectDictionary>();
    if (rotation_ != 0)
        mk->Put("R", std::make_unique<PDFObjectInt>(rotation_));
    if (borderColor_)
        mk->Put("BC", borderColor_->ToArray());
    if (backgroundColor_)
        mk->Put("BG", backgroundColor_->ToArray());
    const std::pair<const char*, const std::u16string*> captions[] = {
        {"CA", &normalCaption_}, {"RC", &rolloverCaption_}, {"AC", &downCaption_}};
    for (const auto& [key, caption] : captions) {
        if (!caption->empty())
            mk->Put(key, PDFObjectLiteral::FromText(*caption));
    }
    const std::pair<const char*, std::shared_ptr<XObject>*> icons[] = {
        {"I", &normalIcon_}, {"RI", &rolloverIcon_}, {"IX", &downIcon_}};
    for (const auto& [key, icon] : icons) {
        if (!*icon || !document_)
            continue;
        if (std::unique_ptr<PDFObject> saved = (*icon)->Save(*document_))
            mk->Put(key, std::move(saved));
    }
    if (std::unique_ptr<PDFObjectDictionary> fit = SaveIconFit())
        mk->Put("IF", std::move(fit));
    if (captionPosition_ != 0)
        mk->Put("TP", std::make_unique<PDFObjectInt>(captionPosition_));
    return mk;
}

std::unique_ptr<PDFObjectDictionary> WidgetAnnotation::SaveIconFit() const
{
    auto fit = std::make_unique<PDFObjectDictionary>();
    if (iconFit_.scaleWhen != 'N')
        fit->Put("SW", std::make_unique<PDFObjectName>(std::string(1, static_cast<char>(iconFit_.scaleWhen))));
    if (iconFit_.scaleType != 'P')
        fit->Put("S", std::make_unique<PDFObjectName>(std::string(1, static_cast<char>(iconFit_.scaleType))));
    // The two values form one array, so both are written as soon as one differs from the centre:
    // 0.5 and 0 give [0.5 0].
    if (iconFit_.alignX != 0.5f || iconFit_.alignY != 0.5f) {
        const float align[] = {iconFit_.alignX, iconFit_.alignY};
        fit->Put("A", PDFObjectArray::OfReals(align));
    }
    if (iconFit_.fitBounds)
        fit->Put("FB", std::make_unique<PDFObjectBool>(true));
    // Null tells the caller to write no IF at all instead of an empty dictionary.
    if (fit->GetCount() == 0)
        return nullptr;
    return fit;
}

// A tree whose Save yields nothing leaves no key. The result is never null; Save checks its count
// to decide whether AA is written.
std::unique_ptr<PDFObjectDictionary> WidgetAnnotation::SaveAdditionalActions() const
{
    auto actions = std::make_unique<PDFObjectDictionary>();
    for (int trigger = 0; trigger < kTriggerCount; ++trigger) {
        const auto& tree = additionalActions_[trigger];
        if (!tree)
            continue;
        if (std::unique_ptr<PDFObject> saved = tree->Save())
            actions->Put(kTriggerKeys[trigger], std::move(saved));
    }
    return actions;
}

// Moving a widget keeps its appearance; only a change of size rebuilds it, and only while the
// field exists. A width going from 100 to 100.03 lies within the 0.05 tolerance and counts as the
// same, while 100.1 does not.
void WidgetAnnotation::SetRect(const Math::Rectangle& rect)
{
    // Measured before the base class call, after which rect_ is the new rectangle.
    const float oldWidth = std::fabs(rect_.x2 - rect_.x1);
    const float oldHeight = std::fabs(rect_.y2 - rect_.y1);
    Annotation::SetRect(rect);
    if (field_.expired())
        return;
    const float width = std::fabs(rect_.x2 - rect_.x1);
    const float height = std::fabs(rect_.y2 - rect_.y1);
    const bool sameWidth = oldWidth > width - 0.05f && oldWidth < width + 0.05f;
    const bool sameHeight = oldHeight > height - 0.05f && oldHeight < height + 0.05f;
    if (!(sameWidth && sameHeight))
        UpdateAppearance();
}

// The mode is not checked against the table: one outside 0 to 4 is kept, but Save then writes no
// H.
void WidgetAnnotation::SetHighlightMode(int32_t mode)
{
    if (mode == highlightMode_)
        return;
    highlightMode_ = mode;
    UpdateAppearance();
    modified_ = true;
}

void WidgetAnnotation::SetRotation(int32_t degrees)
{
    if (degrees == rotation_)
        return;
    rotation_ = degrees;
    UpdateAppearance();
    modified_ = true;
}

// borderStyle_ takes precedence over border_ whenever it exists, even if its width is 0.
float WidgetAnnotation::GetEffectiveBorderWidth() const
{
    if (borderStyle_)
        return borderStyle_->width;
    if (border_)
        return border_->width;
    return 0.0f;
}

// A border needs a width source, a width other than 0 and a colour; lacking one of them, there is
// none.
void WidgetAnnotation::RecomputeHasBorder()
{
    const bool anyWidth = borderStyle_ || border_;
    hasBorder_ = anyWidth && GetEffectiveBorderWidth() != 0 && borderColor_ != nullptr;
}

// Writes to the same object GetEffectiveBorderWidth reads from, and creates a border style if
// there is neither. With a border style present, a negative width is ignored.
void WidgetAnnotation::SetBorderWidth(float width)
{
    const float old = GetEffectiveBorderWidth();
    if (borderStyle_) {
        if (width < 0)
            return;
        borderStyle_->width = width;
    } else if (border_) {
        border_->width = width;
    } else {
        borderStyle_ = std::make_shared<BorderStyle>(width);
    }
    // Without a colour RecomputeHasBorder would report no border despite the width, so black is
    // supplied first.
    if (width > 0 && !borderColor_)
        borderColor_ = Color::MakeGray(0);
    // Done before the appearance is regenerated, so that hasBorder_ already matches the new width
    // by then.
    RecomputeHasBorder();
    if (width != old) {
        UpdateAppearance();
        modified_ = true;
    }
}

// Null is ignored, so this cannot take a border colour away. Colours are compared by pointer: an
// equal colour in another object still causes a redraw.
void WidgetAnnotation::SetBorderColor(std::shared_ptr<Color> color)
{
    if (!color || color == borderColor_)
        return;
    borderColor_ = std::move(color);
    UpdateAppearance();
    modified_ = true;
}

// Unlike the border colour, null is accepted here: it removes the background, and the next save
// leaves out BG.
void WidgetAnnotation::SetBackgroundColor(std::shared_ptr<Color> color)
{
    backgroundColor_ = std::move(color);
    UpdateAppearance();
    modified_ = true;
}

void WidgetAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> style)
{
    borderStyle_ = std::move(style);
    UpdateAppearance();
    modified_ = true;
}

// Without a border style, a dash pattern in border_ is what makes the border dashed.
int32_t WidgetAnnotation::GetBorderStyleKind() const
{
    if (borderStyle_)
        return borderStyle_->style;
    return border_ && !border_->dash.empty() ? BorderStyle::Dashed : BorderStyle::Solid;
}

// Calls GenerateAppearance directly, as SetTextColor does, so currentAppearance_ is not reset
// beforehand as it is in UpdateAppearance.
void WidgetAnnotation::SetTextFont(std::shared_ptr<FontResource> font)
{
    if (font == textState_.font.font)
        return;
    textState_.font.font = std::move(font);
    textState_.font.substitute = false;
    textAppearanceLoaded_ = true;
    GenerateAppearance();
    modified_ = true;
}

void WidgetAnnotation::SetTextColor(uint32_t rgb)
{
    textGraphicsState_.fillColor = Color::FromRgbValue(rgb);
    textAppearanceLoaded_ = true;
    GenerateAppearance();
    modified_ = true;
}

// An unknown kind gives the normal icon, whereas SetIcon ignores such a kind.
std::shared_ptr<XObject> WidgetAnnotation::GetIcon(int32_t kind) const
{
    switch (kind) {
    case 1: return rolloverIcon_;
    case 2: return downIcon_;
    default: return normalIcon_;
    }
}

void WidgetAnnotation::SetIcon(int32_t kind, std::shared_ptr<XObject> icon)
{
    std::shared_ptr<XObject>* slot = kind == 0 ? &normalIcon_
        : kind == 1                            ? &rolloverIcon_
        : kind == 2                            ? &downIcon_
                                               : nullptr;
    if (!slot || *slot == icon)
        return;
    *slot = std::move(icon);
    UpdateAppearance();
    modified_ = true;
}

// An action does not show in the drawing, so the widget is only marked for saving. Passing null
// makes the next save remove A.
void WidgetAnnotation::SetAction(std::shared_ptr<PDFActionTree> action)
{
    action_ = std::move(action);
    modified_ = true;
}

// Null clears the trigger by putting an empty tree in its slot, as the constructor does.
void WidgetAnnotation::SetTriggerAction(int trigger, std::shared_ptr<PDFActionTree> action)
{
    if (trigger < 0 || trigger >= kTriggerCount)
        return;
    additionalActions_[trigger] = action ? std::move(action) : std::make_shared<PDFActionTree>(catalog_);
    modified_ = true;
}

// The new state is stored before SelectCurrentAppearance runs, and nothing is regenerated here,
// unlike in the setters that alter the looks.
void WidgetAnnotation::SelectState(const std::string& state)
{
    appearanceState_ = state;
    appearanceGenerated_ = false;
    SelectCurrentAppearance();
    modified_ = true;
}

// Generates no replacement: until another appearance is set, CurrentForm returns null.
void WidgetAnnotation::DropCurrentAppearance()
{
    currentAppearance_.reset();
    modified_ = true;
}

// The kind is checked first because the static cast at the end does not verify the type itself.
std::shared_ptr<XObjectForm> WidgetAnnotation::CurrentForm() const
{
    if (!currentAppearance_)
        return nullptr;
    const std::shared_ptr<XObject>& xobject = currentAppearance_->GetXObject();
    if (!xobject || xobject->GetXObjectKind() != XObject::Form)
        return nullptr;
    return std::static_pointer_cast<XObjectForm>(xobject);
}

// Returns null as soon as a link is missing: the field is gone, it has no form, or the form has no
// default resources. The locked pointer keeps the field alive while its form is being asked.
std::shared_ptr<PageRepository> WidgetAnnotation::FormResources() const
{
    std::shared_ptr<FormField> field = field_.lock();
    AcroForm* form = field ? field->GetForm() : nullptr;
    return form ? form->GetDefaultResources() : nullptr;
}

} // namespace Core
