#include "annots/Annotation.h"

#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "graphics/Color.h"
#include "navigation/PDFDate.h"
#include "optcontent/OCG.h"
#include "resources/Repository.h"

#include <algorithm>
#include <utility>

namespace Core {

namespace {

std::shared_ptr<PDFDate> NewAnnotationDateOfNow()
{
    auto date = std::make_shared<PDFDate>();
    date->SetToNow();
    return date;
}

// The rectangle with its corners ordered: x1 <= x2 and y1 <= y2.
Math::Rectangle NormalisedAnnotationRect(const Math::Rectangle& rect)
{
    return Math::Rectangle(std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), std::max(rect.x1, rect.x2),
        std::max(rect.y1, rect.y2));
}

// The text of a string entry (a reference resolved once), or nothing when
// the entry is absent or of another kind.
bool ReadAnnotationText(PDFObject* entry, IPDFFile* file, std::u16string& text)
{
    const PDFObjectString* string = AsString(ResolveObject(entry, file));
    if (!string)
        return false;
    text = string->GetTextString();
    return true;
}

// Sets the key to the text, or removes it when the text is empty.
void PutAnnotationText(PDFObjectDictionary& dictionary, std::string_view key, const std::u16string& text)
{
    if (text.empty())
        delete dictionary.Remove(key);
    else
        dictionary.Put(key, PDFObjectLiteral::FromText(text));
}

// A new border record from the /Border value: [hr vr width [dash]]. A value
// that is not an array of at least three elements gives the default.
std::shared_ptr<BorderProps> ReadBorderArray(PDFObject* entry, IPDFFile* file)
{
    auto border = std::make_shared<BorderProps>();
    PDFObjectArray* array = GetArrayObject(entry, file);
    if (!array || array->GetCount() < 3)
        return border;
    float* fields[] = {&border->horizontalRadius, &border->verticalRadius, &border->width};
    for (size_t i = 0; i < 3; ++i) {
        if (PDFObject* number = GetNumberObject(array->Get(i), file))
            *fields[i] = GetNumberValue(number);
    }
    // Only a fourth element that is the last one is a dash array.
    if (array->GetCount() != 4)
        return border;
    if (PDFObjectArray* dash = GetArrayObject(array->Get(3), file)) {
        for (size_t i = 0; i < dash->GetCount(); ++i) {
            if (PDFObject* number = GetNumberObject(dash->Get(i), file))
                border->dash.push_back(GetNumberValue(number));
        }
    }
    return border;
}

// [hr vr width] and the dash array when there is one, all reals so that a
// dash of 1.5 stays 1.5.
std::unique_ptr<PDFObjectArray> SaveBorderArray(const BorderProps& border)
{
    const float values[] = {border.horizontalRadius, border.verticalRadius, border.width};
    std::unique_ptr<PDFObjectArray> array = PDFObjectArray::OfReals(values);
    if (!border.dash.empty())
        array->Adopt(PDFObjectArray::OfReals(border.dash));
    return array;
}

} // namespace

Annotation::Annotation(Repository* document, int32_t subtype)
    : m_document(document),
      m_subtype(subtype),
      m_modificationDate(NewAnnotationDateOfNow()),
      m_border(std::make_shared<BorderProps>())
{
}

Annotation::~Annotation() = default;

void Annotation::UpdateAppearance() {}

void Annotation::SetAppearance(std::shared_ptr<RasterImage>, int32_t, const std::string&) {}

IPDFFile* Annotation::File() const
{
    return m_document ? &m_document->GetFile() : nullptr;
}

bool Annotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    return LoadCommonEntries(dictionary, reference, RectReading::DirectArray);
}

std::unique_ptr<PDFObjectDictionary> Annotation::StoredCopy(const PDFObjectDictionary& dictionary) const
{
    bool whole = true;
    for (const auto& entry : dictionary.GetEntries())
        whole = whole && StoresEntry(entry.first);
    if (whole)
        return std::unique_ptr<PDFObjectDictionary>(dictionary.Clone());
    auto copy = std::make_unique<PDFObjectDictionary>();
    for (const auto& [key, value] : dictionary.GetEntries()) {
        if (value && StoresEntry(key))
            copy->Set(key, *value);
    }
    return copy;
}

