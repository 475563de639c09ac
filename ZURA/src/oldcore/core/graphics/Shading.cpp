/*
 * Loads PDF shadings, decodes mesh data into triangle strips or patches, and writes changed
 * shadings back. The DoLoad of each type calls Shading::DoLoad for the common entries and then
 * reads its own. Mesh types go through LoadMesh, which checks the parameters, decodes the stream
 * and lets Walk call the type's ReadUnit until the data or the size bound is reached. Saving runs
 * from DoSave into the virtual WriteFields, where each class adds its entries to those of its
 * base. RewriteIndirect puts them over a copy of the stored object, and patterns use it as well.
 */
#include "graphics/Shading.h"

#include "base/Core_Exception.h"
#include "base/Limits.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "graphics/Function.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Core {

namespace {

// Gives the entry as stored, possibly a reference, for callers such as GetColorSpace and
// Function::Create that are handed the unresolved object. An object that is neither dictionary nor
// stream has no entries.
PDFObject* RawEntry(PDFObject* object, const char* key)
{
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object))
        return dictionary->Get(key);
    if (auto* stream = PDFObjectCast<PDFObjectStream>(object))
        return stream->GetEntry(key);
    return nullptr;
}

// The entry of a shading's dictionary or stream dictionary, resolved.
PDFObject* Entry(PDFObject* object, const char* key, IPDFFile* file)
{
    return ResolveObject(RawEntry(object, key), file);
}

[[noreturn]] void ThrowLoadError(const char* function)
{
    CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "Error while loading shading");
}

// The first count elements of an array of numbers; false (out untouched)
// when the value is no array or holds fewer numbers in front.
bool ReadNumbers(PDFObject* value, size_t count, float* out, IPDFFile* file)
{
    auto* array = PDFObjectCast<PDFObjectArray>(value);
    if (!array || array->GetCount() < count)
        return false;
    // Collected apart first, so an array that goes wrong halfway, such as [0 /X] for Domain, does
    // not leave one new and one old number in out. Elements past count are ignored.
    std::vector<float> numbers(count);
    for (size_t i = 0; i < count; ++i) {
        PDFObject* element = ResolveObject(array->Get(i), file);
        if (!element || !element->IsNumber())
            return false;
        numbers[i] = GetNumberValue(element);
    }
    std::copy(numbers.begin(), numbers.end(), out);
    return true;
}

// The two Extend flags; an element that is not a boolean leaves its flag.
void ReadExtend(PDFObject* value, bool& start, bool& end, IPDFFile* file)
{
    auto* array = PDFObjectCast<PDFObjectArray>(value);
    if (!array)
        return;
    if (auto* first = PDFObjectCast<PDFObjectBool>(ResolveObject(array->Get(0), file)))
        start = first->GetValue();
    if (auto* second = PDFObjectCast<PDFObjectBool>(ResolveObject(array->Get(1), file)))
        end = second->GetValue();
}

std::unique_ptr<PDFObjectArray> ExtendArray(bool start, bool end)
{
    auto array = std::make_unique<PDFObjectArray>();
    array->Adopt(new PDFObjectBool(start));
    array->Adopt(new PDFObjectBool(end));
    return array;
}

// A null function leaves the dictionary's entry as it is; ShadingMesh removes it itself for that
// reason.
void PutFunction(PDFObjectDictionary& dictionary, const std::shared_ptr<Function>& function, Repository& repository)
{
    if (function)
        dictionary.Put("Function", function->Save(repository));
}

// The entries axial and radial shadings share: Domain, Coords (required,
// that many numbers), Function (required) and Extend.
void LoadAxis(PDFObject* object, IPDFFile* file, const char* loader, float* coords, size_t count,
    std::array<float, 2>& domain, std::shared_ptr<Function>& function, bool& extendStart, bool& extendEnd)
{
    // The result is not looked at: a missing or malformed Domain keeps the values the caller's
    // array already holds, while Coords and Function below end the load with an exception.
    ReadNumbers(Entry(object, "Domain", file), 2, domain.data(), file);
    if (!ReadNumbers(Entry(object, "Coords", file), count, coords, file))
        ThrowLoadError(loader);
    PDFObject* entry = RawEntry(object, "Function");
    if (!entry)
        ThrowLoadError(loader);
    function = Function::Create(entry, file);
    // The function gives every colour: without a readable one the shading
    // cannot be drawn.
    if (!function)
        ThrowLoadError(loader);
    ReadExtend(Entry(object, "Extend", file), extendStart, extendEnd, file);
}

