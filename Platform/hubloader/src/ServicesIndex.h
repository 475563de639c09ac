// The services index of a modules folder: which module file offers which
// service objects, so that the provider loads only the module a request
// needs instead of every file before it. It is a hint: the provider trusts
// it only while every module file of the folder is the one it describes
// (same names, sizes and modification times), and falls back to loading
// the files in name order otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hubloader {

inline constexpr const char* kServicesIndexName = "services.index";

struct IndexedModule {
    std::string file; // the file name within the folder
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    std::vector<std::string> services; // as the module lists them
};

// What stat says of one module file now; nullopt when it cannot be read.
std::optional<IndexedModule> DescribeModuleFile(const std::string& path);

// The folder's index when it describes exactly `files` (full paths, in name
// order) as they are now; nullopt when it is missing, unreadable, malformed
// or stale.
std::optional<std::vector<IndexedModule>> ReadServicesIndex(const std::string& folder,
    const std::vector<std::string>& files);

// Writes the index beside the modules, atomically (a file of its own then
// renamed into place). False with errno set when it cannot be written.
bool WriteServicesIndex(const std::string& folder, const std::vector<IndexedModule>& modules);

} // namespace hubloader
