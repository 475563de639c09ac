// Feeds arbitrary bytes to the UI engine's page parser and selector parser:
// the text up to the first NUL is a page, what follows a selector run over
// it (as a page's script and its host would select elements).
#include <ui/engine/Dom.h>
#include <ui/engine/Selector.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\0');
    const std::string_view page = text.substr(0, split);
    const std::string_view selector =
        split == std::string_view::npos ? std::string_view("div") : text.substr(split + 1);
    uiengine::Selector::Parse(selector);
    const auto document = uiengine::Document::Parse(page);
    if (!document) {
        return 0;
    }
    const auto selected = document->Select(selector);
    if (selected.size() > document->elementCount()) {
        std::abort();
    }
    for (uiengine::Element* element : selected) {
        document->Matches(element, selector);
        document->CallBehaviorMethod(element, "select", "panel");
    }
    return 0;
}
