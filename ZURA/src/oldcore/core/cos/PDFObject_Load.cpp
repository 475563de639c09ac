// Lookups over Cos objects that resolve references through the file.
#include "cos/PDFObject.h"

#include "base/Core_Exception.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace Core {

namespace {

[[noreturn]] void ThrowBadObjectType()
{
    throw CObjects_Exception(ECE_WrongObjectType, "Bad object type.");
}

// Resolves first, so an array may hold its numbers directly or as references. A null object fails
// the test just as a wrong kind does.
const PDFObject& RequireNumber(PDFObject* element, IPDFFile* file)
{
    PDFObject* value = ResolveObject(element, file);
    if (!value || !value->IsNumber())
        ThrowBadObjectType();
    return *value;
}

} // namespace

// One instance serves the whole process, so no caller may delete it, change it or give it to an
// owning container.
PDFObject* SharedNullObject()
{
    // Never freed: callers everywhere may hold it until the process ends.
    static PDFObjectNull* const null = new PDFObjectNull;
    return null;
}

// The base of the lookups below. An object that is no reference comes back unchanged, null
// included; for a reference the file's answer is passed on as it is, without checking it again.
PDFObject* ResolveObject(PDFObject* object, IPDFFile* file)
{
    auto* reference = PDFObjectCast<PDFObjectReference>(object);
    if (!reference)
        return object;
    // Without a file the answer is a null object rather than a null pointer: GetPDFObject accepts
    // it, while the lookups for a certain kind treat it as a mismatch.
    if (!file)
        return SharedNullObject();
    return file->LoadObjByRef(*reference);
}

std::unique_ptr<PDFObjectArray> PDFObjectArray::OfReals(std::span<const float> values)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (float value : values)
        array->Adopt(new PDFObjectReal(value));
    return array;
}

// Strict: one element that is no number throws and no partial list is returned. Elements past
// maxCount are neither resolved nor checked, so with six elements and a maxCount of 4 the last two
// may be of any kind.
std::vector<float> PDFObjectArray::GetNumbers(IPDFFile* file, size_t maxCount) const
{
    const size_t count = std::min(elements_.size(), maxCount);
    std::vector<float> numbers;
    numbers.reserve(count);
    for (size_t i = 0; i < count; ++i)
        numbers.push_back(GetNumberValue(&RequireNumber(elements_[i].get(), file)));
    return numbers;
}

Math::Matrix PDFObjectArray::GetMatrix(IPDFFile* file) const
{
    // The exact size is checked first because v[0] to v[5] are read below without further checks.
    if (elements_.size() != 6)
        throw CObjects_Exception(ECE_WrongObjectValue, "Array not matrix");
    const std::vector<float> v = GetNumbers(file);
    Math::Matrix matrix;
    matrix.a = v[0];
    matrix.b = v[1];
    matrix.c = v[2];
    matrix.d = v[3];
    matrix.e = v[4];
    matrix.f = v[5];
    return matrix;
}

// Lenient, unlike GetMatrix: nothing is thrown for a short array or an element that is no number.
// The corners may come in any order: [100 200 50 20] gives (50, 20, 100, 200).
Math::Rectangle PDFObjectArray::GetRectangle(IPDFFile* file) const
{
    std::vector<float> values;
    for (size_t i = 0; i < elements_.size() && i < 4; ++i) {
        const PDFObject* value = ResolveObject(elements_[i].get(), file);
        // A skipped element leaves no gap, so later numbers move up and zeros fill the end. [10 /X
        // 30 40] becomes 10, 30, 40, 0 and gives the rectangle (10, 0, 40, 30).
        if (value && value->IsNumber())
            values.push_back(GetNumberValue(value));
    }
    values.resize(4, 0.0f);
    const float x1 = values[0], y1 = values[1], x2 = values[2], y2 = values[3];
    // Written so that a NaN comparison keeps x1 and y1 in the first corner.
    return Math::Rectangle(x2 < x1 ? x2 : x1, y2 < y1 ? y2 : y1, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1);
}

