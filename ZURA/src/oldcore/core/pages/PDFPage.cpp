/*
 * Turns the page dictionaries of a page tree into typed objects and back. Create resolves an entry
 * of the tree, asks KindOf what it is and builds a node or a page. A page takes over its parent's
 * values, then lets its own entries replace them. The stored boxes stay as they were read or set;
 * falling back to another box and cutting to the medium happen in the getters on each call.
 * BuildDictionary works from the stored members instead, so saving does not turn a fallback crop,
 * bleed, trim or art box into an explicit entry.
 */
#include "pages/PDFPage.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "pages/PDFPageNode.h"

#include <cmath>
#include <cstring>

namespace Core {

// The absolute differences make the order of the corners irrelevant: (0, 792, 612, 0) measures 612
// by 792 and counts as present. One side shorter than 0.0001 is enough to make a box empty.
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
    // Comparing bytes differs from comparing floats: 0.0 and -0.0 are unequal here, while two
    // identical NaN patterns are equal. The arrays are there to keep the rectangles' flags out of
    // the comparison.
    return std::memcmp(first, second, sizeof first) == 0;
}

int32_t NormaliseRotation(int64_t degrees)
{
    // The remainder instead of repeated additions: a /Rotate of 10^18 must
    // not loop for ever.
    int64_t rotate = degrees % 360;
    // The remainder takes the sign of the dividend, so -90 stays -90 and becomes 270 here, while
    // 450 has already become 90. The result is below 360 and fits the narrower return type.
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
    : kind_(kind), reference_(reference), parentNode_(parent)
{
}

PDFPageTreeElement::~PDFPageTreeElement() = default;

int32_t PDFPageTreeElement::KindOf(IPDFFile* file, const PDFObjectDictionary& dictionary)
{
    std::string type;
    // The string stays empty both when /Type is missing and when it is not a name, so both cases
    // reach the check for untyped pages below.
    if (auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary.Get("Type"), file)))
        type = name->GetValue();
    // This test comes before the one for pages, so a dictionary with /Type /Page that also has
    // /Kids becomes a node.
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
    // An element needs an object of its own: its reference is what Update writes to and what a
    // child page names as its /Parent.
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
    : PDFPageTreeElement(Page, reference, parent), file_(file)
{
    // Inheriting has to come before the loop. LoadEntry overwrites members without looking at
    // them, so in the reverse order the node's values would replace the page's own.
    if (parent)
        Inherit(*parent);
    for (const auto& [key, value] : dictionary.GetEntries())
        LoadEntry(key, value.get());
    // LoadRotate has already normalised a rotation of the page's own; this also covers one taken
    // over from the node.
    rotate_ = NormaliseRotation(rotate_);
}

PDFPage::~PDFPage() = default;

void PDFPage::Inherit(const PDFPageNode& parent)
{
    if (const CPDF_Dictionary* resources = parent.GetResources()) {
        // The page builds a holder of its own from the node's saved resources, so replacing the
        // page's holder later leaves the node's in place.
        std::shared_ptr<PDFObject> saved = resources->Save();
        resources_ = std::make_unique<CPDF_Dictionary>(saved.get(), ECE_WrongObjectType, "Pages tree node");
    }
    // Only a box the node really has is taken over, not the default it might report. Bleed, trim
    // and art boxes are not inherited, so they are not touched here.
    if (!IsEmptyBox(parent.GetStoredMediaBox()))
        SetCoordinates(mediaBox_, parent.GetStoredMediaBox());
    if (!IsEmptyBox(parent.GetStoredCropBox()))
        SetCoordinates(cropBox_, parent.GetStoredCropBox());
    rotate_ = parent.GetRotate();
}

