// The three process-wide folders the core is given at initialisation:
// the resource root, the temporary folder and the application-data folder.
#pragma once

#include <string>

namespace Core {

enum ResourcePathIndex { ResourceRootPath = 0, TemporaryFolderPath = 1, ApplicationDataPath = 2 };

// Copies the three paths into the process-wide store.
void SetResourcePaths(const std::u16string paths[3]);
// A copy of one stored path (empty until set).
std::u16string GetResourcePath(ResourcePathIndex index);

} // namespace Core
