#include "pages/PDFPage.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "pages/PDFPageNode.h"

#include <cmath>
#include <cstring>

namespace Core {

bool IsEmptyBox(const Math::Rectangle& box)
{
    // Written so that a NaN coordinate also counts as empty.
    return !(std::fabs(box.x2 - box.x1) >= 0.0001f) || !(std::fabs(box.y2 - box.y1) >= 0.0001f);
}

Math::Rectangle DefaultMediaBox()
{
    return Math::Rectangle(0, 792, 612, 0);
}

bool SameCoordinates(const Math::Rectangle& a, const Math::Rectangle& b)
{
    const float first[4] = {a.x1, a.y1, a.x2, a.y2};
    const float second[4] = {b.x1, b.y1, b.x2, b.y2};
    return std::memcmp(first, second, sizeof first) == 0;
}

int32_t NormaliseRotation(int64_t degrees)
{
    // The remainder instead of repeated additions: a /Rotate of 10^18 must
    // not loop for ever.
    int64_t rotate = degrees % 360;
    if (rotate < 0)
        rotate += 360;
    return static_cast<int32_t>(rotate);
}

void SetCoordinates(Math::Rectangle& box, const Math::Rectangle& from)
{
    box.x1 = from.x1;
    box.y1 = from.y1;
    box.x2 = from.x2;
    box.y2 = from.y2;
}

Math::Rectangle PresentBox(const Math::Rectangle& box)
{
    Math::Rectangle result = box;
    result.flag1 = result.flag2 = true;
    return result;
}

// --- PDFPageTreeElement -----------------------------------------------------

PDFPageTreeElement::PDFPageTreeElement(int32_t kind, const PDFObjectReference& reference, PDFPageNode* parent)
    : m_kind(kind), m_reference(reference), m_parentNode(parent)
{
}

PDFPageTreeElement::~PDFPageTreeElement() = default;

int32_t PDFPageTreeElement::KindOf(IPDFFile* file, const PDFObjectDictionary& dictionary)
{
    std::string type;
    if (auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary.Get("Type"), file)))
        type = name->GetValue();
    if (type == "Pages" || dictionary.Get("Kids"))
        return Node;
    if (type == "Page")
        return Page;
    // Without /Type, a dictionary that has what pages have is taken as one,
    // as other readers take it.
    if (type.empty() && (dictionary.Get("Contents") || dictionary.Get("MediaBox") || dictionary.Get("Resources")))
        return Page;
    return -1;
}

std::unique_ptr<PDFPageTreeElement> PDFPageTreeElement::Create(IPDFFile* file, PDFObject* object, PDFPageNode* parent,
    TreeBuild build)
{
    auto* reference = PDFObjectCast<PDFObjectReference>(object);
    if (!reference)
        return nullptr;
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(reference, file));
    if (!dictionary)
        return nullptr;
    switch (KindOf(file, *dictionary)) {
    case Node: return std::make_unique<PDFPageNode>(file, *reference, *dictionary, parent, build);
    case Page: return std::make_unique<PDFPage>(file, *reference, *dictionary, parent);
    default: return nullptr;
    }
}

// --- PDFPage -----------------------------------------------------------------

PDFPage::PDFPage(IPDFFile* file, const PDFObjectReference& reference, const PDFObjectDictionary& dictionary,
    PDFPageNode* parent)
    : PDFPageTreeElement(Page, reference, parent), m_file(file)
{
    if (parent)
        Inherit(*parent);
    for (const auto& [key, value] : dictionary.GetEntries())
        LoadEntry(key, value.get());
    m_rotate = NormaliseRotation(m_rotate);
}

PDFPage::~PDFPage() = default;

void PDFPage::Inherit(const PDFPageNode& parent)
{
    if (const CPDF_Dictionary* resources = parent.GetResources()) {
        std::shared_ptr<PDFObject> saved = resources->Save();
        m_resources = std::make_unique<CPDF_Dictionary>(saved.get(), ECE_WrongObjectType, "Pages tree node");
    }
    if (!IsEmptyBox(parent.GetStoredMediaBox()))
        SetCoordinates(m_mediaBox, parent.GetStoredMediaBox());
    if (!IsEmptyBox(parent.GetStoredCropBox()))
        SetCoordinates(m_cropBox, parent.GetStoredCropBox());
    m_rotate = parent.GetRotate();
}

