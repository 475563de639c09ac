// Typed look-ups in font dictionaries: each resolves a reference through the
// document's file. The optional forms give null when the entry is absent or
// of another type; the required forms throw CFont_Exception, ECE_MissingEntry
// "Dictionary have not entry: KEY" or ECE_WrongObjectType "Bad object type.".
#pragma once

#include "cos/PDFObject.h"
#include "cos/IPDFFile.h"

#include <string_view>

namespace Core {

PDFObject* GetOptional(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectName* GetOptionalName(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectDictionary* GetOptionalDictionary(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectArray* GetOptionalArray(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectInt* GetOptionalInteger(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
// An integer or a real.
PDFObject* GetOptionalNumber(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectString* GetOptionalString(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectStream* GetOptionalStream(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
// A name entry (/BaseFont), or a string where a writer gave the name as one:
// it names the font all the same. False, `out` untouched, for anything else.
bool GetOptionalNameText(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file, std::string& out);

// The entry, a reference resolved, of any type; absent raises "Dictionary
// have not entry: KEY".
PDFObject* GetRequired(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectDictionary* GetRequiredDictionary(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
// A literal or hexadecimal string.
PDFObjectString* GetRequiredString(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectArray* GetRequiredArray(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectName* GetRequiredName(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
PDFObjectInt* GetRequiredInteger(const PDFObjectDictionary& dictionary, std::string_view key, IPDFFile* file);
// /key of a stream's dictionary, which must be a name.
PDFObjectName* GetRequiredName(const PDFObjectStream& stream, std::string_view key, IPDFFile* file);

// The value of a number object as a float; 0 for anything else.
float NumberValue(const PDFObject* number);

} // namespace Core