void WriteAxis(PDFObjectDictionary& dictionary, Repository& repository, const float* coords, size_t count,
    const std::array<float, 2>& domain, const std::shared_ptr<Function>& function, bool extendStart, bool extendEnd)
{
    dictionary.Put("Coords", PDFObjectArray::OfReals({coords, count}));
    dictionary.Put("Domain", PDFObjectArray::OfReals(domain));
    PutFunction(dictionary, function, repository);
    dictionary.Put("Extend", ExtendArray(extendStart, extendEnd));
}

// 2^bits - 1 in 64 bits, so that 32 bits give 2^32 - 1.
double FieldMax(int32_t bits)
{
    // 8 bits give 255. A size outside 1 to 32 gives 0, which DecodeValue gets past without
    // dividing by it.
    return bits >= 1 && bits <= 32 ? static_cast<double>((uint64_t(1) << bits) - 1) : 0.0;
}

} // namespace

// ---------------------------------------------------------------- common part

Shading::~Shading() = default;

// The part all types share, called by their own DoLoad before they read further entries. Malformed
// optional entries are passed over, so that the rest of the shading can still load.
void Shading::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    IPDFFile* file = &repository.GetFile();
    // Streams are always indirect; a dictionary may be direct and is then
    // the only thing there is to write back.
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object))
        direct_.emplace(dictionary, ECE_WrongObjectType, "");

    // A shading without the entry is drawn in DeviceGray. One whose colour space cannot be
    // obtained keeps a null colorSpace, which drops the background here and makes a mesh without a
    // function fail its parameter check.
    PDFObject* space = RawEntry(object, "ColorSpace");
    colorSpace = space ? repository.GetColorSpace(space, context) : ColorSpaceDeviceGray::Get();

    // Cleared first, so that loading again does not keep the background of an earlier read.
    background.reset();
    if (auto* array = PDFObjectCast<PDFObjectArray>(Entry(object, "Background", file))) {
        std::vector<float> values;
        for (size_t i = 0; i < array->GetCount(); ++i) {
            PDFObject* element = ResolveObject(array->Get(i), file);
            if (element && element->IsNumber())
                values.push_back(GetNumberValue(element));
        }
        if (colorSpace)
            background = std::make_shared<Color>(colorSpace, std::move(values));
    }

    if (auto* box = PDFObjectCast<PDFObjectArray>(Entry(object, "BBox", file))) {
        bbox = box->GetRectangle(file);
        hasBBox = true;
    }
    if (auto* flag = PDFObjectCast<PDFObjectBool>(Entry(object, "AntiAlias", file)))
        antiAlias = flag->GetValue();
}

// Writes fields over an indirect object without touching the loaded one: a clone is changed and
// then handed to the file under the same number. An object that is neither dictionary nor stream
// is left alone and nothing is written.
void RewriteIndirect(IPDFFile& file, const PDFObjectReference& reference,
    const std::function<void(PDFObjectDictionary&)>& writeFields)
{
    PDFObject* object = file.LoadObjByRef(reference);
    const auto number = static_cast<int32_t>(reference.GetNumber());
    if (auto* dictionary = PDFObjectCast<PDFObjectDictionary>(object)) {
        std::shared_ptr<PDFObjectDictionary> copy(dictionary->Clone());
        writeFields(*copy);
        file.UpdateObject(number, std::move(copy));
        return;
    }
    auto* stream = PDFObjectCast<PDFObjectStream>(object);
    if (!stream)
        return;
    // The fields are written over the stream's own entries, so that one
    // written as absent (a removed Function, BBox) leaves the copy too.
    PDFObjectDictionary fields;
    // A stream has no dictionary to pass to writeFields, so its entries are cloned into a
    // temporary one. The differences are carried over to the stream's copy afterwards.
    for (const auto& [key, value] : stream->GetEntries())
        fields.Put(key, std::unique_ptr<PDFObject>(value->Clone()));
    writeFields(fields);
    std::shared_ptr<PDFObjectStream> copy(stream->Clone());
    // Walks the original's entries while removing from the copy, so the container being iterated
    // does not change. If writeFields removed BBox, it is found here in the original but not in
    // fields, and leaves the copy.
    for (const auto& [key, value] : stream->GetEntries()) {
        if (!fields.Get(key))
            copy->RemoveEntry(key);
    }
    for (const auto& [key, value] : fields.GetEntries())
        copy->SetEntry(key, *value);
    file.UpdateObject(number, std::move(copy));
}

