// Writing the text entries of a field dictionary: an empty value removes
// the entry instead of leaving the one the dictionary was read with, so
// that a rewrite says what the field holds.
#pragma once

#include "cos/PDFObject.h"

#include <memory>
#include <string>

namespace Core {

// A text string (PDFDocEncoding, else UTF-16BE), or no entry when empty.
inline void PutFieldText(PDFObjectDictionary& dictionary, const char* key, const std::u16string& text)
{
    if (text.empty())
        delete dictionary.Remove(key);
    else
        dictionary.Put(key, PDFObjectLiteral::FromText(text));
}

// A literal string of the bytes, or no entry when empty.
inline void PutFieldBytes(PDFObjectDictionary& dictionary, const char* key, const std::string& bytes)
{
    if (bytes.empty())
        delete dictionary.Remove(key);
    else
        dictionary.Put(key, std::make_unique<PDFObjectLiteral>(bytes));
}

} // namespace Core