void PDFPage::LoadEntry(const std::string& key, PDFObject* value)
{
    if (key == "Parent")
        return LoadParent(value);
    if (key == "Resources") {
        m_resources = std::make_unique<CPDF_Dictionary>(value, ECE_BadPage, "Page object format error: Resources");
        return;
    }
    if (key == "MediaBox")
        return SetCoordinates(m_mediaBox,
            LoadBox(value, "Core::PDFPage::LoadMediaBox", "Page object format error: MediaBox"));
    if (key == "CropBox")
        return SetCoordinates(m_cropBox,
            LoadBox(value, "Core::PDFPage::LoadCropBox", "Page object format error: CropBox"));
    if (key == "BleedBox")
        return SetCoordinates(m_bleedBox,
            LoadBox(value, "Core::PDFPage::LoadBleedBox", "Page object format error: BleedBox"));
    if (key == "TrimBox")
        return SetCoordinates(m_trimBox,
            LoadBox(value, "Core::PDFPage::LoadTrimBox", "Page object format error: TrimBox"));
    if (key == "ArtBox")
        return SetCoordinates(m_artBox,
            LoadBox(value, "Core::PDFPage::LoadArtBox", "Page object format error: ArtBox"));
    if (key == "Rotate")
        return LoadRotate(value);
    if (key == "Annots")
        return LoadAnnots(value);
    if (key == "UserUnit")
        return LoadUserUnit(value);
    if (key == "Contents") {
        m_contents.reset(value->Clone());
        return;
    }
    m_otherEntries[key] = std::shared_ptr<PDFObject>(value->Clone());
}

void PDFPage::LoadParent(PDFObject* value)
{
    auto* reference = PDFObjectCast<PDFObjectReference>(value);
    if (!reference)
        CORE_THROW(CPages_Tree_Leaf_Exception, ECE_BadPage, "Page object format error: Parent");
    m_parentReference.reset(reference->Clone());
}

Math::Rectangle PDFPage::LoadBox(PDFObject* value, const char* function, const char* message)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(value, m_file));
    if (!array)
        CORE_THROW(CPages_Tree_Leaf_Exception, ECE_BadPage, message);
    return array->GetRectangle(m_file);
}

void PDFPage::LoadRotate(PDFObject* value)
{
    PDFObject* number = ResolveObject(value, m_file);
    if (!number || !number->IsNumber())
        CORE_THROW(CPages_Tree_Leaf_Exception, ECE_BadPage, "Page object format error: Rotate");
    m_rotate = NormaliseRotation(GetIntegerValue(number));
}

void PDFPage::LoadUserUnit(PDFObject* value)
{
    PDFObject* number = ResolveObject(value, m_file);
    if (!number || !number->IsNumber())
        CORE_THROW(CPages_Tree_Leaf_Exception, ECE_BadPage, "Page object format error: UserUnit");
    m_userUnit = GetNumberValue(number);
}

void PDFPage::LoadAnnots(PDFObject* value)
{
    m_annots = std::make_unique<CPDF_Array>(value, ECE_BadPage, "Page object format error: Annots");
}

Math::Rectangle PDFPage::GetMediaBox() const
{
    return IsEmptyBox(m_mediaBox) ? DefaultMediaBox() : PresentBox(m_mediaBox);
}

namespace {

// The part of a page box that lies on the media box: a box may be written
// larger than the medium, but nothing outside the medium exists to be shown
// or cut. A box that does not meet the media box at all gives the fallback.
Math::Rectangle OnMedia(const Math::Rectangle& box, const Math::Rectangle& media, const Math::Rectangle& fallback)
{
    Math::Rectangle result = PresentBox(box);
    return result.Intersect(media) ? result : fallback;
}

} // namespace

Math::Rectangle PDFPage::GetCropBox() const
{
    const Math::Rectangle media = GetMediaBox();
    return IsEmptyBox(m_cropBox) ? media : OnMedia(m_cropBox, media, media);
}

Math::Rectangle PDFPage::GetBleedBox() const
{
    const Math::Rectangle crop = GetCropBox();
    return IsEmptyBox(m_bleedBox) ? crop : OnMedia(m_bleedBox, GetMediaBox(), crop);
}

