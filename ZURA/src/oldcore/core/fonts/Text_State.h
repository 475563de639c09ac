// The text state of page content: Core::CCore_Font (the font that "Tf"
// selected, with its size) and Core::CText_State (the spacing, scaling,
// leading, render mode, rise and knockout of text, and the text matrix of
// the phrase or builder that owns the record).
#pragma once

#include "base/Matrix.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Core {

class FontResource;
class OutputBuffer;
class PageRepository;

class CCore_Font {
public:
    CCore_Font() = default;
    CCore_Font(std::shared_ptr<FontResource> font, std::string resourceName)
        : resourceName(std::move(resourceName)), font(std::move(font))
    {
    }

    // Differs from other in size, resource name or font resource.
    bool Differs(const CCore_Font& other) const
    {
        return size != other.size || resourceName != other.resourceName || font != other.font
            || substitute != other.substitute;
    }
    // "/name size Tf": the name under which the page repository lists the
    // font, or the resource name when there is no font resource or it only
    // stands in for the font the content names.
    void WriteOperators(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository) const;

    std::string resourceName;
    float size = 0;
    std::shared_ptr<FontResource> font;
    // The font resource measures and shows text in place of the font named
    // resourceName, which is missing or cannot be loaded; written back, the
    // content keeps naming that font.
    bool substitute = false;
};

class CText_State {
public:
    // The font, spacing, leading and render-mode operators that turn the
    // previous text state into this one (every value against the defaults,
    // and the font only when one is set, when there is no previous state).
    // WriteTextState (graphics/WrittenState.h) writes against the text
    // state of the written-state stack.
    void WriteOperators(OutputBuffer& out, const CText_State* previousState,
        const std::shared_ptr<PageRepository>& repository) const;

    float charSpacing = 0;       // Tc
    float wordSpacing = 0;       // Tw
    float horizontalScale = 100; // Tz, percent
    float leading = 0;           // TL
    CCore_Font font;
    int32_t renderMode = 0; // Tr
    float rise = 0;         // Ts
    bool knockout = true;   // TK of an ExtGState
    Math::Matrix matrix;    // Tm of the owner
};

} // namespace Core
