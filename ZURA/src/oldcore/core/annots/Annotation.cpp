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
    : document_(document),
      subtype_(subtype),
      modificationDate_(NewAnnotationDateOfNow()),
      border_(std::make_shared<BorderProps>())
{
}

Annotation::~Annotation() = default;

void Annotation::UpdateAppearance() {}

void Annotation::SetAppearance(std::shared_ptr<RasterImage>, int32_t, const std::string&) {}

IPDFFile* Annotation::File() const
{
    return document_ ? &document_->GetFile() : nullptr;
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
        reference_.reset(reference->Clone());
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
    stored_ = StoredCopy(*dictionary);
    rect_ = rect ? rect->GetRectangle(file) : Math::Rectangle(0, 0, 0, 0);

    ReadAnnotationText(dictionary->Get("Contents"), file, contents_);
    ReadAnnotationText(dictionary->Get("NM"), file, name_);

    if (PDFObject* m = dictionary->Get("M")) {
        if (const PDFObjectString* text = AsString(ResolveObject(m, file)))
            modificationDate_ = std::make_shared<PDFDate>(text->GetBytes());
    } else {
        modificationDate_ = NewAnnotationDateOfNow();
    }

    // Without /F no flag is set. An /F that is no number is read as the
    // Print flag the annotation was made with: a damaged entry must not
    // make a printed annotation disappear from print.
    if (PDFObject* f = dictionary->Get("F")) {
        if (PDFObject* number = GetNumberObject(f, file))
            flags_ = static_cast<int32_t>(GetIntegerValue(number));
    } else {
        flags_ = 0;
    }

    PDFObject* state = ResolveObject(dictionary->Get("AS"), file);
    if (const PDFObjectString* text = AsString(state))
        appearanceState_ = text->GetBytes();
    else if (const auto* name = PDFObjectCast<PDFObjectName>(state))
        appearanceState_ = name->GetValue();

    if (PDFObject* ap = dictionary->Get("AP"); ap && document_) {
        appearance_.Load(ap, *document_);
        currentAppearance_ = appearance_.GetNormal(appearanceState_);
    }

    if (PDFObject* border = dictionary->Get("Border"))
        border_ = ReadBorderArray(border, file);

    if (PDFObject* color = dictionary->Get("C"))
        color_ = Color::FromArray(color, document_);

    if (PDFObject* oc = dictionary->Get("OC"); oc && document_) {
        optionalContent_ = std::make_shared<OCMembership>();
        optionalContent_->Load(oc, *document_, nullptr);
    }
    return true;
}

std::unique_ptr<PDFObjectDictionary> Annotation::SaveDictionary()
{
    // Entries this model does not hold are kept as they were read.
    std::unique_ptr<PDFObjectDictionary> dictionary(stored_ ? stored_->Clone() : new PDFObjectDictionary());
    dictionary->Put("Rect", std::make_unique<PDFObjectArray>(rect_));
    PutAnnotationText(*dictionary, "Contents", contents_);
    PutAnnotationText(*dictionary, "NM", name_);
    if (modificationDate_)
        dictionary->Put("M", std::make_unique<PDFObjectLiteral>(modificationDate_->ToString()));
    else
        delete dictionary->Remove("M");
    if (flags_ != 0)
        dictionary->Put("F", std::make_unique<PDFObjectInt>(flags_));
    else
        delete dictionary->Remove("F");
    if (color_)
        dictionary->Put("C", color_->ToArray());
    else
        delete dictionary->Remove("C");
    if (!appearanceState_.empty())
        dictionary->Put("AS", std::make_unique<PDFObjectName>(appearanceState_));
    else
        delete dictionary->Remove("AS");
    // An appearance dictionary needs /N: without an appearance of its own
    // the annotation writes none (a stored /AP the model could not read
    // stays as it was).
    std::unique_ptr<PDFObjectDictionary> appearance = document_ ? appearance_.Save(*document_) : nullptr;
    if (appearance && appearance->GetCount() > 0)
        dictionary->Put("AP", std::move(appearance));
    if (border_)
        dictionary->Put("Border", SaveBorderArray(*border_));
    else
        delete dictionary->Remove("Border");
    std::unique_ptr<PDFObject> oc;
    if (optionalContent_ && document_)
        oc = optionalContent_->Save(*document_);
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
    PDFFile& file = document_->GetFile();
    if (reference_) {
        file.UpdateObject(static_cast<int32_t>(reference_->GetNumber()), dictionary);
    } else {
        std::shared_ptr<PDFObjectReference> added = file.AddObject(dictionary);
        reference_.reset(added->Clone());
    }
    // The next rewrite starts from what the file now holds.
    stored_.reset(dictionary->Clone());
}