Math::Rectangle PDFPage::GetTrimBox() const
{
    const Math::Rectangle crop = GetCropBox();
    return IsEmptyBox(m_trimBox) ? crop : OnMedia(m_trimBox, GetMediaBox(), crop);
}

Math::Rectangle PDFPage::GetArtBox() const
{
    const Math::Rectangle crop = GetCropBox();
    return IsEmptyBox(m_artBox) ? crop : OnMedia(m_artBox, GetMediaBox(), crop);
}

void PDFPage::SetMediaBox(const Math::Rectangle& box)
{
    SetCoordinates(m_mediaBox, box);
    m_modified = true;
}

void PDFPage::SetCropBox(const Math::Rectangle& box)
{
    SetCoordinates(m_cropBox, box);
    m_modified = true;
}

void PDFPage::SetBleedBox(const Math::Rectangle& box)
{
    SetCoordinates(m_bleedBox, box);
    m_modified = true;
}

void PDFPage::SetTrimBox(const Math::Rectangle& box)
{
    SetCoordinates(m_trimBox, box);
    m_modified = true;
}

void PDFPage::SetArtBox(const Math::Rectangle& box)
{
    SetCoordinates(m_artBox, box);
    m_modified = true;
}

void PDFPage::SetRotate(int32_t rotate)
{
    m_rotate = NormaliseRotation(rotate);
}

void PDFPage::SetResources(std::unique_ptr<CPDF_Dictionary> resources)
{
    m_resources = std::move(resources);
}

void PDFPage::SetAnnots(std::unique_ptr<CPDF_Array> annots)
{
    m_annots = std::move(annots);
}

std::shared_ptr<PDFObjectDictionary> PDFPage::BuildDictionary()
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Adopt("Type", new PDFObjectName("Page"));
    if (m_parentNode)
        dictionary->Set("Parent", m_parentNode->GetReference());
    if (m_resources) {
        if (PDFObjectDictionary* resources = m_resources->Get_Dictionary(m_file))
            dictionary->Set("Resources", *resources);
    }
    // A page that never had a media box is written with the box it reports
    // (US Letter), normalised, rather than as the empty [0 0 0 0] a reader
    // would reject.
    const Math::Rectangle media = IsEmptyBox(m_mediaBox) ? Math::Rectangle(0, 0, 612, 792) : m_mediaBox;
    dictionary->Adopt("MediaBox", new PDFObjectArray(media));
    // An entry left out is inherited from the parent node, so a value equal
    // to the default is still written when the node would pass down another.
    const bool nodeCrops = m_parentNode && !IsEmptyBox(m_parentNode->GetStoredCropBox());
    if (!IsEmptyBox(m_cropBox) && (nodeCrops || !SameCoordinates(m_cropBox, m_mediaBox)))
        dictionary->Adopt("CropBox", new PDFObjectArray(m_cropBox));
    const std::pair<const char*, const Math::Rectangle*> boxes[] = {
        {"BleedBox", &m_bleedBox}, {"TrimBox", &m_trimBox}, {"ArtBox", &m_artBox}};
    for (const auto& [key, box] : boxes) {
        if (!IsEmptyBox(*box) && !SameCoordinates(*box, m_cropBox))
            dictionary->Adopt(key, new PDFObjectArray(*box));
    }
    if (m_rotate != 0 || (m_parentNode && m_parentNode->GetRotate() != 0))
        dictionary->Adopt("Rotate", new PDFObjectInt(m_rotate));
    if (m_annots) {
        if (!m_annots->GetReference() && m_file)
            m_annots->MakeIndirect(*m_file);
        if (const PDFObjectReference* annots = m_annots->GetReference())
            dictionary->Set("Annots", *annots);
    }
    if (m_userUnit != 1.0f)
        dictionary->Adopt("UserUnit", new PDFObjectReal(m_userUnit));
    if (m_contents)
        dictionary->Set("Contents", *m_contents);
    for (const auto& [key, value] : m_otherEntries) {
        if (value)
            dictionary->Set(key, *value);
    }
    return dictionary;
}

void PDFPage::Save()
{
    if (m_modified)
        Update();
}

void PDFPage::Update()
{
    if (!m_file)
        return;
    m_file->UpdateObject(static_cast<int32_t>(m_reference.GetNumber()), BuildDictionary());
}

} // namespace Core
