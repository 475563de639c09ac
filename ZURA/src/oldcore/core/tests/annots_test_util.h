// What the annotation tests share: objects parsed from text, objects written
// back as text, and appearance streams for a test document.
#pragma once

#include "cos/InputBuffer.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "cos/PDFObjectParser.h"

#include <cstdint>
#include <memory>
#include <string>

namespace annotstest {

inline std::unique_ptr<Core::PDFObject> Parse(const std::string& text)
{
    Core::MemoryInputBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
    return Core::PDFObjectParser(buffer, nullptr).Load_Object(0, 0);
}

inline std::unique_ptr<Core::PDFObjectDictionary> ParseDictionary(const std::string& text)
{
    std::unique_ptr<Core::PDFObject> object = Parse(text);
    if (!Core::PDFObjectCast<Core::PDFObjectDictionary>(object.get()))
        return nullptr;
    return std::unique_ptr<Core::PDFObjectDictionary>(static_cast<Core::PDFObjectDictionary*>(object.release()));
}

// The object as the writer writes it; "(null)" for no object.
inline std::string Written(Core::PDFObject* object)
{
    if (!object)
        return "(null)";
    Core::CMemory_Output_Buffer out;
    object->Save(out, true);
    return out.TakeString();
}

// The entry of the dictionary as written; "(none)" when it is absent.
inline std::string Entry(const Core::PDFObjectDictionary& dictionary, const char* key)
{
    Core::PDFObject* value = dictionary.Get(key);
    return value ? Written(value) : "(none)";
}

// A form XObject as wide as its argument and ten units high.
inline std::string FormStream(int width)
{
    return "<</Type/XObject/Subtype/Form/BBox[0 0 " + std::to_string(width)
        + " 10]/Resources<<>>/Length 0>>stream\n\nendstream";
}

} // namespace annotstest
