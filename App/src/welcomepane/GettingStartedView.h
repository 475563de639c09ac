// The start page's view over the engine's page: translation of the marked
// elements from their source token, the brand variables, the window title
// and the modal shade.
#pragma once
#include <ui/engine/Dom.h>

#include <functional>
#include <optional>
#include <string>

namespace Welcomepane {

// (key, source text) -> translated text; the key may be empty.
using Translator = std::function<std::string(const std::string& key, const std::string& source)>;

struct BrandTexts {
    std::string productName, brandName, companyName, legalCopyright;
};

// Translates every "[localize]" element. The first pass keeps each
// element's text as its source token, so that later passes (after a change
// of language) start from the source again. Returns the elements changed.
size_t TranslatePage(uiengine::Document& page, const Translator& translate);

// Fills every "[dvar]" element whose value names a brand text (any case).
size_t FillBrandVariables(uiengine::Document& page, const BrandTexts& brand);

// The page's title: "head > #wnd-title", else "product - head > title",
// else "body .TitleDiv"; empty when none gives text.
std::string PageTitle(const uiengine::Document& page, const std::string& product);

class ModalShade {
public:
    void On(uiengine::Document& page, bool ready);
    void Off(uiengine::Document& page, bool ready);
    bool shaded() const { return shaded_; }

private:
    bool shaded_ = false;
};

} // namespace Welcomepane
