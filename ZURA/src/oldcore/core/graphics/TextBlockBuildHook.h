// Core::TextBlockBuildHook: how pages and form XObjects build their text
// blocks when their content is loaded. The text extraction lives above the
// content and page areas, so it registers itself here instead of being
// called by name; without a registration the lists stay empty.
#pragma once

#include <memory>
#include <vector>

namespace Core {

class PageElementSequence;
class TextBlock;

class TextBlockBuildHook {
public:
    using Builder = void (*)(const PageElementSequence& content, std::vector<std::shared_ptr<TextBlock>>& blocks);

    static void Set(Builder builder);
    // Appends the content's text blocks to the list; does nothing while no
    // builder is registered.
    static void Run(const PageElementSequence& content, std::vector<std::shared_ptr<TextBlock>>& blocks);
};

} // namespace Core
