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

constexpr const char* kWidgetHighlightNames[] = {"N", "I", "O", "P", "T"};

// Entries of a field dictionary: a widget that no longer shares its
// dictionary with its field (it became an object of its own) drops them,
// so that it is not read back as a field of its own.
constexpr const char* kFieldOnlyKeys[] = {
    "T", "TU", "TM", "FT", "Ff", "V", "DV", "RV", "DS", "MaxLen", "Q", "Opt", "TI", "I", "Kids", "Lock", "SV"};

bool ReadWidgetCaption(PDFObjectDictionary& dictionary, const char* key, IPDFFile* file, std::u16string& text)
{
    const PDFObjectString* string = AsString(ResolveObject(dictionary.Get(key), file));
    if (!string)
        return false;
    text = string->GetTextString();
    return true;
}

int64_t WidgetObjectNumber(const PDFObjectReference* reference)
{
    return reference ? static_cast<int64_t>(reference->GetNumber()) : -1;
}

} // namespace

WidgetAnnotation::WidgetAnnotation(Repository* document, CPDF_Root* catalog)
    : Annotation(document, kAnnotWidget), m_catalog(catalog)
{
    for (auto& tree : m_additionalActions)
        tree = std::make_shared<PDFActionTree>(catalog);
}

WidgetAnnotation::~WidgetAnnotation() = default;

void WidgetAnnotation::UpdateAppearance()
{
    m_currentAppearance.reset();
    m_modified = true;
    GenerateAppearance();
}

bool WidgetAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!LoadCommonEntries(dictionary, reference, RectReading::Lenient))
        return false;
    IPDFFile* file = File();
    m_appearanceGenerated = false;

    PDFObject* h = ResolveObject(dictionary->Get("H"), file);
    std::string mode;
    if (auto* name = PDFObjectCast<PDFObjectName>(h))
        mode = name->GetValue();
    else if (auto* literal = PDFObjectCast<PDFObjectLiteral>(h))
        mode = literal->GetBytes();
    for (int32_t code = 0; code < 5; ++code) {
        if (mode == kWidgetHighlightNames[code])
            m_highlightMode = code;
    }

    if (PDFObject* mk = dictionary->Get("MK")) {
        if (!LoadAppearanceCharacteristics(mk))
            return false;
    }

    if (auto* a = PDFObjectCast<PDFObjectDictionary>(ResolveObject(dictionary->Get("A"), file))) {
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a widget's action cannot be read",
                                           .outcome = "the widget is read without it",
                                           .object = WidgetObjectNumber(reference)},
            [&] {
                const CPDF_Dictionary holder(a, ECE_CannotLoadObject, std::string());
                m_action = PDFActionTree::Load(m_catalog, holder);
            });
    }
    if (PDFObject* aa = dictionary->Get("AA"))
        LoadAdditionalActions(aa);

    if (auto* bs = PDFObjectCast<PDFObjectDictionary>(ResolveObject(dictionary->Get("BS"), file))) {
        m_borderStyle = std::make_shared<BorderStyle>();
        m_borderStyle->LoadDictionary(*bs);
    }
    if (auto* da = PDFObjectCast<PDFObjectLiteral>(ResolveObject(dictionary->Get("DA"), file)))
        m_defaultAppearance = da->GetBytes();
    RecomputeHasBorder();
    return true;
}

bool WidgetAnnotation::LoadAppearanceCharacteristics(PDFObject* value)
{
    IPDFFile* file = File();
    auto* mk = PDFObjectCast<PDFObjectDictionary>(ResolveObject(value, file));
    if (!mk)
        return false;
    if (PDFObject* r = GetNumberObject(mk->Get("R"), file))
        m_rotation = static_cast<int32_t>(GetIntegerValue(r));
    if (PDFObject* bc = mk->Get("BC")) {
        m_borderColor = Color::FromArray(bc, m_document);
    } else if (!m_color) {
        if (m_border)
            m_border->width = 0;
        if (m_borderStyle)
            m_borderStyle->width = 0;
    }
    if (PDFObject* bg = mk->Get("BG"))
        m_backgroundColor = Color::FromArray(bg, m_document);
    ReadWidgetCaption(*mk, "CA", file, m_normalCaption);
    ReadWidgetCaption(*mk, "RC", file, m_rolloverCaption);
    ReadWidgetCaption(*mk, "AC", file, m_downCaption);
    const std::pair<const char*, std::shared_ptr<XObject>*> icons[] = {
        {"I", &m_normalIcon}, {"RI", &m_rolloverIcon}, {"IX", &m_downIcon}};
    for (const auto& slot : icons) {
        PDFObject* entry = mk->Get(slot.first);
        std::shared_ptr<XObject>* icon = slot.second;
        if (!entry || !m_document)
            continue;
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a widget's icon cannot be read",
                                           .outcome = "the widget is read without it"},
            [&] { *icon = m_document->GetXObject(entry, nullptr); });
    }
    if (PDFObject* fit = mk->Get("IF"))
        LoadIconFit(fit);
    if (PDFObject* tp = GetNumberObject(mk->Get("TP"), file))
        m_captionPosition = static_cast<int32_t>(GetIntegerValue(tp));
    return true;
}

