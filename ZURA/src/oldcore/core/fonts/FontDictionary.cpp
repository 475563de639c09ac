/*
 * Fetches an entry from a dictionary, resolves it through the file and casts it to the wanted
 * type, in an optional and a required flavour. The optional getters build on GetOptional and
 * answer null for an absent or wrongly typed entry, so a caller cannot tell the two apart. The
 * required ones mostly go through the Required template, which raises a different error for each
 * case. Strings and numbers need checks of their own, since more than one object type is accepted
 * for them.
 */
#include "fonts/FontDictionary.h"

#include "base/Core_Exception.h"

#include <stdexcept>
#include <string>

namespace Core {

namespace {

[[noreturn]] void ThrowMissing(std::string_view key)
{
    throw CFont_Exception(ECE_MissingEntry, "Dictionary have not entry: " + std::string(key));
}

[[noreturn]] void ThrowBadType()
{
    throw CFont_Exception(ECE_WrongObjectType, "Bad object type.");
}

// The entry is tested before it is resolved, so only a key that is truly absent counts as missing.
// A reference that leads to nothing, or to another type, is reported as a bad type instead.
template <class T>
T* Required(PDFObject* entry, std::string_view key, IPDFFile* file)
{
    if (!entry)
        ThrowMissing(key);
    T* typed = PDFObjectCast<T>(ResolveObject(entry, file));
    if (!typed)
        ThrowBadType();
    return typed;
}

} // namespace

PDFObject* GetOptional(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    PDFObject* entry = dictionary.Get(key);
    return entry ? ResolveObject(entry, file) : nullptr;
}

PDFObjectName* GetOptionalName(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    // GetOptional may give null here, and the cast passes that on as null; the other typed getters
    // lean on the same behaviour.
    return PDFObjectCast<PDFObjectName>(GetOptional(dictionary, key, file));
}

PDFObjectDictionary* GetOptionalDictionary(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    return PDFObjectCast<PDFObjectDictionary>(GetOptional(dictionary, key, file));
}

PDFObjectArray* GetOptionalArray(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    return PDFObjectCast<PDFObjectArray>(GetOptional(dictionary, key, file));
}

PDFObjectInt* GetOptionalInteger(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    return PDFObjectCast<PDFObjectInt>(GetOptional(dictionary, key, file));
}

PDFObject* GetOptionalNumber(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    PDFObject* value = GetOptional(dictionary, key, file);
    // The object is returned uncast because integer and real are separate classes; NumberValue
    // later reads either one.
    if (PDFObjectCast<PDFObjectInt>(value) || PDFObjectCast<PDFObjectReal>(value))
        return value;
    return nullptr;
}

PDFObjectString* GetOptionalString(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    PDFObject* value = GetOptional(dictionary, key, file);
    // Literal and hexadecimal strings carry different type tags but share one class, so the tag is
    // checked first and a static cast is enough.
    return value && PDFObjectString::IsStringType(value->GetType()) ? static_cast<PDFObjectString*>(value) : nullptr;
}

bool GetOptionalNameText(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file, std::string& out)
{
    if (const PDFObjectName* name = GetOptionalName(dictionary, key, file)) {
        // The output is written only on a match, so a caller may preset it with a fallback name.
        out = name->GetValue();
        return true;
    }
    if (const PDFObjectString* text = GetOptionalString(dictionary, key, file)) {
        // Takes the raw bytes of the string rather than its decoded text, with no conversion of
        // the characters.
        out = text->GetBytes();
        return true;
    }
    return false;
}

PDFObjectStream* GetOptionalStream(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    return PDFObjectCast<PDFObjectStream>(GetOptional(dictionary, key, file));
}

PDFObject* GetRequired(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    PDFObject* entry = dictionary.Get(key);
    if (!entry)
        ThrowMissing(key);
    // Only the presence of the key is checked, so the resolved object may be of any type;
    // GetRequiredString tests it for null before reading its type.
    return ResolveObject(entry, file);
}

PDFObjectDictionary* GetRequiredDictionary(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    return Required<PDFObjectDictionary>(dictionary.Get(key), key, file);
}

PDFObjectString* GetRequiredString(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    PDFObject* value = GetRequired(dictionary, key, file);
    if (!value || !PDFObjectString::IsStringType(value->GetType()))
        ThrowBadType();
    return static_cast<PDFObjectString*>(value);
}

PDFObjectArray* GetRequiredArray(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    return Required<PDFObjectArray>(dictionary.Get(key), key, file);
}

PDFObjectName* GetRequiredName(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    return Required<PDFObjectName>(dictionary.Get(key), key, file);
}

PDFObjectInt* GetRequiredInteger(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file)
{
    return Required<PDFObjectInt>(dictionary.Get(key), key, file);
}

PDFObjectName* GetRequiredName(const PDFObjectStream& stream, std::string_view key, IPDFFile* file)
{
    // A stream is asked through GetEntry, not Get, but a missing or mistyped entry raises the same
    // errors as in a plain dictionary.
    return Required<PDFObjectName>(stream.GetEntry(key), key, file);
}

float NumberValue(const PDFObject* number)
{
    // A null number fails both casts and falls through to 0, which lets callers pass the result of
    // GetOptionalNumber unchecked.
    if (const auto* integer = PDFObjectCast<PDFObjectInt>(number))
        return integer->GetRealValue();
    if (const auto* real = PDFObjectCast<PDFObjectReal>(number))
        return real->GetRealValue();
    return 0;
}

} // namespace Core
