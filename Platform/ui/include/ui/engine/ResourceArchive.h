// Resource archives of the headless UI engine: zip archives that modules
// register, from which pages and everything they refer to are resolved by
// relative path.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uiengine {

class ResourceArchive {
public:
    // Reads a zip archive held in memory. Entries whose names climb out of
    // the archive ("..", absolute paths, drive letters) are left out and
    // counted; a damaged archive gives null.
    static std::unique_ptr<ResourceArchive> FromZip(std::string_view bytes);

    std::optional<std::string> Read(std::string_view path) const;
    size_t entryCount() const { return entries_.size(); }
    size_t rejectedCount() const { return rejected_; }
    std::vector<std::string> Paths() const;

private:
    std::map<std::string, std::string, std::less<>> entries_;
    size_t rejected_ = 0;
};

// The archives registered with one engine, searched in registration order.
class ResourceRegistry {
public:
    void Register(std::shared_ptr<const ResourceArchive> archive) { archives_.push_back(std::move(archive)); }
    std::optional<std::string> Resolve(std::string_view path) const;
    size_t size() const { return archives_.size(); }

private:
    std::vector<std::shared_ptr<const ResourceArchive>> archives_;
};

// Whether a relative resource path stays inside its archive.
bool IsContainedPath(std::string_view path);

} // namespace uiengine
