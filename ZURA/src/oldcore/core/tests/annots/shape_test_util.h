// What the tests of the drawn annotations share: the form an appearance
// element places, the path element in a form, and a path as short text
// ("m 100 100 l 200 100 ..."), each number rounded to three decimals.
#pragma once

#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "graphics/XObject.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace shapetest {

inline std::shared_ptr<Core::XObjectForm> FormOf(const std::shared_ptr<Core::RasterImage>& element)
{
    return element ? std::dynamic_pointer_cast<Core::XObjectForm>(element->GetXObject()) : nullptr;
}

// The first element of the form's content, as the kind asked for.
template <typename T>
std::shared_ptr<T> FirstElementOf(const std::shared_ptr<Core::XObjectForm>& form)
{
    if (!form || !form->GetContent() || form->GetContent()->GetChildren().empty())
        return nullptr;
    return std::dynamic_pointer_cast<T>(form->GetContent()->GetChildren().front());
}

inline std::string Number(float value)
{
    char text[32];
    const double rounded = std::round(static_cast<double>(value) * 1000.0) / 1000.0;
    std::snprintf(text, sizeof text, "%.3f", rounded == 0 ? 0.0 : rounded);
    std::string result(text);
    while (result.back() == '0')
        result.pop_back();
    if (result.back() == '.')
        result.pop_back();
    return result;
}

// "(no path)" for an element without a path.
inline std::string PathText(const Core::VectorImage* path)
{
    if (!path || !path->GetPath())
        return "(no path)";
    std::string text;
    for (const auto& element : path->GetPath()->GetElements()) {
        if (!text.empty())
            text += ' ';
        switch (element->GetKind()) {
        case Core::CPath_Element::Move: text += 'm'; break;
        case Core::CPath_Element::Line: text += 'l'; break;
        case Core::CPath_Element::CCurve: text += 'c'; break;
        case Core::CPath_Element::Closer: text += 'h'; break;
        default: text += '?'; break;
        }
        for (float value : element->GetCoordinates())
            text += ' ' + Number(value);
    }
    return text;
}

inline std::string BoxText(const Math::Rectangle& box)
{
    return Number(box.x1) + " " + Number(box.y1) + " " + Number(box.x2) + " " + Number(box.y2);
}

} // namespace shapetest