void WidgetAnnotation::LoadIconFit(PDFObject* value)
{
    IPDFFile* file = File();
    auto* fit = PDFObjectCast<PDFObjectDictionary>(ResolveObject(value, file));
    if (!fit)
        return;
    if (auto* sw = PDFObjectCast<PDFObjectName>(ResolveObject(fit->Get("SW"), file)); sw && !sw->GetValue().empty())
        m_iconFit.scaleWhen = sw->GetValue()[0];
    if (auto* s = PDFObjectCast<PDFObjectName>(ResolveObject(fit->Get("S"), file)); s && !s->GetValue().empty())
        m_iconFit.scaleType = s->GetValue()[0];
    if (auto* a = PDFObjectCast<PDFObjectArray>(ResolveObject(fit->Get("A"), file)); a && a->GetCount() >= 2) {
        PDFObject* x = GetNumberObject(a->Get(0), file);
        PDFObject* y = GetNumberObject(a->Get(1), file);
        if (x && y) {
            m_iconFit.alignX = GetNumberValue(x);
            m_iconFit.alignY = GetNumberValue(y);
        }
    }
    if (auto* fb = PDFObjectCast<PDFObjectBool>(ResolveObject(fit->Get("FB"), file)))
        m_iconFit.fitBounds = fb->GetValue();
}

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
                                           .object = WidgetObjectNumber(m_reference.get())},
            [&] {
                const CPDF_Dictionary holder(entry, ECE_CannotLoadObject, std::string());
                m_additionalActions[trigger] = PDFActionTree::Load(m_catalog, holder);
            });
    }
}

void WidgetAnnotation::FinishLoading()
{
    if (!m_currentAppearance) {
        GenerateAppearance();
        return;
    }
    if (std::shared_ptr<XObjectForm> form = CurrentForm())
        LoadTextAppearance(form->GetResources());
}

std::unique_ptr<PDFObject> WidgetAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference*)
{
    if ((m_modified || !m_reference) && m_document) {
        std::shared_ptr<PDFObjectDictionary> dictionary(SaveDictionary().release());
        StoreDefaultAppearance();
        dictionary->Put("Subtype", std::make_unique<PDFObjectName>("Widget"));
        if (m_highlightMode != kHighlightInvert && m_highlightMode >= 0 && m_highlightMode < 5)
            dictionary->Put("H", std::make_unique<PDFObjectName>(kWidgetHighlightNames[m_highlightMode]));
        else
            delete dictionary->Remove("H");
        dictionary->Put("MK", SaveAppearanceCharacteristics());
        std::unique_ptr<PDFObject> action = m_action ? m_action->Save() : nullptr;
        if (action)
            dictionary->Put("A", std::move(action));
        else
            delete dictionary->Remove("A");
        std::unique_ptr<PDFObjectDictionary> actions = SaveAdditionalActions();
        if (actions->GetCount() > 0)
            dictionary->Put("AA", std::move(actions));
        else
            delete dictionary->Remove("AA");
        if (m_borderStyle)
            dictionary->Put("BS", m_borderStyle->SaveDictionary());
        if (!m_defaultAppearance.empty())
            dictionary->Put("DA", std::make_unique<PDFObjectLiteral>(m_defaultAppearance));
        else
            delete dictionary->Remove("DA");
        WriteObject(dictionary);
        if (std::shared_ptr<FormField> field = m_field.lock()) {
            field->Touch();
            const PDFObjectReference* own = field->GetOrCreateDictionary();
            if (own && own->GetNumber() != m_reference->GetNumber()) {
                for (const char* key : kFieldOnlyKeys)
                    delete dictionary->Remove(key);
                dictionary->Set("Parent", *own);
                m_stored.reset(static_cast<PDFObjectDictionary*>(dictionary->Clone()));
            }
        }
        m_modified = false;
    }
    if (collector && m_reference)
        collector->Add(*m_reference);
    return std::unique_ptr<PDFObject>(m_reference ? m_reference->Clone() : nullptr);
}