void Annotation::SelectCurrentAppearance()
{
    switch (appearanceMode_) {
    case kAppearanceNormal: currentAppearance_ = appearance_.GetNormal(appearanceState_); break;
    case kAppearanceRollover:
        currentAppearance_ = appearance_.GetRollover(appearanceState_);
        if (!currentAppearance_)
            currentAppearance_ = appearance_.GetNormal(appearanceState_);
        break;
    case kAppearanceDown:
        currentAppearance_ = appearance_.GetDown(appearanceState_);
        if (!currentAppearance_)
            currentAppearance_ = appearance_.GetNormal(appearanceState_);
        break;
    default: break;
    }
}

void Annotation::SetAppearanceMode(int32_t mode)
{
    appearanceMode_ = mode;
    SelectCurrentAppearance();
}

float Annotation::GetBorderWidth() const
{
    return border_ ? border_->width : 0.0f;
}

void Annotation::StampModificationDate()
{
    if (modificationDate_)
        modificationDate_->SetToNow();
    else
        modificationDate_ = NewAnnotationDateOfNow();
}

void Annotation::SetRect(const Math::Rectangle& rect)
{
    rect_ = NormalisedAnnotationRect(rect);
    StampModificationDate();
    modified_ = true;
}

void Annotation::SetModificationDate(const PDFDate& date)
{
    if (modificationDate_)
        *modificationDate_ = date;
    else
        modificationDate_ = std::make_shared<PDFDate>(date);
    modified_ = true;
}

void Annotation::SetColor(uint32_t rgb)
{
    SetColorObject(Color::FromRgbValue(rgb));
}

void Annotation::SetColorObject(std::shared_ptr<Color> color)
{
    color_ = std::move(color);
    UpdateAppearance();
    StampModificationDate();
    modified_ = true;
}

void Annotation::SetBorder(std::shared_ptr<BorderProps> border)
{
    border_ = std::move(border);
    UpdateAppearance();
    StampModificationDate();
    modified_ = true;
}

bool Annotation::HasAppearance(int32_t mode, const std::string& state) const
{
    switch (mode) {
    case kAppearanceNormal: return appearance_.GetNormal(state) != nullptr;
    case kAppearanceRollover: return appearance_.GetRollover(state) != nullptr;
    case kAppearanceDown: return appearance_.GetDown(state) != nullptr;
    default: return false;
    }
}

void Annotation::SetOptionalContent(std::shared_ptr<OCMembership> membership)
{
    optionalContent_ = std::move(membership);
    modified_ = true;
}

void Annotation::ReserveReference()
{
    if (reference_)
        return;
    std::shared_ptr<PDFObjectReference> added = document_->GetFile().AddObject(std::make_shared<PDFObjectNull>());
    reference_.reset(added->Clone());
    modified_ = true;
}

void Annotation::SetReference(const PDFObjectReference* reference)
{
    reference_.reset(reference ? reference->Clone() : nullptr);
}

void Annotation::SetName(const std::u16string& name)
{
    name_ = name;
    modified_ = true;
}

void Annotation::SetFlags(int32_t flags)
{
    flags_ = flags;
    modified_ = true;
}

std::shared_ptr<Color> MakeDefaultShapeColor()
{
    return Color::MakeRgb(0.301f, 0.509f, 0.721f);
}

} // namespace Core
