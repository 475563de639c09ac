// The text state of page content: Core::CCore_Font (the font that "Tf"
// selected, with its size) and Core::CText_State (the spacing, scaling,
// leading, render mode, rise and knockout of text). The text matrix is not
// part of it: it changes with every string shown, and is held beside the
// record by the phrase or builder that uses it, so that a run of phrases
// shares one record.
#pragma once

#include "base/Matrix.h"

#include <cmath>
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

    // Whether "Tf" for this font writes something else than "Tf" for
    // other: another size, or another font. A font resource (one that does
    // not stand in for another) is written under the name the repository
    // gives it, so two records sharing it select the same font whatever
    // names they hold; without a resource, the names decide.
    bool Differs(const CCore_Font& other) const
    {
        // A size that is not finite is written as 0.
        auto written = [](float value) { return std::isfinite(value) ? value : 0.0f; };
        if (written(size) != written(other.size) || font != other.font || substitute != other.substitute)
            return true;
        return !(font && !substitute) && resourceName != other.resourceName;
    }
    // "/name size Tf": the name under which the page repository lists the
    // font, which becomes resourceName, or the resource name when there is
    // no font resource or it only stands in for the font the content names.
    void WriteOperator(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository);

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
    // Writing "Tf" refreshes the font's resource name.
    void WriteOperators(OutputBuffer& out, const CText_State* previousState,
        const std::shared_ptr<PageRepository>& repository);

    float charSpacing = 0;       // Tc
    float wordSpacing = 0;       // Tw
    float horizontalScale = 100; // Tz, percent
    float leading = 0;           // TL
    CCore_Font font;
    int32_t renderMode = 0; // Tr
    float rise = 0;         // Ts
    bool knockout = true;   // TK of an ExtGState
};

} // namespace Core
