/*
 * Keeps a text index of module files: for each one its name, size, modification time and services.
 * Writing puts a header and one tab-separated line per module into a temporary file, then renames
 * that over the index. Reading parses the lines back, calls stat on each given file and compares
 * it with the line at the same position, so the files must come in the order they were written in.
 * A single mismatch discards the whole index, and no partial result is returned.
 */
#include "ServicesIndex.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hubloader {
namespace {

constexpr const char* kHeader = "# module services index 1: file, size, modification time (ns), services";

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole text must be the number: "12" passes, while "12x" stops before the x and fails, as do
// an empty field and a value too large for the type.
template <class Number>
bool ReadNumber(const std::string& text, Number* value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && stop == end && !text.empty();
}

// One line: name, size and time separated by tabs, then the services
// separated by blanks (service names hold no blanks).
std::optional<IndexedModule> ParseLine(const std::string& line)
{
    std::istringstream fields(line);
    IndexedModule module;
    if (!std::getline(fields, module.file, '\t') || module.file.empty())
        return std::nullopt;
    std::string size, time, services;
    if (!std::getline(fields, size, '\t') || !std::getline(fields, time, '\t'))
        return std::nullopt;
    // Left unchecked on purpose: a module without services ends its line at the tab after the
    // time, so this read fails and leaves an empty, valid list.
    std::getline(fields, services);
    if (!ReadNumber(size, &module.size) || !ReadNumber(time, &module.modifiedNs))
        return std::nullopt;
    std::istringstream names(services);
    for (std::string name; names >> name;)
        module.services.push_back(name);
    return module;
}

} // namespace

std::optional<IndexedModule> DescribeModuleFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    IndexedModule module;
    module.file = BaseName(path);
    module.size = static_cast<uint64_t>(info.st_size);
    // Widened to 64 bits before multiplying: 2 s and 5 ns become 2000000005.
    module.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return module;
}

std::optional<std::vector<IndexedModule>> ReadServicesIndex(const std::string& folder,
    const std::vector<std::string>& files)
{
    std::ifstream in(folder + "/" + kServicesIndexName);
    std::string line;
    if (!in || !std::getline(in, line) || line != kHeader)
        return std::nullopt;
    std::vector<IndexedModule> modules;
    while (std::getline(in, line)) {
        std::optional<IndexedModule> module = ParseLine(line);
        if (!module)
            return std::nullopt;
        modules.push_back(std::move(*module));
    }
    // Must come before the loop, which indexes modules by the position in files.
    if (modules.size() != files.size())
        return std::nullopt;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::optional<IndexedModule> now = DescribeModuleFile(files[i]);
        if (!now || now->file != modules[i].file || now->size != modules[i].size
            || now->modifiedNs != modules[i].modifiedNs)
            return std::nullopt;
    }
    return modules;
}

bool WriteServicesIndex(const std::string& folder, const std::vector<IndexedModule>& modules)
{
    const std::string target = folder + "/" + kServicesIndexName;
    // The process id keeps two writing processes off each other's temporary file; staying in the
    // same folder lets rename replace the index in one step.
    const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << kHeader << '\n';
        for (const IndexedModule& module : modules) {
            out << module.file << '\t' << module.size << '\t' << module.modifiedNs << '\t';
            for (size_t i = 0; i < module.services.size(); ++i)
                out << (i ? " " : "") << module.services[i];
            out << '\n';
        }
        out.flush();
        if (!out) {
            // remove may overwrite errno, which the caller is promised.
            const int reason = errno;
            std::remove(temporary.c_str());
            errno = reason;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int reason = errno;
        std::remove(temporary.c_str());
        errno = reason;
        return false;
    }
    return true;
}

} // namespace hubloader
