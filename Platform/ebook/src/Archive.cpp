/*
 * Inflates zip entries into memory and turns a book's relative references into entry names. Open
 * lists the names once; Read then finds an entry by name and checks that name itself, wherever it
 * came from. Every Read moves the one zip handle's current entry, so reads on an Archive must not
 * overlap, const or not.
 */
#include "Archive.h"

#include <minizip/unzip.h>

#include <sstream>

namespace ebook {

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos
        || name.find('\0') != std::string::npos)
        return false;
    // Whole parts are compared: "a/../b" is refused, "a..b/c" passes.
    std::stringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == "..")
            return false;
    return true;
}

std::unique_ptr<Archive> Archive::Open(const std::string& path, uint64_t maxEntryBytes)
{
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return nullptr;
    // From here the archive owns the handle, and its destructor closes it.
    std::unique_ptr<Archive> archive(new Archive);
    archive->zip_ = zip;
    archive->maxEntryBytes_ = maxEntryBytes;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];
        // An unreadable directory record ends the list; the names before it are kept.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        archive->names_.emplace_back(name);
    }
    return archive;
}

Archive::~Archive()
{
    if (zip_)
        unzClose(static_cast<unzFile>(zip_));
}

std::optional<std::string> Archive::Read(const std::string& name) const
{
    if (!IsSafeEntryName(name))
        return std::nullopt;
    auto* zip = static_cast<unzFile>(zip_);
    if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK)
        return std::nullopt;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    std::string data;
    char buffer[65536];
    // Failures leave the loop instead of returning, so the entry is closed before another Read.
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // Counts inflated bytes before appending them. With a limit of 100000, chunks of 65536 and
        // 34464 just fit; one byte more gives none.
        if (data.size() + static_cast<uint64_t>(got) > maxEntryBytes_) {
            ok = false;
            break;
        }
        data.append(buffer, static_cast<size_t>(got));
    }
    // A CRC mismatch shows up at close: the entry is damaged.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    if (!ok)
        return std::nullopt;
    return data;
}

std::optional<std::string> ResolveInContainer(const std::string& baseFile, const std::string& reference)
{
    // A bare "#note" becomes empty here and yields none.
    std::string ref = reference.substr(0, reference.find_first_of("?#"));
    if (ref.empty() || ref.find(':') != std::string::npos || ref.front() == '/')
        return std::nullopt;
    std::vector<std::string> parts;
    const auto slash = baseFile.rfind('/');
    // From "OPS/text/one.html", "../img/a%20b.png" joins to "OPS/text/../img/a%20b.png"; ".."
    // drops "text", giving "OPS/img/a b.png".
    std::string joined = (slash == std::string::npos ? std::string() : baseFile.substr(0, slash + 1)) + ref;
    std::stringstream stream(joined);
    std::string part;
    while (std::getline(stream, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        // Percent escapes in references name the plain characters.
        std::string plain;
        // Decoding follows the split, so an escaped slash starts no new part. A % without two hex
        // digits stays as written.
        for (size_t i = 0; i < part.size(); ++i) {
            if (part[i] == '%' && i + 2 < part.size() && isxdigit(static_cast<unsigned char>(part[i + 1]))
                && isxdigit(static_cast<unsigned char>(part[i + 2]))) {
                plain += static_cast<char>(std::stoi(part.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                plain += part[i];
            }
        }
        parts.push_back(plain);
    }
    std::string result;
    for (const auto& p : parts)
        result += (result.empty() ? "" : "/") + p;
    if (result.empty())
        return std::nullopt;
    return result;
}

} // namespace ebook
