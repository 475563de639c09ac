// A zip container read through minizip, with the bounds a hostile book needs:
// names that climb out of the archive are not served, and no entry inflates
// past a set size whatever its header claims.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ebook {

class Archive {
public:
    // Null when the file is not a zip archive minizip can open.
    static std::unique_ptr<Archive> Open(const std::string& path, uint64_t maxEntryBytes);
    ~Archive();

    const std::vector<std::string>& Names() const { return names_; }
    // The inflated entry; none for a missing, unsafe, damaged or oversized one.
    std::optional<std::string> Read(const std::string& name) const;

private:
    Archive() = default;
    void* zip_ = nullptr;
    uint64_t maxEntryBytes_ = 0;
    std::vector<std::string> names_;
};

// Joins a relative reference to the folder of a container path ("a/b.html" +
// "../img/c.png" -> "img/c.png"), dropping any query or fragment; none when the
// result would leave the container or the reference names a scheme.
std::optional<std::string> ResolveInContainer(const std::string& baseFile, const std::string& reference);

// True for an entry name with no "..", no absolute start and no backslash.
bool IsSafeEntryName(const std::string& name);

} // namespace ebook
