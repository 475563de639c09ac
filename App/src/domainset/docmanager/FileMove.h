// Moving a file to a path that may already exist, also from one file system
// to another.
#pragma once
#include <filesystem>

namespace domainset {

// Renames source to target, replacing the target. Across file systems the
// file is copied, flushed to the disk and then removed from its source.
// Raises std::filesystem::filesystem_error on failure (the source stays).
void MoveReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace domainset