bool Annotation::LoadCommonEntries(PDFObjectDictionary* dictionary, const PDFObjectReference* reference,
    RectReading rule)
{
    if (reference)
        m_reference.reset(reference->Clone());
    if (!dictionary)
        return false;
    IPDFFile* file = File();
    // The rectangle is the one entry an annotation cannot do without; a
    // reference is not followed, as readers of annotations commonly do not.
    PDFObject* rectValue = dictionary->Get("Rect");
    if (rule == RectReading::Lenient)
        rectValue = ResolveObject(rectValue, file);
    auto* rect = PDFObjectCast<PDFObjectArray>(rectValue);
    if (!rect && rule == RectReading::DirectArray)
        return false;
    m_stored = StoredCopy(*dictionary);
    m_rect = rect ? rect->GetRectangle(file) : Math::Rectangle(0, 0, 0, 0);

    ReadAnnotationText(dictionary->Get("Contents"), file, m_contents);
    ReadAnnotationText(dictionary->Get("NM"), file, m_name);

    if (PDFObject* m = dictionary->Get("M")) {
        if (const PDFObjectString* text = AsString(ResolveObject(m, file)))
            m_modificationDate = std::make_shared<PDFDate>(text->GetBytes());
    } else {
        m_modificationDate = NewAnnotationDateOfNow();
    }

    // Without /F no flag is set. An /F that is no number is read as the
    // Print flag the annotation was made with: a damaged entry must not
    // make a printed annotation disappear from print.
    if (PDFObject* f = dictionary->Get("F")) {
        if (PDFObject* number = GetNumberObject(f, file))
            m_flags = static_cast<int32_t>(GetIntegerValue(number));
    } else {
        m_flags = 0;
    }

    PDFObject* state = ResolveObject(dictionary->Get("AS"), file);
    if (const PDFObjectString* text = AsString(state))
        m_appearanceState = text->GetBytes();
    else if (const auto* name = PDFObjectCast<PDFObjectName>(state))
        m_appearanceState = name->GetValue();

    if (PDFObject* ap = dictionary->Get("AP"); ap && m_document) {
        m_appearance.Load(ap, *m_document);
        m_currentAppearance = m_appearance.GetNormal(m_appearanceState);
    }

    if (PDFObject* border = dictionary->Get("Border"))
        m_border = ReadBorderArray(border, file);

    if (PDFObject* color = dictionary->Get("C"))
        m_color = Color::FromArray(color, m_document);

    if (PDFObject* oc = dictionary->Get("OC"); oc && m_document) {
        m_optionalContent = std::make_shared<OCMembership>();
        m_optionalContent->Load(oc, *m_document, nullptr);
    }
    return true;
}

std::unique_ptr<PDFObjectDictionary> Annotation::SaveDictionary()
{
    // Entries this model does not hold are kept as they were read.
    std::unique_ptr<PDFObjectDictionary> dictionary(m_stored ? m_stored->Clone() : new PDFObjectDictionary());
    dictionary->Put("Rect", std::make_unique<PDFObjectArray>(m_rect));
    PutAnnotationText(*dictionary, "Contents", m_contents);
    PutAnnotationText(*dictionary, "NM", m_name);
    if (m_modificationDate)
        dictionary->Put("M", std::make_unique<PDFObjectLiteral>(m_modificationDate->ToString()));
    else
        delete dictionary->Remove("M");
    if (m_flags != 0)
        dictionary->Put("F", std::make_unique<PDFObjectInt>(m_flags));
    else
        delete dictionary->Remove("F");
    if (m_color)
        dictionary->Put("C", m_color->ToArray());
    else
        delete dictionary->Remove("C");
    if (!m_appearanceState.empty())
        dictionary->Put("AS", std::make_unique<PDFObjectName>(m_appearanceState));
    else
        delete dictionary->Remove("AS");
    // An appearance dictionary needs /N: without an appearance of its own
    // the annotation writes none (a stored /AP the model could not read
    // stays as it was).
    std::unique_ptr<PDFObjectDictionary> appearance = m_document ? m_appearance.Save(*m_document) : nullptr;
    if (appearance && appearance->GetCount() > 0)
        dictionary->Put("AP", std::move(appearance));
    if (m_border)
        dictionary->Put("Border", SaveBorderArray(*m_border));
    else
        delete dictionary->Remove("Border");
    std::unique_ptr<PDFObject> oc;
    if (m_optionalContent && m_document)
        oc = m_optionalContent->Save(*m_document);
    if (oc)
        dictionary->Put("OC", std::move(oc));
    else
        delete dictionary->Remove("OC");
    return dictionary;
}