std::unique_ptr<PDFObjectDictionary> WidgetAnnotation::SaveAppearanceCharacteristics()
{
    auto mk = std::make_unique<PDFObjectDictionary>();
    if (m_rotation != 0)
        mk->Put("R", std::make_unique<PDFObjectInt>(m_rotation));
    if (m_borderColor)
        mk->Put("BC", m_borderColor->ToArray());
    if (m_backgroundColor)
        mk->Put("BG", m_backgroundColor->ToArray());
    const std::pair<const char*, const std::u16string*> captions[] = {
        {"CA", &m_normalCaption}, {"RC", &m_rolloverCaption}, {"AC", &m_downCaption}};
    for (const auto& [key, caption] : captions) {
        if (!caption->empty())
            mk->Put(key, PDFObjectLiteral::FromText(*caption));
    }
    const std::pair<const char*, std::shared_ptr<XObject>*> icons[] = {
        {"I", &m_normalIcon}, {"RI", &m_rolloverIcon}, {"IX", &m_downIcon}};
    for (const auto& [key, icon] : icons) {
        if (!*icon || !m_document)
            continue;
        if (std::unique_ptr<PDFObject> saved = (*icon)->Save(*m_document))
            mk->Put(key, std::move(saved));
    }
    if (std::unique_ptr<PDFObjectDictionary> fit = SaveIconFit())
        mk->Put("IF", std::move(fit));
    if (m_captionPosition != 0)
        mk->Put("TP", std::make_unique<PDFObjectInt>(m_captionPosition));
    return mk;
}

std::unique_ptr<PDFObjectDictionary> WidgetAnnotation::SaveIconFit() const
{
    auto fit = std::make_unique<PDFObjectDictionary>();
    if (m_iconFit.scaleWhen != 'N')
        fit->Put("SW", std::make_unique<PDFObjectName>(std::string(1, static_cast<char>(m_iconFit.scaleWhen))));
    if (m_iconFit.scaleType != 'P')
        fit->Put("S", std::make_unique<PDFObjectName>(std::string(1, static_cast<char>(m_iconFit.scaleType))));
    if (m_iconFit.alignX != 0.5f || m_iconFit.alignY != 0.5f) {
        const float align[] = {m_iconFit.alignX, m_iconFit.alignY};
        fit->Put("A", PDFObjectArray::OfReals(align));
    }
    if (m_iconFit.fitBounds)
        fit->Put("FB", std::make_unique<PDFObjectBool>(true));
    if (fit->GetCount() == 0)
        return nullptr;
    return fit;
}

std::unique_ptr<PDFObjectDictionary> WidgetAnnotation::SaveAdditionalActions() const
{
    auto actions = std::make_unique<PDFObjectDictionary>();
    for (int trigger = 0; trigger < kTriggerCount; ++trigger) {
        const auto& tree = m_additionalActions[trigger];
        if (!tree)
            continue;
        if (std::unique_ptr<PDFObject> saved = tree->Save())
            actions->Put(kTriggerKeys[trigger], std::move(saved));
    }
    return actions;
}

void WidgetAnnotation::SetRect(const Math::Rectangle& rect)
{
    const float oldWidth = std::fabs(m_rect.x2 - m_rect.x1);
    const float oldHeight = std::fabs(m_rect.y2 - m_rect.y1);
    Annotation::SetRect(rect);
    if (m_field.expired())
        return;
    const float width = std::fabs(m_rect.x2 - m_rect.x1);
    const float height = std::fabs(m_rect.y2 - m_rect.y1);
    const bool sameWidth = oldWidth > width - 0.05f && oldWidth < width + 0.05f;
    const bool sameHeight = oldHeight > height - 0.05f && oldHeight < height + 0.05f;
    if (!(sameWidth && sameHeight))
        UpdateAppearance();
}

void WidgetAnnotation::SetHighlightMode(int32_t mode)
{
    if (mode == m_highlightMode)
        return;
    m_highlightMode = mode;
    UpdateAppearance();
    m_modified = true;
}

void WidgetAnnotation::SetRotation(int32_t degrees)
{
    if (degrees == m_rotation)
        return;
    m_rotation = degrees;
    UpdateAppearance();
    m_modified = true;
}

float WidgetAnnotation::GetEffectiveBorderWidth() const
{
    if (m_borderStyle)
        return m_borderStyle->width;
    if (m_border)
        return m_border->width;
    return 0.0f;
}

