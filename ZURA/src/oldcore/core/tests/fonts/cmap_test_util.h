// Helpers of the CMap tests: parse a text into a CMap, point the resource
// root at the build's staged resources.
#pragma once

#include "base/ResourcePaths.h"
#include "cos/InputBuffer.h"
#include "fonts/FontCMap.h"

#include <string>

inline bool ParseCMapText(Core::FontCMap& cmap, const std::string& text, Core::IPDFFile* file = nullptr,
    bool asUsedCMap = false)
{
    Core::MemoryInputBuffer input(text.data(), static_cast<int32_t>(text.size()));
    return cmap.Parse(input, file, asUsedCMap);
}

inline void UseStagedResources()
{
    const std::u16string paths[3] = {u"" ZURA_RESOURCES_DIR, u"/tmp", u"/tmp"};
    Core::SetResourcePaths(paths);
}
