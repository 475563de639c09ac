// Builders for the document-structure tests: small Cos values written
// inline, e.g. Dict({{"Type", Name("Page")}, {"Parent", Ref(2)}}).
#pragma once

#include "cos/PDFObject.h"
#include "cos_test_file.h"
#include "cos_test_util.h"

#include <initializer_list>
#include <string>
#include <utility>

using ObjPtr = Core::PDFObject*;

// These builders return raw pointers that nothing owns yet: nest each in one Arr or Dict, or give
// it to an owner.
inline ObjPtr Name(const char* name) { return new Core::PDFObjectName(name); }
inline ObjPtr Int(int64_t value) { return new Core::PDFObjectInt(value); }
inline ObjPtr Real(float value) { return new Core::PDFObjectReal(value); }
// The generation is fixed at 0, the same one DictAt looks up, so Ref(2) names the object
// DictAt(file, 2) reads.
inline ObjPtr Ref(uint32_t number) { return new Core::PDFObjectReference(number, 0); }
inline ObjPtr Str(const std::string& bytes) { return new Core::PDFObjectLiteral(bytes); }
inline ObjPtr Hex(const std::string& bytes) { return new Core::PDFObjectHexString(bytes); }
inline ObjPtr Bool(bool value) { return new Core::PDFObjectBool(value); }
inline ObjPtr Null() { return new Core::PDFObjectNull; }

inline Core::PDFObjectArray* Arr(std::initializer_list<ObjPtr> items)
{
    auto* array = new Core::PDFObjectArray;
    for (ObjPtr item : items)
        array->Adopt(item);
    return array;
}

inline Core::PDFObjectDictionary* Dict(std::initializer_list<std::pair<const char*, ObjPtr>> entries)
{
    auto* dictionary = new Core::PDFObjectDictionary;
    // The unique_ptr takes over the raw value here, so one pointer must not be listed under two
    // keys: it would be deleted twice.
    for (const auto& [key, value] : entries)
        dictionary->Put(key, std::unique_ptr<Core::PDFObject>(value));
    return dictionary;
}

// The numbers are stored as reals in the order given, without sorting the corners.
inline Core::PDFObjectArray* Box(float x1, float y1, float x2, float y2)
{
    return Arr({Real(x1), Real(y1), Real(x2), Real(y2)});
}

// The object the fake file holds under a number, as a dictionary.
inline Core::PDFObjectDictionary* DictAt(CosTestFile& file, uint32_t number)
{
    return Core::PDFObjectCast<Core::PDFObjectDictionary>(file.LoadObjByRef(Core::PDFObjectReference(number, 0)));
}

// An object written in PDF syntax.
inline std::string Text(const Core::PDFObject* object)
{
    // A missing entry becomes text as well, so a test can compare it without a null check of its
    // own.
    if (!object)
        return "<none>";
    // Saved gets a clone, which keeps the caller's const object out of its reach; the unique_ptr
    // frees the clone on return.
    std::unique_ptr<Core::PDFObject> copy(object->Clone());
    return Saved(*copy);
}
