#include "graphics/TextBlockBuildHook.h"

#include <atomic>

namespace Core {

namespace {

// Set once by whoever links the text extraction in, read by every load.
std::atomic<TextBlockBuildHook::Builder> g_textBlockBuilder{nullptr};

} // namespace

void TextBlockBuildHook::Set(Builder builder)
{
    g_textBlockBuilder.store(builder);
}

void TextBlockBuildHook::Run(const PageElementSequence& content, std::vector<std::shared_ptr<TextBlock>>& blocks)
{
    if (const Builder builder = g_textBlockBuilder.load())
        builder(content, blocks);
}

} // namespace Core
