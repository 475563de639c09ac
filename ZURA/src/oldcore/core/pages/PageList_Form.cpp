// Page <-> form XObject conversion: a page of one document drawn as a form
// XObject in another, and a form XObject turned into a page of its own.
#include "pages/PageList.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "cos/PDFObjectWrapper.h"
#include "file/PDFFile.h"
#include "pages/DocumentPageEdit.h"
#include "pages/PDFPage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Core {

namespace {

// The page's content streams decoded and joined. A line feed stands between
// two streams: a page may split its content only between tokens, and the
// last token of one stream must not run into the first of the next.
std::string JoinedContent(PDFObject* contents, PDFFile& file)
{
    std::string out;
    auto append = [&](PDFObject* entry) {
        auto* stream = PDFObjectCast<PDFObjectStream>(ResolveObject(entry, &file));
        if (!stream)
            return;
        try {
            if (!out.empty())
                out += '\n';
            out += stream->GetDecodedData(&file);
        } catch (const std::runtime_error& error) {
            // A stream that cannot be decoded draws nothing.
            RecordSkippedError({.sink = &file,
                                   .what = "a page content stream cannot be decoded",
                                   .outcome = "it draws nothing",
                                   .object = stream->GetObjectNumber() ? int64_t(stream->GetObjectNumber()) : -1},
                error);
        }
    };
    PDFObject* resolved = ResolveObject(contents, &file);
    if (auto* array = PDFObjectCast<PDFObjectArray>(resolved)) {
        for (size_t i = 0; i < array->GetCount(); ++i)
            append(array->Get(i));
    } else if (contents) {
        append(contents);
    }
    return out;
}

// Turns content by the page's clockwise display rotation about the centre
// of the box, as a viewer shows the page.
Math::Matrix RotationAboutCentre(int32_t degrees, const Math::Rectangle& box)
{
    const int32_t quarter = ((degrees % 360) + 360) % 360;
    double cosine = std::cos(quarter * M_PI / 180.0), sine = std::sin(quarter * M_PI / 180.0);
    if (quarter % 90 == 0) {
        cosine = std::round(cosine);
        sine = std::round(sine);
    }
    Math::Matrix m;
    m.a = static_cast<float>(cosine);
    m.b = static_cast<float>(-sine);
    m.c = static_cast<float>(sine);
    m.d = static_cast<float>(cosine);
    const float cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
    m.e = cx - (m.a * cx + m.c * cy);
    m.f = cy - (m.b * cx + m.d * cy);
    return m;
}

// The box the four transformed corners of a rectangle span.
Math::Rectangle TransformedBox(const Math::Rectangle& box, const Math::Matrix& m)
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool first = true;
    for (float x : {box.x1, box.x2}) {
        for (float y : {box.y1, box.y2}) {
            const float tx = m.a * x + m.c * y + m.e, ty = m.b * x + m.d * y + m.f;
            x1 = first ? tx : std::min(x1, tx);
            x2 = first ? tx : std::max(x2, tx);
            y1 = first ? ty : std::min(y1, ty);
            y2 = first ? ty : std::max(y2, ty);
            first = false;
        }
    }
    return Math::Rectangle(x1, y1, x2, y2);
}

PDFObjectArray* MatrixArray(const Math::Matrix& m)
{
    auto* array = new PDFObjectArray;
    for (float value : {m.a, m.b, m.c, m.d, m.e, m.f})
        array->Adopt(new PDFObjectReal(value));
    return array;
}

} // namespace

std::shared_ptr<PDFObjectReference> PageList::CreateFormFromPage(PageList& source, int32_t index)
{
    std::shared_ptr<Page> page = source.GetPageWithoutLoad(index);
    if (!page)
        return nullptr;
    const PDFPage& leaf = *page->GetPageObject();
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(source.file_.LoadObjByRef(leaf.GetReference()));
    const std::string content = dictionary ? JoinedContent(dictionary->Get("Contents"), source.file_) : std::string();

    // The page as it is shown: its effective box, resources and rotation,
    // inherited ones included.
    ReferenceMap map;
    PDFObjectDictionary entries;
    entries.Adopt("Type", new PDFObjectName("XObject"));
    entries.Adopt("Subtype", new PDFObjectName("Form"));
    const Math::Rectangle box = leaf.GetMediaBox();
    entries.Adopt("BBox", new PDFObjectArray(box));
    entries.Adopt("Matrix", MatrixArray(RotationAboutCentre(leaf.GetRotate(), box)));
    if (const CPDF_Dictionary* resources = leaf.GetResources()) {
        if (std::shared_ptr<PDFObject> saved = resources->Save())
            entries.Put("Resources", RemapReferences(source, *saved, map));
    }
    auto* group = new PDFObjectDictionary;
    group->Adopt("S", new PDFObjectName("Transparency"));
    group->Adopt("I", new PDFObjectBool(true));
    group->Adopt("K", new PDFObjectBool(false));
    entries.Adopt("Group", group);

    auto form = std::make_shared<PDFObjectStream>(entries);
    form->SetData(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size()));
    // Decoded bytes held in memory: the writer compresses them with Flate.
    form->SetLoadState(ESLS_Decoded);
    form->SetMemoryResident(true);
    return file_.AddObject(form);
}

bool PageList::InsertPageFromForm(PageList& source, int32_t index, const PDFObjectReference& form)
{
    std::shared_ptr<PDFObjectReference> reference = std::make_shared<PDFObjectReference>(form);
    if (&source != this) {
        ReferenceMap map;
        reference = CloneExternalObject(source, form, map);
    }
    auto* stream = PDFObjectCast<PDFObjectStream>(file_.LoadObjByRef(*reference));
    auto* bbox = stream ? PDFObjectCast<PDFObjectArray>(ResolveObject(stream->GetEntry("BBox"), &file_)) : nullptr;
    if (!bbox)
        return false;
    Math::Matrix matrix;
    auto* matrixArray = PDFObjectCast<PDFObjectArray>(ResolveObject(stream->GetEntry("Matrix"), &file_));
    ReadLeniently<std::runtime_error>({.sink = &file_,
                                          .what = "the form's /Matrix cannot be read",
                                          .outcome = "the identity is used"},
        [&] {
            if (matrixArray)
                matrix = matrixArray->GetMatrix(&file_);
        });
    // The page shows the whole form as its matrix places it.
    const Math::Rectangle box = TransformedBox(bbox->GetRectangle(&file_), matrix);
    if (IsEmptyBox(box))
        return false;

    std::shared_ptr<Page> page = CreatePageObject(index, box);
    PDFPage* leaf = page ? page->GetPageObject() : nullptr;
    if (!leaf)
        return false;
    auto content = std::make_shared<PDFObjectStream>(std::string("q /Fm0 Do Q"));
    content->SetMemoryResident(true);
    leaf->SetContents(std::unique_ptr<PDFObject>(file_.AddObject(content)->Clone()));
    PDFObjectDictionary resources;
    auto* xobjects = new PDFObjectDictionary;
    xobjects->Set("Fm0", *reference);
    resources.Adopt("XObject", xobjects);
    leaf->SetResources(std::make_unique<CPDF_Dictionary>(&resources, ECE_WrongObjectType, "Resources"));
    leaf->SetModified();
    // The page object now holds the drawing; a content model made for the
    // empty page would write over it.
    page->DiscardContent();
    return true;
}

} // namespace Core
