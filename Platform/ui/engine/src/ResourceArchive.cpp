/*
 * Unpacks a zip held in memory into a map from path to content and serves reads from that map.
 * FromZip drives minizip through callbacks over a byte view, so no file is opened, and it gives
 * null as soon as an entry is over a bound or can't be read. Names that could climb out of the
 * archive are counted and left out. ResourceRegistry::Resolve puts requested paths through the
 * same check before it asks its archives.
 */
#include <ui/engine/ResourceArchive.h>

#include <minizip/ioapi.h>
#include <minizip/unzip.h>

#include <cstring>

namespace uiengine {
namespace {

// Bounds on what one archive may unpack to: the start page's archive is a
// few megabytes; the bounds stop a zip bomb from filling memory.
constexpr uint64_t kMaxEntrySize = 64u << 20;
constexpr uint64_t kMaxTotalSize = 256u << 20;
constexpr uint64_t kMaxEntries = 100000;

// A read-only minizip stream over a byte view.
struct MemoryStream {
    // Doesn't own the bytes: the caller's buffer must stay alive while the stream is in use.
    std::string_view data;
    uint64_t pos = 0;
};

// minizip hands io.opaque to the open callback; returning it makes the MemoryStream the handle
// that the other callbacks receive.
voidpf StreamOpen(voidpf opaque, const void*, int)
{
    return opaque;
}
uLong StreamRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    uint64_t left = s->pos < s->data.size() ? s->data.size() - s->pos : 0;
    uLong n = static_cast<uLong>(std::min<uint64_t>(left, size));
    std::memcpy(buf, s->data.data() + s->pos, n);
    s->pos += n;
    return n;
}
uLong StreamWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}
ZPOS64_T StreamTell(voidpf, voidpf stream)
{
    return static_cast<MemoryStream*>(stream)->pos;
}
long StreamSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<MemoryStream*>(stream);
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->pos : s->data.size();
    // Tests by subtraction, so that base + offset can't wrap. With 100 bytes, base 80 and offset
    // 30, 80 > 70 fails and pos stays as it was. Landing exactly on the end is allowed.
    if (offset > s->data.size() || base > s->data.size() - offset)
        return -1;
    s->pos = base + offset;
    return 0;
}
int StreamClose(voidpf, voidpf)
{
    return 0;
}
int StreamError(voidpf, voidpf)
{
    return 0;
}

struct UnzipClose {
    void operator()(void* z) const { unzClose(z); }
};

} // namespace

// Checks the text of a path without normalising it. Both slash kinds separate parts, and only a
// whole part equal to ".." is refused: "a/../b" fails, "a..b" passes.
bool IsContainedPath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return false;
    size_t start = 0;
    // The <= lets a path that ends in a separator give one last empty part; substr accepts a start
    // equal to the size.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        std::string_view part =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

std::unique_ptr<ResourceArchive> ResourceArchive::FromZip(std::string_view bytes)
{
    // Declared before zip, so that it is still there when the handle is closed on any return path.
    MemoryStream stream{bytes, 0};
    zlib_filefunc64_def io{};
    io.zopen64_file = StreamOpen;
    io.zread_file = StreamRead;
    io.zwrite_file = StreamWrite;
    io.ztell64_file = StreamTell;
    io.zseek64_file = StreamSeek;
    io.zclose_file = StreamClose;
    io.zerror_file = StreamError;
    io.opaque = &stream;
    std::unique_ptr<void, UnzipClose> zip(unzOpen2_64("memory", &io));
    if (!zip)
        return nullptr;
    auto out = std::make_unique<ResourceArchive>();
    uint64_t total = 0, seen = 0;
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        // Counts folders and rejected names too, since it runs before either is skipped.
        if (++seen > kMaxEntries)
            return nullptr;
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return nullptr;
        std::string path(name, strnlen(name, sizeof name));
        if (!path.empty() && path.back() == '/')
            continue; // folder entry
        if (!IsContainedPath(path)) {
            ++out->rejected_;
            continue;
        }
        // The single-entry test comes first: with it passed and total at most 256 MiB, the sum
        // can't wrap. Both tests run before the content is allocated.
        if (info.uncompressed_size > kMaxEntrySize || total + info.uncompressed_size > kMaxTotalSize)
            return nullptr;
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
            return nullptr;
        std::string content(static_cast<size_t>(info.uncompressed_size), '\0');
        int got =
            content.empty() ? 0 : unzReadCurrentFile(zip.get(), content.data(), static_cast<unsigned>(content.size()));
        int closed = unzCloseCurrentFile(zip.get()); // checks the CRC
        // A short read or a negative error code differs from the declared size, which the bound
        // above keeps within an int.
        if (got != static_cast<int>(content.size()) || closed != UNZ_OK)
            return nullptr;
        total += content.size();
        // A repeated name replaces the earlier content, though both sizes stay in total.
        out->entries_[path] = std::move(content);
    }
    return out;
}

std::optional<std::string> ResourceArchive::Read(std::string_view path) const
{
    auto it = entries_.find(path);
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> ResourceArchive::Paths() const
{
    std::vector<std::string> out;
    for (const auto& [p, _] : entries_)
        out.push_back(p);
    return out;
}

std::optional<std::string> ResourceRegistry::Resolve(std::string_view path) const
{
    if (!IsContainedPath(path))
        return std::nullopt;
    // When several archives hold the path, the first one in archives_ order wins.
    for (const auto& a : archives_)
        if (auto r = a->Read(path))
            return r;
    return std::nullopt;
}

} // namespace uiengine
