/*
 * Loads tiling and shading patterns from their PDF objects and writes changed ones back. DoLoad of
 * each kind fills the shared matrix and its own fields, fetching dependent resources (cell
 * content, shading, graphics state) through the Repository. Saving runs through Pattern::DoSave,
 * which first saves shared parts and then picks between the reference the pattern came from and
 * the kept copy of a direct dictionary. In both cases the virtual WriteFields supplies the
 * entries, with the base class adding Matrix first.
 */
#include "graphics/Pattern.h"

#include "base/Core_Exception.h"
#include "base/Lenient.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "graphics/Graphics_State.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "graphics/Shading.h"

namespace Core {

namespace {

// An integer entry; 0 for anything else.
int32_t IntegerOf(PDFObject* value)
{
    auto* integer = PDFObjectCast<PDFObjectInt>(value);
    return integer ? static_cast<int32_t>(integer->GetIntValue()) : 0;
}

// A number entry as a float; 0 for anything else.
float NumberOf(PDFObject* value)
{
    return value && value->IsNumber() ? GetNumberValue(value) : 0.0f;
}

} // namespace

Pattern::~Pattern() = default;

// The entry may be a reference, which is resolved here, so callers pass it as stored. Anything
// that is not an array leaves matrix untouched.
void Pattern::LoadMatrix(PDFObject* entry, IPDFFile* file)
{
    if (auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(entry, file)))
        matrix = array->GetMatrix(file);
}

std::unique_ptr<PDFObject> Pattern::DoSave(Repository& repository)
{
    // Runs before the changed_ test, because a shading can have been edited while the pattern
    // itself was not.
    SaveParts(repository);
    if (const PDFObjectReference* reference = GetReference()) {
        if (changed_) {
            RewriteIndirect(repository.GetFile(), *reference,
                [&](PDFObjectDictionary& dictionary) { WriteFields(dictionary, repository); });
        }
        return CopyReference();
    }
    // Only PatternShading::DoLoad fills direct_, so a tiling pattern without a reference yields
    // null here.
    if (!direct_)
        return nullptr;
    return direct_->SaveDirect(changed_, [&](PDFObjectDictionary& dictionary) { WriteFields(dictionary, repository); });
}

// Writes the six numbers in the order a to f. Adopt takes over each new object, so nothing is
// deleted here.
void Pattern::WriteFields(PDFObjectDictionary& dictionary, Repository&) const
{
    auto array = std::make_unique<PDFObjectArray>();
    for (float value : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f})
        array->Adopt(new PDFObjectReal(value));
    dictionary.Put("Matrix", std::move(array));
}

// ---------------------------------------------------------------- tiling

void PatternTiling::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>&)
{
    // An object that is no stream leaves the fields at their defaults and content null.
    auto* stream = PDFObjectCast<PDFObjectStream>(object);
    if (!stream)
        return;
    IPDFFile* file = &repository.GetFile();
    const auto entry = [&](const char* key) { return ResolveObject(stream->GetEntry(key), file); };
    LoadMatrix(stream->GetEntry("Matrix"), file);
    paintType = IntegerOf(entry("PaintType"));
    tilingType = IntegerOf(entry("TilingType"));
    if (auto* box = PDFObjectCast<PDFObjectArray>(entry("BBox")))
        bbox = box->GetRectangle(file);
    xStep = NumberOf(entry("XStep"));
    yStep = NumberOf(entry("YStep"));

    // The cell gets a page repository of its own over a clone, so the page context (the unnamed
    // parameter) plays no part. It has to be set up before LoadContent, which takes it as an
    // argument.
    auto own = std::make_shared<PageRepository>(repository);
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(entry("Resources"));
    own->SetResources(std::shared_ptr<PDFObjectDictionary>(dictionary ? dictionary->Clone()
                                                                      : new PDFObjectDictionary()));
    resources = own;
    // The cell is parsed now, with the pattern's resources. A pattern that
    // paints with itself gets nothing for that name: the document
    // repository refuses an object already loading on this thread.
    content = repository.LoadContent(stream, resources, nullptr, nullptr);
}

// Puts back the entries DoLoad reads, apart from Resources and the cell's content. Those stay as
// the object holds them, so an edit to content in memory is not written from here.
void PatternTiling::WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const
{
    Pattern::WriteFields(dictionary, repository);
    dictionary.Put("PaintType", std::make_unique<PDFObjectInt>(paintType));
    dictionary.Put("TilingType", std::make_unique<PDFObjectInt>(tilingType));
    const float box[4] = {bbox.x1, bbox.y1, bbox.x2, bbox.y2};
    dictionary.Put("BBox", PDFObjectArray::OfReals({box, 4}));
    dictionary.Put("XStep", std::make_unique<PDFObjectReal>(xStep));
    dictionary.Put("YStep", std::make_unique<PDFObjectReal>(yStep));
}

void PatternTiling::DoUnload()
{
    content.reset();
    resources.reset();
}

// ---------------------------------------------------------------- shading

void PatternShading::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object);
    if (!dictionary)
        return;
    // The copy is made for a referenced dictionary too; DoSave then takes the reference branch and
    // leaves the copy alone.
    KeepSource(*dictionary);
    IPDFFile* file = &repository.GetFile();
    LoadMatrix(dictionary->Get("Matrix"), file);
    if (PDFObject* state = dictionary->Get("ExtGState"))
        graphicsState = repository.GetGraphicsState(state, context);
    // A shading that cannot be read leaves the pattern as one without a
    // shading: it paints nothing, while the rest of the page draws.
    if (PDFObject* entry = dictionary->Get("Shading")) {
        ReadLeniently<CCore_Exception>({.sink = file,
                                           .what = "a shading pattern's shading cannot be read",
                                           .outcome = "the pattern paints nothing"},
            [&] { shading = repository.GetShading(entry, context); });
    }
}

void PatternShading::DoUnload()
{
    graphicsState.reset();
    shading.reset();
}

// A shading without a reference is skipped here: it lives inside the pattern's dictionary and is
// written by WriteFields, which needs SetChanged on the pattern.
void PatternShading::SaveParts(Repository& repository)
{
    // A shading changed through this pattern is written over its own
    // object even when the pattern itself saves as it was read.
    if (shading && shading->GetReference())
        shading->Save(repository);
}

// Save gives a reference or a dictionary to embed. When it gives null, the Shading entry stays as
// it was read, and ExtGState is not rewritten at all.
void PatternShading::WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const
{
    Pattern::WriteFields(dictionary, repository);
    if (shading) {
        if (std::unique_ptr<PDFObject> saved = shading->Save(repository))
            dictionary.Put("Shading", std::move(saved));
    }
}

} // namespace Core