std::unique_ptr<PDFObject> Annotation::Save(PDFObjectArray*, const PDFObjectReference*)
{
    return nullptr;
}

void Annotation::WriteObject(const std::shared_ptr<PDFObjectDictionary>& dictionary)
{
    PDFFile& file = m_document->GetFile();
    if (m_reference) {
        file.UpdateObject(static_cast<int32_t>(m_reference->GetNumber()), dictionary);
    } else {
        std::shared_ptr<PDFObjectReference> added = file.AddObject(dictionary);
        m_reference.reset(added->Clone());
    }
    // The next rewrite starts from what the file now holds.
    m_stored.reset(dictionary->Clone());
}

void Annotation::SelectCurrentAppearance()
{
    switch (m_appearanceMode) {
    case kAppearanceNormal: m_currentAppearance = m_appearance.GetNormal(m_appearanceState); break;
    case kAppearanceRollover:
        m_currentAppearance = m_appearance.GetRollover(m_appearanceState);
        if (!m_currentAppearance)
            m_currentAppearance = m_appearance.GetNormal(m_appearanceState);
        break;
    case kAppearanceDown:
        m_currentAppearance = m_appearance.GetDown(m_appearanceState);
        if (!m_currentAppearance)
            m_currentAppearance = m_appearance.GetNormal(m_appearanceState);
        break;
    default: break;
    }
}

void Annotation::SetAppearanceMode(int32_t mode)
{
    m_appearanceMode = mode;
    SelectCurrentAppearance();
}

float Annotation::GetBorderWidth() const
{
    return m_border ? m_border->width : 0.0f;
}

void Annotation::StampModificationDate()
{
    if (m_modificationDate)
        m_modificationDate->SetToNow();
    else
        m_modificationDate = NewAnnotationDateOfNow();
}

void Annotation::SetRect(const Math::Rectangle& rect)
{
    m_rect = NormalisedAnnotationRect(rect);
    StampModificationDate();
    m_modified = true;
}

void Annotation::SetModificationDate(const PDFDate& date)
{
    if (m_modificationDate)
        *m_modificationDate = date;
    else
        m_modificationDate = std::make_shared<PDFDate>(date);
    m_modified = true;
}

void Annotation::SetColor(uint32_t rgb)
{
    SetColorObject(Color::FromRgbValue(rgb));
}

void Annotation::SetColorObject(std::shared_ptr<Color> color)
{
    m_color = std::move(color);
    UpdateAppearance();
    StampModificationDate();
    m_modified = true;
}

void Annotation::SetBorder(std::shared_ptr<BorderProps> border)
{
    m_border = std::move(border);
    UpdateAppearance();
    StampModificationDate();
    m_modified = true;
}

bool Annotation::HasAppearance(int32_t mode, const std::string& state) const
{
    switch (mode) {
    case kAppearanceNormal: return m_appearance.GetNormal(state) != nullptr;
    case kAppearanceRollover: return m_appearance.GetRollover(state) != nullptr;
    case kAppearanceDown: return m_appearance.GetDown(state) != nullptr;
    default: return false;
    }
}

void Annotation::SetOptionalContent(std::shared_ptr<OCMembership> membership)
{
    m_optionalContent = std::move(membership);
    m_modified = true;
}

void Annotation::ReserveReference()
{
    if (m_reference)
        return;
    std::shared_ptr<PDFObjectReference> added = m_document->GetFile().AddObject(std::make_shared<PDFObjectNull>());
    m_reference.reset(added->Clone());
    m_modified = true;
}

void Annotation::SetReference(const PDFObjectReference* reference)
{
    m_reference.reset(reference ? reference->Clone() : nullptr);
}

void Annotation::SetName(const std::u16string& name)
{
    m_name = name;
    m_modified = true;
}

void Annotation::SetFlags(int32_t flags)
{
    m_flags = flags;
    m_modified = true;
}

std::shared_ptr<Color> MakeDefaultShapeColor()
{
    return Color::MakeRgb(0.301f, 0.509f, 0.721f);
}

} // namespace Core