void WidgetAnnotation::RecomputeHasBorder()
{
    const bool anyWidth = m_borderStyle || m_border;
    m_hasBorder = anyWidth && GetEffectiveBorderWidth() != 0 && m_borderColor != nullptr;
}

void WidgetAnnotation::SetBorderWidth(float width)
{
    const float old = GetEffectiveBorderWidth();
    if (m_borderStyle) {
        if (width < 0)
            return;
        m_borderStyle->width = width;
    } else if (m_border) {
        m_border->width = width;
    } else {
        m_borderStyle = std::make_shared<BorderStyle>(width);
    }
    if (width > 0 && !m_borderColor)
        m_borderColor = Color::MakeGray(0);
    RecomputeHasBorder();
    if (width != old) {
        UpdateAppearance();
        m_modified = true;
    }
}

void WidgetAnnotation::SetBorderColor(std::shared_ptr<Color> color)
{
    if (!color || color == m_borderColor)
        return;
    m_borderColor = std::move(color);
    UpdateAppearance();
    m_modified = true;
}

void WidgetAnnotation::SetBackgroundColor(std::shared_ptr<Color> color)
{
    m_backgroundColor = std::move(color);
    UpdateAppearance();
    m_modified = true;
}

void WidgetAnnotation::SetBorderStyle(std::shared_ptr<BorderStyle> style)
{
    m_borderStyle = std::move(style);
    UpdateAppearance();
    m_modified = true;
}

int32_t WidgetAnnotation::GetBorderStyleKind() const
{
    if (m_borderStyle)
        return m_borderStyle->style;
    return m_border && !m_border->dash.empty() ? BorderStyle::Dashed : BorderStyle::Solid;
}

void WidgetAnnotation::SetTextFont(std::shared_ptr<FontResource> font)
{
    if (font == m_textState.font.font)
        return;
    m_textState.font.font = std::move(font);
    m_textState.font.substitute = false;
    m_textAppearanceLoaded = true;
    GenerateAppearance();
    m_modified = true;
}

void WidgetAnnotation::SetTextColor(uint32_t rgb)
{
    m_textGraphicsState.fillColor = Color::FromRgbValue(rgb);
    m_textAppearanceLoaded = true;
    GenerateAppearance();
    m_modified = true;
}

std::shared_ptr<XObject> WidgetAnnotation::GetIcon(int32_t kind) const
{
    switch (kind) {
    case 1: return m_rolloverIcon;
    case 2: return m_downIcon;
    default: return m_normalIcon;
    }
}

void WidgetAnnotation::SetIcon(int32_t kind, std::shared_ptr<XObject> icon)
{
    std::shared_ptr<XObject>* slot = kind == 0 ? &m_normalIcon
        : kind == 1                            ? &m_rolloverIcon
        : kind == 2                            ? &m_downIcon
                                               : nullptr;
    if (!slot || *slot == icon)
        return;
    *slot = std::move(icon);
    UpdateAppearance();
    m_modified = true;
}

void WidgetAnnotation::SetAction(std::shared_ptr<PDFActionTree> action)
{
    m_action = std::move(action);
    m_modified = true;
}

void WidgetAnnotation::SetTriggerAction(int trigger, std::shared_ptr<PDFActionTree> action)
{
    if (trigger < 0 || trigger >= kTriggerCount)
        return;
    m_additionalActions[trigger] = action ? std::move(action) : std::make_shared<PDFActionTree>(m_catalog);
    m_modified = true;
}

void WidgetAnnotation::SelectState(const std::string& state)
{
    m_appearanceState = state;
    m_appearanceGenerated = false;
    SelectCurrentAppearance();
    m_modified = true;
}

void WidgetAnnotation::DropCurrentAppearance()
{
    m_currentAppearance.reset();
    m_modified = true;
}

std::shared_ptr<XObjectForm> WidgetAnnotation::CurrentForm() const
{
    if (!m_currentAppearance)
        return nullptr;
    const std::shared_ptr<XObject>& xobject = m_currentAppearance->GetXObject();
    if (!xobject || xobject->GetXObjectKind() != XObject::Form)
        return nullptr;
    return std::static_pointer_cast<XObjectForm>(xobject);
}

std::shared_ptr<PageRepository> WidgetAnnotation::FormResources() const
{
    std::shared_ptr<FormField> field = m_field.lock();
    AcroForm* form = field ? field->GetForm() : nullptr;
    return form ? form->GetDefaultResources() : nullptr;
}

} // namespace Core