// A referenced shading saves as its reference, rewritten in place beforehand if it was changed. A
// direct one saves from the dictionary kept by DoLoad. With neither there is nothing to write and
// the result is null.
std::unique_ptr<PDFObject> Shading::DoSave(Repository& repository)
{
    if (const PDFObjectReference* reference = GetReference()) {
        if (changed_) {
            RewriteIndirect(repository.GetFile(), *reference,
                [&](PDFObjectDictionary& dictionary) { WriteFields(dictionary, repository); });
        }
        return CopyReference();
    }
    if (!direct_)
        return nullptr;
    return direct_->SaveDirect(changed_, [&](PDFObjectDictionary& dictionary) { WriteFields(dictionary, repository); });
}

// Writes the memory state over the dictionary. A missing background or box is removed, as the old
// entry would otherwise come back on the next load, while a colour space that is null or saves as
// null leaves the entry untouched.
void Shading::WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const
{
    if (colorSpace) {
        if (std::unique_ptr<PDFObject> space = colorSpace->Save(repository))
            dictionary.Put("ColorSpace", std::move(space));
    }
    if (background)
        dictionary.Put("Background", background->ToArray());
    else
        delete dictionary.Remove("Background");
    if (hasBBox) {
        const float box[4] = {bbox.x1, bbox.y1, bbox.x2, bbox.y2};
        dictionary.Put("BBox", PDFObjectArray::OfReals({box, 4}));
    } else {
        delete dictionary.Remove("BBox");
    }
    dictionary.Put("AntiAlias", std::make_unique<PDFObjectBool>(antiAlias));
}

Math::Rectangle Shading::GetBBox() const
{
    if (!hasBBox)
        return Math::Rectangle();
    // The flags are set on a copy, so bbox itself keeps the ones it was read with.
    Math::Rectangle box = bbox;
    box.flag1 = box.flag2 = true;
    return box;
}

// ---------------------------------------------------------------- type 1

void ShadingFunction::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    // Tested before anything is read, so a wrong object does not leave a half-filled shading
    // behind.
    if (!PDFObjectCast<PDFObjectDictionary>(object))
        ThrowLoadError("Core::ShadingFunction::DoLoad");
    IPDFFile* file = &repository.GetFile();
    Shading::DoLoad(object, repository, context);
    // Four numbers, as this type's function takes two inputs with a range each. A malformed Domain
    // keeps the values already in the field.
    ReadNumbers(Entry(object, "Domain", file), 4, domain.data(), file);
    if (auto* array = PDFObjectCast<PDFObjectArray>(Entry(object, "Matrix", file)))
        matrix = array->GetMatrix(file);
    PDFObject* entry = RawEntry(object, "Function");
    if (!entry)
        ThrowLoadError("Core::ShadingFunction::DoLoad");
    function = Function::Create(entry, file);
    if (!function)
        ThrowLoadError("Core::ShadingFunction::DoLoad");
}

Math::Rectangle ShadingFunction::GetBBox() const
{
    Math::Tetragon corners(bbox);
    matrix.TransformTetragon(corners);
    return corners.GetBoundingRect();
}

// Domain and Matrix are written even when the file had neither, with the values then in use.
void ShadingFunction::WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const
{
    Shading::WriteFields(dictionary, repository);
    dictionary.Put("Domain", PDFObjectArray::OfReals(domain));
    const float values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
    dictionary.Put("Matrix", PDFObjectArray::OfReals({values, 6}));
    PutFunction(dictionary, function, repository);
}

// ---------------------------------------------------------------- types 2 and 3

void ShadingAxial::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    if (!PDFObjectCast<PDFObjectDictionary>(object))
        return;
    Shading::DoLoad(object, repository, context);
    LoadAxis(object, &repository.GetFile(), "Core::ShadingAxial::DoLoad", coords.data(), coords.size(), domain,
        function, extendStart, extendEnd);

    // Scale the unit axis to the length, turn it to the direction, move it
    // to the start point.
    const float dx = coords[2] - coords[0];
    const float dy = coords[3] - coords[1];
    // For Coords 10 20 10 70 the axis is 50 long and points at 90 degrees, so the matrix takes (0,
    // 0) to (10, 20) and (1, 0) to (10, 70). When both points coincide the length is 0 and the
    // matrix cannot be inverted.
    const auto length = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy));
    // GetSinCos is given the angle in degrees, while atan2 returns radians.
    const auto degrees = static_cast<float>(std::atan2(double(dy), double(dx)) * 180.0 / M_PI);
    float sine = 0;
    float cosine = 1;
    Math::GetSinCos(degrees, sine, cosine);
    axisMatrix.SetIdentity();
    // The factors are multiplied in the reverse of the order in which they act on a point: the
    // scale comes last here and acts first. Swapping the lines would scale or turn the start point
    // as well.
    axisMatrix.Multiply(Math::Matrix(1, 0, 0, 1, coords[0], coords[1]), axisMatrix, axisMatrix);
    axisMatrix.Multiply(Math::Matrix(cosine, sine, -sine, cosine, 0, 0), axisMatrix, axisMatrix);
    axisMatrix.Multiply(Math::Matrix(length, 0, 0, length, 0, 0), axisMatrix, axisMatrix);
}