void PDFPage::LoadEntry(const std::string& key, PDFObject* value)
{
    if (key == "Parent")
        return LoadParent(value);
    if (key == "Resources") {
        resources_ = std::make_unique<CPDF_Dictionary>(value, ECE_BadPage, "Page object format error: Resources");
        return;
    }
    if (key == "MediaBox")
        return SetCoordinates(mediaBox_,
            LoadBox(value, "Core::PDFPage::LoadMediaBox", "Page object format error: MediaBox"));
    if (key == "CropBox")
        return SetCoordinates(cropBox_,
            LoadBox(value, "Core::PDFPage::LoadCropBox", "Page object format error: CropBox"));
    if (key == "BleedBox")
        return SetCoordinates(bleedBox_,
            LoadBox(value, "Core::PDFPage::LoadBleedBox", "Page object format error: BleedBox"));
    if (key == "TrimBox")
        return SetCoordinates(trimBox_,
            LoadBox(value, "Core::PDFPage::LoadTrimBox", "Page object format error: TrimBox"));
    if (key == "ArtBox")
        return SetCoordinates(artBox_, LoadBox(value, "Core::PDFPage::LoadArtBox", "Page object format error: ArtBox"));
    if (key == "Rotate")
        return LoadRotate(value);
    if (key == "Annots")
        return LoadAnnots(value);
    if (key == "UserUnit")
        return LoadUserUnit(value);
    // The value is cloned without being resolved, so a reference to a content stream is written
    // back as a reference.
    if (key == "Contents") {
        contents_.reset(value->Clone());
        return;
    }
    // The page's own /Type also ends up here, since no branch above takes it.
    otherEntries_[key] = std::shared_ptr<PDFObject>(value->Clone());
}

void PDFPage::LoadParent(PDFObject* value)
{
    auto* reference = PDFObjectCast<PDFObjectReference>(value);
    if (!reference)
        CORE_THROW(CPages_Tree_Leaf_Exception, ECE_BadPage, "Page object format error: Parent");
    // This records what the file said. BuildDictionary takes /Parent from parentNode_ instead, so
    // a page given another parent node is saved with that node's reference.
    parentReference_.reset(reference->Clone());
}

Math::Rectangle PDFPage::LoadBox(PDFObject* value, const char* function, const char* message)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(value, file_));
    if (!array)
        CORE_THROW(CPages_Tree_Leaf_Exception, ECE_BadPage, message);
    return array->GetRectangle(file_);
}

void PDFPage::LoadRotate(PDFObject* value)
{
    PDFObject* number = ResolveObject(value, file_);
    if (!number || !number->IsNumber())
        CORE_THROW(CPages_Tree_Leaf_Exception, ECE_BadPage, "Page object format error: Rotate");
    rotate_ = NormaliseRotation(GetIntegerValue(number));
}

void PDFPage::LoadUserUnit(PDFObject* value)
{
    PDFObject* number = ResolveObject(value, file_);
    if (!number || !number->IsNumber())
        CORE_THROW(CPages_Tree_Leaf_Exception, ECE_BadPage, "Page object format error: UserUnit");
    userUnit_ = GetNumberValue(number);
}

void PDFPage::LoadAnnots(PDFObject* value)
{
    annots_ = std::make_unique<CPDF_Array>(value, ECE_BadPage, "Page object format error: Annots");
}

Math::Rectangle PDFPage::GetMediaBox() const
{
    return IsEmptyBox(mediaBox_) ? DefaultMediaBox() : PresentBox(mediaBox_);
}

namespace {

// The part of a page box that lies on the media box: a box may be written
// larger than the medium, but nothing outside the medium exists to be shown
// or cut. A box that does not meet the media box at all gives the fallback.
Math::Rectangle OnMedia(const Math::Rectangle& box, const Math::Rectangle& media, const Math::Rectangle& fallback)
{
    // Intersect narrows the copy in place and reports whether the two boxes meet. A box of 700 by
    // 900 from the origin on a 612 by 792 medium therefore comes out as 612 by 792.
    Math::Rectangle result = PresentBox(box);
    return result.Intersect(media) ? result : fallback;
}

} // namespace

Math::Rectangle PDFPage::GetCropBox() const
{
    const Math::Rectangle media = GetMediaBox();
    return IsEmptyBox(cropBox_) ? media : OnMedia(cropBox_, media, media);
}

Math::Rectangle PDFPage::GetBleedBox() const
{
    // The fallback is the effective crop box, already cut to the medium. A bleed box that is
    // present is cut to the media box and not to the crop box, so it may reach beyond the crop
    // box; trim and art boxes follow the same rule.
    const Math::Rectangle crop = GetCropBox();
    return IsEmptyBox(bleedBox_) ? crop : OnMedia(bleedBox_, GetMediaBox(), crop);
}

Math::Rectangle PDFPage::GetTrimBox() const
{
    const Math::Rectangle crop = GetCropBox();
    return IsEmptyBox(trimBox_) ? crop : OnMedia(trimBox_, GetMediaBox(), crop);
}

Math::Rectangle PDFPage::GetArtBox() const
{
    const Math::Rectangle crop = GetCropBox();
    return IsEmptyBox(artBox_) ? crop : OnMedia(artBox_, GetMediaBox(), crop);
}

void PDFPage::SetMediaBox(const Math::Rectangle& box)
{
    SetCoordinates(mediaBox_, box);
    modified_ = true;
}