// A missing entry and an entry of the wrong kind raise different codes, ECE_MissingEntry and
// ECE_WrongObjectType, so callers can tell them apart.
std::string PDFObjectDictionary::GetSubtype(IPDFFile* file) const
{
    PDFObject* entry = Get("Subtype");
    if (!entry)
        throw CObjects_Exception(ECE_MissingEntry, "Dictionary have not entry: Subtype");
    auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(entry, file));
    if (!name)
        ThrowBadObjectType();
    return name->GetValue();
}

// The dictionary returned is not a copy: it belongs to this dictionary or, behind a reference, to
// the file.
PDFObjectDictionary* PDFObjectDictionary::GetRequiredDictionary(std::string_view key, IPDFFile* file) const
{
    PDFObject* entry = Get(key);
    if (!entry)
        throw CObjects_Exception(ECE_MissingEntry, "Dictionary have not entry: " + std::string(key));
    auto* dictionary = PDFObjectCast<PDFObjectDictionary>(ResolveObject(entry, file));
    if (!dictionary)
        ThrowBadObjectType();
    return dictionary;
}

namespace PDFObjectLoad {

// Only a null pointer throws here; a null object is passed on. The other functions of this
// namespace also throw when the kind does not fit, so their results need no null check.
PDFObject* GetPDFObject(PDFObject* object, IPDFFile* file)
{
    PDFObject* value = ResolveObject(object, file);
    if (!value)
        ThrowBadObjectType();
    return value;
}

PDFObject* GetPDFObjectNumber(PDFObject* object, IPDFFile* file)
{
    PDFObject* value = ResolveObject(object, file);
    if (!value || !value->IsNumber())
        ThrowBadObjectType();
    return value;
}

PDFObjectName* GetPDFObjectName(PDFObject* object, IPDFFile* file)
{
    auto* name = PDFObjectCast<PDFObjectName>(ResolveObject(object, file));
    if (!name)
        ThrowBadObjectType();
    return name;
}

PDFObjectArray* GetPDFObjectArray(PDFObject* object, IPDFFile* file)
{
    auto* array = PDFObjectCast<PDFObjectArray>(ResolveObject(object, file));
    if (!array)
        ThrowBadObjectType();
    return array;
}

int32_t GetPDFObjectInt(PDFObject* object, IPDFFile* file)
{
    auto* integer = PDFObjectCast<PDFObjectInt>(ResolveObject(object, file));
    if (!integer)
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "Error while loading shading");
    // Keeps the low 32 bits instead of clamping: 4294967297 becomes 1 and 2147483648 becomes
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(integer->GetIntValue())));
}

// Asks for PDFObjectReal itself, where GetPDFObjectNumber accepts whatever IsNumber does.
float GetPDFObjectReal(PDFObject* object, IPDFFile* file)
{
    auto* real = PDFObjectCast<PDFObjectReal>(ResolveObject(object, file));
    if (!real)
        CORE_THROW(CObjects_Exception, ECE_CannotLoadObject, "Error while loading shading");
    return GetNumberValue(real);
}

} // namespace PDFObjectLoad

// This and the four lookups after it are the forgiving counterparts of PDFObjectLoad: a value of
// another kind gives null instead of an exception, so the caller must test the result.
PDFObjectDictionary* GetDictionaryObject(PDFObject* object, IPDFFile* file)
{
    return PDFObjectCast<PDFObjectDictionary>(ResolveObject(object, file));
}

PDFObjectArray* GetArrayObject(PDFObject* object, IPDFFile* file)
{
    return PDFObjectCast<PDFObjectArray>(ResolveObject(object, file));
}

PDFObject* GetNumberObject(PDFObject* object, IPDFFile* file)
{
    PDFObject* resolved = ResolveObject(object, file);
    return resolved && resolved->IsNumber() ? resolved : nullptr;
}

PDFObjectBool* GetBooleanObject(PDFObject* object, IPDFFile* file)
{
    return PDFObjectCast<PDFObjectBool>(ResolveObject(object, file));
}

PDFObjectName* GetNameObject(PDFObject* object, IPDFFile* file)
{
    return PDFObjectCast<PDFObjectName>(ResolveObject(object, file));
}

} // namespace Core