// axisMatrix is not written, as DoLoad derives it from Coords.
void ShadingAxial::WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const
{
    Shading::WriteFields(dictionary, repository);
    WriteAxis(dictionary, repository, coords.data(), coords.size(), domain, function, extendStart, extendEnd);
}

void ShadingRadial::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    if (!PDFObjectCast<PDFObjectDictionary>(object))
        ThrowLoadError("Core::ShadingRadial::DoLoad");
    Shading::DoLoad(object, repository, context);
    LoadAxis(object, &repository.GetFile(), "Core::ShadingRadial::DoLoad", coords.data(), coords.size(), domain,
        function, extendStart, extendEnd);
}

void ShadingRadial::WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const
{
    Shading::WriteFields(dictionary, repository);
    WriteAxis(dictionary, repository, coords.data(), coords.size(), domain, function, extendStart, extendEnd);
}

// ---------------------------------------------------------------- bit reader

bool ShadingBitReader::Read(int32_t bits, uint32_t& value)
{
    // Reads up to 32 bits, highest bit first, across byte borders. From the bytes B4 C0
    // (hexadecimal), Read(3) gives binary 101 = 5. Read(7) then takes the remaining 10100 and the
    // 11 of the next byte, which is 20 * 4 + 3 = 83.
    if (bits < 1 || bits > 32)
        return false;
    uint64_t result = 0;
    int32_t wanted = bits;
    while (wanted > 0) {
        if (bitsLeft_ == 0) {
            // Running out of data leaves value untouched, but the bits taken so far stay consumed.
            // The position is then at the end, which also ends the loop in Walk.
            if (position_ >= length_)
                return false;
            current_ = data_[position_++];
            bitsLeft_ = 8;
        }
        const int32_t take = std::min(wanted, bitsLeft_);
        // Takes the highest bits not yet used from the current byte; take is at most 8, so the
        // mask's shift stays in range.
        const uint32_t chunk = (current_ >> (bitsLeft_ - take)) & ((1u << take) - 1);
        result = (result << take) | chunk;
        bitsLeft_ -= take;
        wanted -= take;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

// ---------------------------------------------------------------- meshes

float ShadingMesh::DecodeValue(uint32_t raw, int32_t bits, float dmin, float dmax)
{
    // Maps 0 to max linearly onto dmin to dmax: an 8-bit 51 with the range 0 to 10 gives 51 * 10 /
    // 255 = 2. The two end values are returned as they are, without rounding, and these returns
    // also cover a max of 0.
    const double max = FieldMax(bits);
    if (raw == 0)
        return dmin;
    if (raw >= max)
        return dmax;
    return static_cast<float>(dmin + raw * (double(dmax) - dmin) / max);
}

// Reads x and then y and stores them only when both were there. The first four Decode numbers are
// used without a size check, which CheckParameters has made beforehand.
bool ShadingMesh::ReadPoint(ShadingBitReader& reader, float& x, float& y) const
{
    uint32_t rawX = 0;
    uint32_t rawY = 0;
    if (!reader.Read(bitsPerCoordinate, rawX) || !reader.Read(bitsPerCoordinate, rawY))
        return false;
    x = DecodeValue(rawX, bitsPerCoordinate, decode[0], decode[1]);
    y = DecodeValue(rawY, bitsPerCoordinate, decode[2], decode[3]);
    return true;
}

// Component i has its Decode pair behind the four coordinate numbers, so component 2 uses
// decode[8] and decode[9]. With a function there is a single component, the function's input. A
// failed read may leave color partly filled, so callers drop the unit.
bool ShadingMesh::ReadColor(ShadingBitReader& reader, std::vector<float>& color) const
{
    color.resize(static_cast<size_t>(componentCount));
    for (size_t i = 0; i < color.size(); ++i) {
        uint32_t raw = 0;
        if (!reader.Read(bitsPerComponent, raw))
            return false;
        color[i] = DecodeValue(raw, bitsPerComponent, decode[4 + 2 * i], decode[5 + 2 * i]);
    }
    return true;
}

bool ShadingMesh::ReadVertex(ShadingBitReader& reader, ShadingVertex& vertex) const
{
    return ReadPoint(reader, vertex.x, vertex.y) && ReadColor(reader, vertex.components);
}

// Returns the reason a mesh cannot be read, or an empty string. The readers index decode and size
// their vectors from these values without further tests, so this has to pass before Walk.
std::string ShadingMesh::CheckParameters() const
{
    const auto bitsOk = [](int32_t bits) { return bits >= 1 && bits <= 32; };
    if (!bitsOk(bitsPerCoordinate) || !bitsOk(bitsPerComponent) || (NeedsFlag() && !bitsOk(bitsPerFlag)))
        return "bit sizes outside 1 to 32";
    // Tested before the cast below, where a negative count would turn into a huge size.
    if (componentCount < 1 || componentCount > Limits::kMaxMeshComponents)
        return "no usable colour space";
    if (decode.size() < 4 + 2 * static_cast<size_t>(componentCount))
        return "Decode too short";
    return CheckUnitParameters();
}

// The mesh data and the entries that describe its layout (bit sizes, Decode) are not written; the
// rewritten stream keeps its own.
void ShadingMesh::WriteFields(PDFObjectDictionary& dictionary, Repository& repository) const
{
    Shading::WriteFields(dictionary, repository);
    // Without a function the mesh's vertices carry colours, not t values.
    if (function)
        PutFunction(dictionary, function, repository);
    else
        delete dictionary.Remove("Function");
}

// Reads the parameters, then the data. The subclass has emptied its mesh before the call, so
// unusable parameters or data that cannot be decoded leave an empty mesh and a diagnostic, without
// an exception from here.
void ShadingMesh::LoadMesh(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    IPDFFile* file = &repository.GetFile();
    Shading::DoLoad(object, repository, context);
    bitsPerCoordinate = PDFObjectLoad::GetPDFObjectInt(RawEntry(object, "BitsPerCoordinate"), file);
    bitsPerComponent = PDFObjectLoad::GetPDFObjectInt(RawEntry(object, "BitsPerComponent"), file);
    // A type without edge flags skips the entry, and CheckParameters does not test its size
    // either.
    if (NeedsFlag())
        bitsPerFlag = PDFObjectLoad::GetPDFObjectInt(RawEntry(object, "BitsPerFlag"), file);

    decode.clear();
    if (auto* array = PDFObjectCast<PDFObjectArray>(Entry(object, "Decode", file))) {
        for (size_t i = 0; i < array->GetCount(); ++i) {
            PDFObject* element = ResolveObject(array->Get(i), file);
            if (PDFObjectCast<PDFObjectInt>(element))
                decode.push_back(static_cast<float>(PDFObjectLoad::GetPDFObjectInt(element, file)));
            else if (PDFObjectCast<PDFObjectReal>(element))
                decode.push_back(PDFObjectLoad::GetPDFObjectReal(element, file));
        }
    }
    PDFObject* functionEntry = RawEntry(object, "Function");
    function = functionEntry ? Function::Create(functionEntry, file) : nullptr;
    // Needs function and colorSpace, so it comes after both. A DeviceCMYK mesh without a function
    // has 4 components and therefore needs 4 + 2 * 4 = 12 Decode numbers; with a function it needs
    // 6.
    componentCount = function ? 1 : (colorSpace ? colorSpace->GetComponentCount() : 0);
    coordinateMax = static_cast<float>(FieldMax(bitsPerCoordinate));
    componentMax = static_cast<float>(FieldMax(bitsPerComponent));

    auto* stream = PDFObjectCast<PDFObjectStream>(object);
    // Diagnostics take -1 where there is no object number.
    const int64_t number = stream && stream->GetObjectNumber() ? int64_t(stream->GetObjectNumber()) : -1;
    const std::string problem = CheckParameters();
    if (!problem.empty()) {
        file->ReportDiagnostic(EDK_Damaged, number, -1, "Shading mesh not read: " + problem);
        return;
    }
    std::string data;
    try {
        // stream is not null here, as every DoLoad that calls LoadMesh has tested the object
        // first.
        data = stream->GetDecodedData(file);
    } catch (const std::runtime_error& error) {
        file->ReportDiagnostic(EDK_Damaged, number, -1, std::string("Shading mesh not read: ") + error.what());
        return;
    }
    Walk(data, *file, number);
}

void ShadingMesh::Walk(const std::string& data, IPDFFile& file, int64_t number)
{
    // Every unit starts on a byte boundary, so the stream holds at most this
    // many of them, whatever the unit rules make of them.
    const int64_t unitBytes = std::max<int64_t>(1, (GetMinimumUnitBits() + 7) / 8);
    // With an 8-bit flag, 16-bit coordinates and three 8-bit components, a free triangle unit
    // takes at least 64 bits. 800 bytes of data then reserve for 101 units. The overrides of
    // Reserve cap this at their bound, so a long stream cannot ask for more.
    Reserve(data.size() / static_cast<size_t>(unitBytes) + 1);
    ShadingBitReader reader(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    // A last unit that is cut short adds nothing, since ReadUnit appends only what it has read
    // completely.
    while (reader.GetBytePosition() < data.size()) {
        if (IsFull()) {
            file.ReportDiagnostic(EDK_Damaged, number, -1, "Shading mesh larger than the bound; the rest is left out");
            return;
        }
        // Each unit aligns and then reads at least one bit, so each one
        // takes a byte the loop has not taken yet.
        ReadUnit(reader);
    }
}

// ---------------------------------------------------------------- triangle meshes

void ShadingGouraud::Reserve(size_t units)
{
    // Units are turned into strip entries first, as one unit can add several vertices.
    vertices.reserve(std::min(units * GetEntriesPerUnit(), Limits::kMaxMeshVertices));
}

bool ShadingGouraud::IsFull() const
{
    // A batch can be refused while the count is still below the bound, for instance when four
    // vertices are to be added and two fit. Without full_ the walk would go on and smaller batches
    // could slip in behind the gap.
    return full_ || vertices.size() >= Limits::kMaxMeshVertices;
}

bool ShadingGouraud::Fits(size_t added)
{
    if (vertices.size() + added <= Limits::kMaxMeshVertices)
        return true;
    full_ = true;
    return false;
}

// Adds the whole batch or none of it, so the strip does not end in the middle of a unit.
bool ShadingGouraud::Append(std::vector<ShadingVertex>&& more)
{
    if (!Fits(more.size()))
        return false;
    std::move(more.begin(), more.end(), std::back_inserter(vertices));
    return true;
}

void ShadingGouraud::ClearMesh()
{
    vertices.clear();
    full_ = false;
}

void ShadingFreeGouraud::DoLoad(PDFObject* object, Repository& repository,
    const std::shared_ptr<PageRepository>& context)
{
    if (!PDFObjectCast<PDFObjectStream>(object)) {
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "Error while loading shading FreeGouraud");
    }
    // Loading appends to the strip, so the leftovers of an earlier load have to go first. Clearing
    // hasTriangle_ keeps the first unit from continuing a triangle of that load.
    ClearMesh();
    hasTriangle_ = false;
    LoadMesh(object, repository, context);
}

// The shortest unit is one vertex that continues the strip; a new triangle takes three of them.
int64_t ShadingFreeGouraud::GetMinimumUnitBits() const
{
    return int64_t(bitsPerFlag) + 2 * int64_t(bitsPerCoordinate) + int64_t(componentCount) * bitsPerComponent;
}

// Reads either one vertex that continues the last triangle or three that start a new one. All
// reading and the check for room come before the first change, so a unit that fails leaves strip
// and triangle_ as they were.
void ShadingFreeGouraud::ReadUnit(ShadingBitReader& reader)
{
    reader.Align();
    uint32_t flag = 0;
    if (!reader.Read(bitsPerFlag, flag) || flag > 2)
        return;
    if (flag != 0 && hasTriangle_) {
        ShadingVertex next;
        if (!ReadVertex(reader, next))
            return;
        // The strip ends in vb vc: flag 1 only adds the vertex, making
        // vb vc next; flag 2 gets back to va through triangles without area
        // (vb vc vc, vc vc va, vc va vc) before va vc next.
        const size_t added = flag == 1 ? 1 : 4;
        if (!Fits(added))
            return;
        if (flag == 2) {
            vertices.push_back(triangle_[2]);
            vertices.push_back(triangle_[0]);
            vertices.push_back(triangle_[2]);
        }
        // Copied here, as the vertex is moved into triangle_ below.
        vertices.push_back(next);
        // Flag 1 leaves vb vc next as the triangle to continue from. Flag 2 keeps va in place,
        // which gives va vc next.
        if (flag == 1)
            triangle_[0] = std::move(triangle_[1]);
        triangle_[1] = std::move(triangle_[2]);
        triangle_[2] = std::move(next);
        return;
    }
    // A new triangle (a flag 1 or 2 with no triangle before counts as 0).
    std::array<ShadingVertex, 3> triangle;
    if (!ReadVertex(reader, triangle[0]))
        return;
    // The second and third vertices carry a flag too, which has to be read to stay in step with
    // the data but has no effect.
    for (size_t i = 1; i < 3; ++i) {
        reader.Align();
        uint32_t ignored = 0;
        if (!reader.Read(bitsPerFlag, ignored) || !ReadVertex(reader, triangle[i]))
            return;
    }
    std::vector<ShadingVertex> more;
    // After a strip ending in y z, the entries z a a b c form the triangles y z z, z z a, z a a
    // and a a b, which have no area, and then a b c.
    if (!vertices.empty()) {
        // Triangles without area join the new one to the strip.
        more.push_back(vertices.back());
        more.push_back(triangle[0]);
    }
    more.insert(more.end(), triangle.begin(), triangle.end());
    // triangle_ follows only once the vertices are in the strip, as it has to match the strip's
    // last triangle.
    if (Append(std::move(more))) {
        triangle_ = std::move(triangle);
        hasTriangle_ = true;
    }
}

void ShadingLatticeGouraud::DoLoad(PDFObject* object, Repository& repository,
    const std::shared_ptr<PageRepository>& context)
{
    if (!PDFObjectCast<PDFObjectStream>(object)) {
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "Error while loading shading ShadingLatticeGouraud");
    }
    ClearMesh();
    previousRow.clear();
    // Read before LoadMesh, which relies on it for the parameter check, the size of a unit and the
    // reading of rows.
    verticesPerRow = PDFObjectLoad::GetPDFObjectInt(RawEntry(object, "VerticesPerRow"), &repository.GetFile());
    LoadMesh(object, repository, context);
}

std::string ShadingLatticeGouraud::CheckUnitParameters() const
{
    // A row needs two vertices to span a cell with the next one. The upper limit keeps twice the
    // row length within the vertex bound.
    if (verticesPerRow < 2 || static_cast<size_t>(verticesPerRow) > Limits::kMaxMeshVertices / 2)
        return "VerticesPerRow outside 2 to the bound";
    return {};
}

// A unit is a whole row, and no flag is counted as this type has none.
int64_t ShadingLatticeGouraud::GetMinimumUnitBits() const
{
    return int64_t(verticesPerRow) * (2 * int64_t(bitsPerCoordinate) + int64_t(componentCount) * bitsPerComponent);
}

size_t ShadingLatticeGouraud::GetEntriesPerUnit() const
{
    // Each column gives two vertices and the two joins one each. With three columns, previous row
    // p and new row r, the strip is p0 p0 r0 p1 r1 p2 r2 r2, 8 entries.
    return 2 * static_cast<size_t>(verticesPerRow) + 2;
}

void ShadingLatticeGouraud::ReadUnit(ShadingBitReader& reader)
{
    reader.Align();
    std::vector<ShadingVertex> row;
    // The row grows as it is read, so a row longer than the data allocates
    // only what the data holds.
    for (int32_t i = 0; i < verticesPerRow; ++i) {
        ShadingVertex vertex;
        if (!ReadVertex(reader, vertex))
            return;
        row.push_back(std::move(vertex));
    }
    // The first row has nothing to be joined to and is only kept, so a mesh of n rows adds n - 1
    // strips.
    if (previousRow.empty()) {
        previousRow = std::move(row);
        return;
    }
    // The strip zigzags between the two rows; the repeated first and last
    // vertices join it to the strip of the rows before.
    std::vector<ShadingVertex> more;
    more.reserve(GetEntriesPerUnit());
    more.push_back(previousRow[0]);
    for (size_t i = 0; i < row.size(); ++i) {
        more.push_back(previousRow[i]);
        more.push_back(row[i]);
    }
    more.push_back(row.back());
    if (Append(std::move(more)))
        previousRow = std::move(row);
}

// ---------------------------------------------------------------- patch meshes

void ShadingPatch::DoLoad(PDFObject* object, Repository& repository, const std::shared_ptr<PageRepository>& context)
{
    // Emptied before the type test, so that loading an object of the wrong type does not leave old
    // patches behind.
    patches.clear();
    if (!PDFObjectCast<PDFObjectStream>(object))
        return;
    LoadMesh(object, repository, context);
}

void ShadingPatch::DoUnload()
{
    function.reset();
    decode.clear();
}

int64_t ShadingPatch::GetMinimumUnitBits() const
{
    // A patch that continues another reads 8 boundary points (type 7 also 4
    // inner ones) and two colours.
    const int64_t points = GetStoredPointCount() - 4;
    return int64_t(bitsPerFlag) + points * 2 * bitsPerCoordinate + 2 * int64_t(componentCount) * bitsPerComponent;
}

void ShadingPatch::Reserve(size_t units)
{
    patches.reserve(std::min(units, Limits::kMaxMeshPatches));
}

bool ShadingPatch::IsFull() const
{
    // Patches are added one at a time, so the count alone decides and no extra mark is needed as
    // for the strips.
    return patches.size() >= Limits::kMaxMeshPatches;
}

// Builds one patch on a 4 by 4 grid of points, index 0 to 15. Corners 0, 3, 15 and 12 carry
// colours 0, 1, 2 and 3. The data goes round the border from the first edge (0 to 3), then gives
// the inner points if the type stores them, then the colours. The patch is added only when
// complete, so a unit that breaks off changes nothing.
void ShadingPatch::ReadUnit(ShadingBitReader& reader)
{
    // The points of the previous patch that become the first edge, and its
    // colours that become colours 0 and 1, for flags 1, 2 and 3.
    static constexpr int kEdge[4][4] = {{0, 0, 0, 0}, {3, 7, 11, 15}, {15, 14, 13, 12}, {12, 8, 4, 0}};
    // Each row names the colours at the two ends of the matching edge in kEdge: flag 1 takes the
    // edge from corner 3 to corner 15, hence colours 1 and 2. Row 0 is a filler in both tables, as
    // flag 0 reads its own values.
    static constexpr int kColors[4][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}};
    static constexpr int kBoundary[8] = {7, 11, 15, 14, 13, 12, 8, 4};

    reader.Align();
    uint32_t flag = 0;
    if (!reader.Read(bitsPerFlag, flag))
        return;
    const Patch* previous = patches.empty() ? nullptr : patches.back().get();
    // A flag that names no edge, or a first patch that says it continues
    // one, is read as a patch of its own.
    if (flag > 3 || !previous)
        flag = 0;

    auto patch = std::make_shared<Patch>();
    for (int k = 0; k < 4; ++k) {
        if (flag == 0) {
            if (!ReadPoint(reader, patch->x[k], patch->y[k]))
                return;
        } else {
            // With flag 1, points 0 to 3 of the new patch are points 3, 7, 11 and 15 of the
            // previous one, so both patches share that edge exactly.
            patch->x[k] = previous->x[kEdge[flag][k]];
            patch->y[k] = previous->y[kEdge[flag][k]];
        }
    }
    for (int k : kBoundary) {
        if (!ReadPoint(reader, patch->x[k], patch->y[k]))
            return;
    }
    if (!ReadInterior(reader, *patch))
        return;
    // The colours follow all the points in the data, so this cannot be merged with the first flag
    // test above. Colours 2 and 3 are read for every flag.
    if (flag == 0) {
        if (!ReadColor(reader, patch->colors[0]) || !ReadColor(reader, patch->colors[1]))
            return;
    } else {
        patch->colors[0] = previous->colors[kColors[flag][0]];
        patch->colors[1] = previous->colors[kColors[flag][1]];
    }
    if (!ReadColor(reader, patch->colors[2]) || !ReadColor(reader, patch->colors[3]))
        return;
    patches.push_back(std::move(patch));
}