void PDFPage::SetCropBox(const Math::Rectangle& box)
{
    // The box is kept as given, even if it is larger than the medium. GetCropBox cuts it on each
    // read, so a media box changed later is taken into account.
    SetCoordinates(cropBox_, box);
    modified_ = true;
}

void PDFPage::SetBleedBox(const Math::Rectangle& box)
{
    SetCoordinates(bleedBox_, box);
    modified_ = true;
}

void PDFPage::SetTrimBox(const Math::Rectangle& box)
{
    SetCoordinates(trimBox_, box);
    modified_ = true;
}

void PDFPage::SetArtBox(const Math::Rectangle& box)
{
    SetCoordinates(artBox_, box);
    modified_ = true;
}

void PDFPage::SetRotate(int32_t rotate)
{
    rotate_ = NormaliseRotation(rotate);
}

void PDFPage::SetResources(std::unique_ptr<CPDF_Dictionary> resources)
{
    resources_ = std::move(resources);
}

void PDFPage::SetAnnots(std::unique_ptr<CPDF_Array> annots)
{
    annots_ = std::move(annots);
}

std::shared_ptr<PDFObjectDictionary> PDFPage::BuildDictionary()
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Adopt("Type", new PDFObjectName("Page"));
    if (parentNode_)
        dictionary->Set("Parent", parentNode_->GetReference());
    if (resources_) {
        if (PDFObjectDictionary* resources = resources_->Get_Dictionary(file_))
            dictionary->Set("Resources", *resources);
    }
    // A page that never had a media box is written with the box it reports
    // (US Letter), normalised, rather than as the empty [0 0 0 0] a reader
    // would reject.
    const Math::Rectangle media = IsEmptyBox(mediaBox_) ? Math::Rectangle(0, 0, 612, 792) : mediaBox_;
    dictionary->Adopt("MediaBox", new PDFObjectArray(media));
    // An entry left out is inherited from the parent node, so a value equal
    // to the default is still written when the node would pass down another.
    const bool nodeCrops = parentNode_ && !IsEmptyBox(parentNode_->GetStoredCropBox());
    // When the node passes down no crop box, one equal to the media box can be left out, because
    // readers fall back to the media box anyway. With a crop box on the node, leaving it out would
    // give the page the node's crop instead.
    if (!IsEmptyBox(cropBox_) && (nodeCrops || !SameCoordinates(cropBox_, mediaBox_)))
        dictionary->Adopt("CropBox", new PDFObjectArray(cropBox_));
    const std::pair<const char*, const Math::Rectangle*> boxes[] = {
        {"BleedBox", &bleedBox_}, {"TrimBox", &trimBox_}, {"ArtBox", &artBox_}};
    for (const auto& [key, box] : boxes) {
        // These three are not inheritable, so the node is not asked. A missing one falls back to
        // the crop box, which makes an equal one redundant.
        if (!IsEmptyBox(*box) && !SameCoordinates(*box, cropBox_))
            dictionary->Adopt(key, new PDFObjectArray(*box));
    }
    // A page with rotation 0 below a node with rotation 90 must say 0 explicitly, or it would be
    // shown turned by 90 degrees after reloading.
    if (rotate_ != 0 || (parentNode_ && parentNode_->GetRotate() != 0))
        dictionary->Adopt("Rotate", new PDFObjectInt(rotate_));
    // Annotations are written by reference only. A direct array is first made an object of the
    // file; without a file to hold it, the entry is left out.
    if (annots_) {
        if (!annots_->GetReference() && file_)
            annots_->MakeIndirect(*file_);
        if (const PDFObjectReference* annots = annots_->GetReference())
            dictionary->Set("Annots", *annots);
    }
    if (userUnit_ != 1.0f)
        dictionary->Adopt("UserUnit", new PDFObjectReal(userUnit_));
    if (contents_)
        dictionary->Set("Contents", *contents_);
    // These follow the modelled entries. A /Type read from the file is among them, so the one
    // adopted at the top serves pages that had none.
    for (const auto& [key, value] : otherEntries_) {
        if (value)
            dictionary->Set(key, *value);
    }
    return dictionary;
}

void PDFPage::Save()
{
    if (modified_)
        Update();
}

void PDFPage::Update()
{
    if (!file_)
        return;
    // The page keeps its object number, so the /Kids entry and other references that name it still
    // lead to it.
    file_->UpdateObject(static_cast<int32_t>(reference_.GetNumber()), BuildDictionary());
}

} // namespace Core
