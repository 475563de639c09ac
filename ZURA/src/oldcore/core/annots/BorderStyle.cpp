#include "annots/BorderStyle.h"

#include "annots/Annotation.h"

#include "base/Limits.h"
#include "cos/PDFObject.h"

#include <array>
#include <string_view>

namespace Core {

namespace {

// The /S names by style code.
constexpr std::array<std::string_view, 5> kStyleNames = {"S", "D", "B", "I", "U"};

// Appends the numbers of the array, and those of the arrays it holds in
// their place; other elements are skipped. The depth bound keeps a deeply
// nested array built in memory from exhausting the stack, as the parser's
// bound does for arrays read from a file.
void AppendDashNumbers(const PDFObjectArray& array, std::vector<float>& dash, int depth)
{
    for (size_t i = 0; i < array.GetCount(); ++i) {
        const PDFObject* element = array.Get(i);
        if (element->IsNumber()) {
            dash.push_back(GetNumberValue(element));
            continue;
        }
        const auto* nested = PDFObjectCast<PDFObjectArray>(element);
        if (nested && depth < Limits::kMaxObjectNesting)
            AppendDashNumbers(*nested, dash, depth + 1);
    }
}

} // namespace

bool BorderStyle::LoadDictionary(const PDFObjectDictionary& dictionary)
{
    if (const PDFObject* w = dictionary.Get("W"); w && w->IsNumber())
        width = GetNumberValue(w);
    // An /S that is no name says nothing of the style, like a name outside
    // the table: the style stays.
    if (const auto* s = PDFObjectCast<PDFObjectName>(dictionary.Get("S"))) {
        for (size_t code = 0; code < kStyleNames.size(); ++code) {
            if (s->GetValue() == kStyleNames[code])
                style = static_cast<int32_t>(code);
        }
    }
    if (style == Dashed) {
        if (const auto* d = PDFObjectCast<PDFObjectArray>(dictionary.Get("D"))) {
            dash.clear();
            AppendDashNumbers(*d, dash, 1);
        }
    }
    return true;
}

std::unique_ptr<PDFObjectDictionary> BorderStyle::SaveDictionary() const
{
    auto dictionary = std::make_unique<PDFObjectDictionary>();
    dictionary->Put("W", std::make_unique<PDFObjectReal>(width));
    if (style >= 0 && static_cast<size_t>(style) < kStyleNames.size())
        dictionary->Put("S", std::make_unique<PDFObjectName>(kStyleNames[static_cast<size_t>(style)]));
    // Reals, so that a dash of 1.5 is written as 1.5.
    dictionary->Put("D", PDFObjectArray::OfReals(dash));
    return dictionary;
}

std::shared_ptr<BorderStyle> MakeBorderStyleFromBorder(const BorderProps* border)
{
    auto style = std::make_shared<BorderStyle>();
    if (!border)
        return style;
    if (border->width >= 0)
        style->width = border->width;
    style->dash = border->dash;
    style->style = border->dash.empty() ? BorderStyle::Solid : BorderStyle::Dashed;
    return style;
}

std::shared_ptr<BorderStyle> ReadShapeBorderStyle(const PDFObjectDictionary& dictionary, IPDFFile* file,
    const BorderProps* border, std::shared_ptr<BorderStyle> current)
{
    PDFObject* entry = dictionary.Get("BS");
    if (!entry)
        return MakeBorderStyleFromBorder(current ? nullptr : border);
    PDFObjectDictionary* style = GetDictionaryObject(entry, file);
    if (!style)
        return current;
    auto loaded = std::make_shared<BorderStyle>();
    return loaded->LoadDictionary(*style) ? loaded : std::make_shared<BorderStyle>();
}

} // namespace Core