// Derives the four inner points from the twelve on the border, which makes a Coons patch usable as
// a tensor patch with all 16 points.
void ShadingCoonsPatch::ComputeInterior(ShadingPatch::Patch& patch)
{
    const auto inner = [](const std::array<float, 16>& p, int corner, int a1, int a2, int b1, int b2, int c1, int c2,
                           int opposite) {
        // The weights -4, 12, -4, 6 and -1 add up to 9, so the division keeps a flat patch flat.
        // If x is the column number 0 to 3, point 5 becomes (0 + 6 * 1 - 2 * 3 + 3 * (1 + 3) - 3)
        // / 9 = 1, its own column.
        return (-4 * p[corner] + 6 * (p[a1] + p[a2]) - 2 * (p[b1] + p[b2]) + 3 * (p[c1] + p[c2]) - p[opposite]) / 9;
    };
    for (std::array<float, 16>* p : {&patch.x, &patch.y}) {
        std::array<float, 16>& v = *p;
        // The four calls are the same formula seen from each corner: the corner nearest to the
        // inner point comes first and the opposite one last.
        const float p5 = inner(v, 0, 1, 4, 3, 12, 13, 7, 15);
        const float p6 = inner(v, 3, 2, 7, 0, 15, 14, 4, 12);
        const float p9 = inner(v, 12, 13, 8, 15, 0, 11, 1, 3);
        const float p10 = inner(v, 15, 14, 11, 12, 3, 8, 2, 0);
        v[5] = p5;
        v[6] = p6;
        v[9] = p9;
        v[10] = p10;
    }
}

// Takes nothing from the reader and cannot fail. It has to run after the border points are set, as
// it computes from them.
bool ShadingCoonsPatch::ReadInterior(ShadingBitReader&, Patch& patch) const
{
    ComputeInterior(patch);
    return true;
}

bool ShadingTensorPatch::ReadInterior(ShadingBitReader& reader, Patch& patch) const
{
    // The data goes round the inner square, so 10 comes before 9, while the points are stored by
    // their place in the grid.
    for (int k : {5, 6, 10, 9}) {
        if (!ReadPoint(reader, patch.x[k], patch.y[k]))
            return false;
    }
    return true;
}

} // namespace Core
