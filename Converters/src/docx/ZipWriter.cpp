/*
 * Builds a ZIP archive without ZIP64 from files on disk. ZipCreate opens the output; AddFile
 * writes a provisional local header, streams the data stored or deflated through one buffer, then
 * seeks back to write the header again with the real CRC and sizes. Close appends the central
 * directory from the records kept in memory, so an archive is readable only after it. ZipArchive
 * wraps these handle functions and turns their failure codes into exceptions.
 */
#include "docx/ZipArchive.h"
#include "docx/XmlText.h"

#include "Deflate.h"

#include "charsetkit/Paths.h"
#include "charsetkit/Strings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace Common::ZIP {

namespace {

constexpr int32_t kWriterKind = 2;
constexpr size_t kBufferSize = 16384;
constexpr size_t kMaxNameLength = 259;
constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 0x0014;
constexpr uint16_t kFlagMaximum = 0x0002;
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
// Tag and length take 4 bytes, the flag byte and three 32-bit times 13. AddFile counts this into
// offset_, so LocalHeader must write exactly as many.
constexpr uint16_t kLocalExtraLength = 17;
// Shorter than the local field because the central one carries the write time alone: 4 + 1 + 4
// bytes.
constexpr uint16_t kCentralExtraLength = 9;
constexpr uint16_t kTimestampTag = 0x5455; // "UT"
constexpr uint64_t kMaxZipSize = 0xFFFFFFFFu;

// One value for the whole process: with several archives or threads it holds the result of
// whichever call stored last.
std::atomic<uint32_t> g_lastResult{kZipOk};

uint32_t SetResult(uint32_t result)
{
    g_lastResult.store(result);
    return result;
}

// Writes the low byte first whatever the host's byte order, so 0x0B17 becomes 17 0B. Bits above
// the sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The running CRC register (started at all ones, inverted at the end) over
// more data. zlib's crc32 takes and returns the finished value, hence the
// inversions; it reads several bytes a step, which counts in documents of
// hundreds of megabytes.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size)
{
    while (size > 0) {
        // zlib takes the length as a uInt, which is narrower than size_t on 64-bit systems, so
        // long data goes in pieces of at most 1 GiB.
        const uInt piece = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = ~static_cast<uint32_t>(::crc32(~crc & 0xFFFFFFFFu, data, piece));
        data += piece;
        size -= piece;
    }
    return crc;
}

// Picks out names of already compressed archives, which deflate would hardly shrink. Only ASCII
// letters are lowered, so "A.ZIP" matches; for "a.zip/b" the text after the last dot is "zip/b",
// which does not.
bool StoredByExtension(const std::u16string& name)
{
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos)
        return false;
    std::u16string extension = name.substr(dot);
    for (char16_t& c : extension) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    for (const char16_t* stored : {u".z", u".zip", u".zoo", u".arc", u".lzh", u".arj", u".gz", u".tgz"}) {
        if (extension == stored)
            return true;
    }
    return false;
}

struct EntryRecord {
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t externalAttributes = 0;
    uint32_t localOffset = 0;
    std::string name;
    uint32_t writeTime = 0;
    uint32_t accessTime = 0;
    uint32_t creationTime = 0;
};

// Times and attributes of an open source file.
struct SourceInfo {
    uint64_t size = 0;
    uint32_t writeTime = 0;
    uint32_t accessTime = 0;
    uint32_t creationTime = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t externalAttributes = 0;
};

bool ReadSourceInfo(int fd, SourceInfo& info)
{
    struct statx status {};
    // With AT_EMPTY_PATH the call examines the open descriptor itself, so the values belong to the
    // file that is read even if its path is replaced meanwhile.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return false;
    info.size = status.stx_size;
    const int64_t written = status.stx_mtime.tv_sec;
    info.writeTime = static_cast<uint32_t>(written);
    info.accessTime = static_cast<uint32_t>(status.stx_atime.tv_sec);
    // File systems without a creation time give the modification time.
    info.creationTime =
        (status.stx_mask & STATX_BTIME) != 0 ? static_cast<uint32_t>(status.stx_btime.tv_sec) : info.writeTime;
    const time_t seconds = static_cast<time_t>(written);
    struct tm parts {};
    // UTC rather than local time, so the DOS fields do not depend on the machine's time zone.
    gmtime_r(&seconds, &parts);
    // DOS dates count years from 1980; an earlier year is raised to 1980 while month and day stay.
    const int year = std::max(parts.tm_year + 1900, 1980);
    // Year, month and day share 16 bits as 7, 4 and 5. For 15 March 2024 this is 44 * 512 + 3 * 32
    // + 15 = 22639.
    info.dosDate = static_cast<uint16_t>((year - 1980) * 512 + (parts.tm_mon + 1) * 32 + parts.tm_mday);
    // Seconds are kept in steps of two to fit 5 bits: 10:20:31 gives 20480 + 640 + 15 = 21135,
    // which reads back as 10:20:30.
    info.dosTime = static_cast<uint16_t>(parts.tm_hour * 2048 + parts.tm_min * 32 + parts.tm_sec / 2);
    // Windows attributes in the low half (archive for a file, directory,
    // read-only when the owner may not write), a Unix mode in the high half.
    const bool directory = S_ISDIR(status.stx_mode);
    const bool readOnly = (status.stx_mode & S_IWUSR) == 0;
    uint32_t windows = directory ? 0x10 : 0x20;
    if (readOnly)
        windows |= 0x01;
    // The first part is the file type, the second the owner's read bit with or without the write
    // bit. A writable file ends up as 0x81800020.
    const uint32_t unixMode = (directory ? 0x4000u : 0x8000u) | (readOnly ? 0x0100u : 0x0180u);
    info.externalAttributes = (unixMode << 16) | windows;
    return true;
}

} // namespace

uint32_t LastZipResult()
{
    return g_lastResult.load();
}

// Owns the descriptor. The destructor merely closes it and writes no central directory, so Close
// has to be called for a complete archive.
class ZipWriter {
public:
    explicit ZipWriter(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }
    ~ZipWriter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    uint32_t AddFile(const std::u16string& entryName, const std::u16string& sourcePath);
    uint32_t Close();

private:
    bool Write(const uint8_t* data, size_t size);
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    bool FlushBuffer();
    std::vector<uint8_t> LocalHeader(const EntryRecord& record) const;
    std::vector<uint8_t> CentralHeader(const EntryRecord& record) const;
    // Makes the failure permanent: later AddFile calls return kZipInErrorState, since a broken
    // entry may already be in the output. Refusals made before anything is written skip this and
    // leave the writer usable.
    uint32_t Fail(uint32_t code)
    {
        error_ = code;
        return code;
    }

    int fd_ = -1;
    // Where the next header belongs, counting bytes still in the buffer. Write does not advance
    // it; AddFile and Close do so themselves.
    uint64_t offset_ = 0;
    bool closed_ = false;
    uint32_t error_ = kZipOk;
    std::vector<EntryRecord> entries_;
    std::vector<uint8_t> buffer_;
    // Made for the first deflated entry and then reused for later ones.
    std::unique_ptr<Deflater> deflater_;
};

// Writes out the buffer at the descriptor's current position, going on after partial writes and
// interrupted calls. The buffer is emptied on failure as well, so its content cannot be retried.
bool ZipWriter::FlushBuffer()
{
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, because a write that makes no progress would keep the loop
        // running.
        if (wrote <= 0) {
            buffer_.clear();
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    buffer_.clear();
    return true;
}

// True means only that the bytes were accepted into the buffer; an error of the last ones shows up
// at the next flush.
bool ZipWriter::Write(const uint8_t* data, size_t size)
{
    while (size > 0) {
        const size_t piece = std::min(size, kBufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), data, data + piece);
        data += piece;
        size -= piece;
        if (buffer_.size() == kBufferSize && !FlushBuffer())
            return false;
    }
    return true;
}

// The length depends on the name alone, 30 + name + 17 bytes, so the final header covers the
// provisional one exactly and does not touch the data behind it.
std::vector<uint8_t> ZipWriter::LocalHeader(const EntryRecord& record) const
{
    std::vector<uint8_t> out = {'P', 'K', 3, 4};
    Put16(out, kVersionNeeded);
    Put16(out, record.flags);
    Put16(out, record.method);
    Put16(out, record.dosTime);
    Put16(out, record.dosDate);
    Put32(out, record.crc);
    Put32(out, record.compressedSize);
    Put32(out, record.uncompressedSize);
    Put16(out, static_cast<uint32_t>(record.name.size()));
    Put16(out, kLocalExtraLength);
    out.insert(out.end(), record.name.begin(), record.name.end());
    Put16(out, kTimestampTag);
    Put16(out, 13);
    // The three low bits announce write, access and creation time, in the order they follow.
    out.push_back(7);
    Put32(out, record.writeTime);
    Put32(out, record.accessTime);
    Put32(out, record.creationTime);
    return out;
}

std::vector<uint8_t> ZipWriter::CentralHeader(const EntryRecord& record) const
{
    std::vector<uint8_t> out = {'P', 'K', 1, 2};
    Put16(out, kVersionMadeBy);
    Put16(out, kVersionNeeded);
    Put16(out, record.flags);
    Put16(out, record.method);
    Put16(out, record.dosTime);
    Put16(out, record.dosDate);
    Put32(out, record.crc);
    Put32(out, record.compressedSize);
    Put32(out, record.uncompressedSize);
    Put16(out, static_cast<uint32_t>(record.name.size()));
    Put16(out, kCentralExtraLength);
    Put16(out, 0); // comment length
    Put16(out, 0); // disk number start
    Put16(out, 0); // internal attributes
    Put32(out, record.externalAttributes);
    Put32(out, record.localOffset);
    out.insert(out.end(), record.name.begin(), record.name.end());
    Put16(out, kTimestampTag);
    Put16(out, 5);
    // The flags repeat those of the local header, as the format wants, although only the write
    // time follows here.
    out.push_back(7);
    Put32(out, record.writeTime);
    return out;
}

// Adds one source file. Arguments, source type and size are checked before the first byte is
// written, so a refusal up to there leaves the archive as it was.
uint32_t ZipWriter::AddFile(const std::u16string& entryName, const std::u16string& sourcePath)
{
    if (error_ != kZipOk)
        return kZipInErrorState;
    if (closed_)
        return kZipClosed;
    if (entryName.empty() || sourcePath.empty() || entryName.size() > kMaxNameLength)
        return kZipBadArgument;
    std::u16string name = entryName;
    for (char16_t& c : name) {
        if (c == u'\\')
            c = u'/';
    }
    EntryRecord record;
    // The limit is checked again because UTF-8 can be longer: 200 Hebrew letters pass as 200 units
    // but take 400 bytes.
    if (charsetkit::Utf16ToUtf8(name, &record.name) != 0 || record.name.size() > kMaxNameLength)
        return kZipBadArgument;
    const bool stored = StoredByExtension(name);

    const int source = ::open(charsetkit::NativePath(sourcePath).c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return kZipOpenFailed;
    SourceInfo info;
    struct stat kind {};
    // Opening a folder for reading succeeds on Linux, so the file type has to be checked
    // separately.
    if (!ReadSourceInfo(source, info) || fstat(source, &kind) != 0 || !S_ISREG(kind.st_mode)) {
        ::close(source);
        return kZipOpenFailed;
    }
    // Without ZIP64 every size and offset is 32 bits: a larger entry would
    // be written with wrong sizes, so it is refused before anything is.
    if (info.size > kMaxZipSize || offset_ > kMaxZipSize) {
        ::close(source);
        return kZipOpenFailed;
    }
    record.method = stored ? kStored : kDeflated;
    // Size and CRC are not final yet, so the provisional header announces a data descriptor; the
    // flag is taken out again before the rewrite.
    record.flags = kFlagDescriptor;
    if (!stored)
        record.flags |= kFlagMaximum; // level 8 is one of the "maximum" levels
    record.dosTime = info.dosTime;
    record.dosDate = info.dosDate;
    record.compressedSize = stored ? static_cast<uint32_t>(info.size) : 0;
    record.uncompressedSize = static_cast<uint32_t>(info.size);
    record.externalAttributes = info.externalAttributes;
    record.localOffset = static_cast<uint32_t>(offset_);
    record.writeTime = info.writeTime;
    record.accessTime = info.accessTime;
    record.creationTime = info.creationTime;

    if (!Write(LocalHeader(record))) {
        ::close(source);
        return Fail(kZipWriteFailed);
    }
    // The fixed part is a 4-byte signature, five 16-bit fields, three 32-bit fields and two 16-bit
    // lengths: 4 + 10 + 12 + 4 = 30.
    offset_ += 30 + record.name.size() + kLocalExtraLength;

    uint32_t crc = 0xFFFFFFFFu;
    uint64_t bytesRead = 0;
    bool readFailed = false;
    // Feeds both branches, so the CRC and byte count cover the uncompressed data either way.
    // Returns 0 at the end of the source and SIZE_MAX on an error.
    auto read = [&](uint8_t* buffer, size_t size) -> size_t {
        for (;;) {
            const ssize_t got = ::read(source, buffer, size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                readFailed = true;
                return SIZE_MAX;
            }
            crc = Crc32Update(crc, buffer, static_cast<size_t>(got));
            bytesRead += static_cast<uint64_t>(got);
            return static_cast<size_t>(got);
        }
    };
    bool copied = true;
    uint64_t compressedSize = 0;
    if (stored) {
        std::vector<uint8_t> piece(kBufferSize);
        for (;;) {
            const size_t got = read(piece.data(), piece.size());
            if (got == SIZE_MAX || got == 0)
                break;
            if (!Write(piece.data(), got)) {
                copied = false;
                break;
            }
            compressedSize += got;
        }
        copied = copied && !readFailed;
    } else {
        if (!deflater_)
            deflater_ = std::make_unique<Deflater>();
        copied = deflater_->Compress(read, [this](const uint8_t* bytes, size_t size) { return Write(bytes, size); });
        compressedSize = deflater_->CompressedSize();
    }
    ::close(source);
    offset_ += compressedSize;
    // A source that grew past the limit while it was read.
    if (!copied || bytesRead > kMaxZipSize || compressedSize > kMaxZipSize || offset_ > kMaxZipSize)
        return Fail(kZipWriteFailed);

    record.crc = ~crc;
    record.compressedSize = static_cast<uint32_t>(compressedSize);
    record.uncompressedSize = static_cast<uint32_t>(bytesRead);
    // The output can be positioned: the local header is written again with
    // the final values, so no data descriptor is needed.
    record.flags &= static_cast<uint16_t>(~kFlagDescriptor);
    // The entry's last bytes must reach the file before the position moves, or they would land on
    // top of the local header.
    if (!FlushBuffer())
        return Fail(kZipWriteFailed);
    if (::lseek(fd_, static_cast<off_t>(record.localOffset), SEEK_SET) < 0)
        return Fail(kZipSeekFailed);
    // Flushed at once for the same reason: left in the buffer, the header would be written behind
    // the data.
    if (!Write(LocalHeader(record)) || !FlushBuffer())
        return Fail(kZipWriteFailed);
    if (::lseek(fd_, static_cast<off_t>(offset_), SEEK_SET) < 0)
        return Fail(kZipSeekFailed);
    // Reached only when the whole entry is in place, so the central directory lists no entry that
    // failed.
    entries_.push_back(std::move(record));
    return kZipOk;
}

// Writes the central directory and its end record, and gives up the descriptor whatever the
// result. A second call returns kZipClosed even if the first one failed.
uint32_t ZipWriter::Close()
{
    if (closed_)
        return kZipClosed;
    closed_ = true;
    uint32_t result = kZipOk;
    const uint64_t directoryOffset = offset_;
    for (const EntryRecord& record : entries_) {
        const std::vector<uint8_t> header = CentralHeader(record);
        if (result == kZipOk && !Write(header))
            result = kZipWriteFailed;
        offset_ += header.size();
    }
    if (result == kZipOk) {
        std::vector<uint8_t> end = {'P', 'K', 5, 6};
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, static_cast<uint32_t>(entries_.size() & 0xFFFF));
        Put16(end, static_cast<uint32_t>(entries_.size() & 0xFFFF));
        // Size of the directory first, then its start; readers find the entries through this pair.
        Put32(end, static_cast<uint32_t>(offset_ - directoryOffset));
        Put32(end, static_cast<uint32_t>(directoryOffset));
        Put16(end, 0);
        if (!Write(end) || !FlushBuffer())
            result = kZipWriteFailed;
    }
    const int fd = fd_;
    // Cleared first so the destructor does not close the same number again.
    fd_ = -1;
    // A delayed write error may be reported only by close, so it counts as a failed write.
    if (::close(fd) != 0 && result == kZipOk)
        result = kZipWriteFailed;
    return result;
}

// Empties an existing file at the path at once. On null, LastZipResult tells why; otherwise the
// handle lives until ZipClose.
ZipHandle* ZipCreate(const std::u16string& path)
{
    if (path.empty()) {
        SetResult(kZipNoOutput);
        return nullptr;
    }
    const int fd = ::open(charsetkit::NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetResult(kZipOpenFailed);
        return nullptr;
    }
    SetResult(kZipOk);
    return new ZipHandle{kWriterKind, new ZipWriter(fd)};
}

uint32_t ZipAddFile(ZipHandle* handle, const std::u16string& entryName, const std::u16string& sourcePath)
{
    if (handle == nullptr)
        return SetResult(kZipBadArgument);
    if (handle->kind != kWriterKind || handle->writer == nullptr)
        return SetResult(kZipNotWriter);
    return SetResult(handle->writer->AddFile(entryName, sourcePath));
}

// Frees writer and handle even when closing fails, so a writer handle must not be used again
// afterwards. A handle of another kind is left untouched.
uint32_t ZipClose(ZipHandle* handle)
{
    if (handle == nullptr)
        return SetResult(kZipBadArgument);
    if (handle->kind != kWriterKind || handle->writer == nullptr)
        return SetResult(kZipNotWriter);
    const uint32_t result = handle->writer->Close();
    delete handle->writer;
    delete handle;
    return SetResult(result);
}

ZipArchive::ZipArchive(const std::u16string& path) : handle_(ZipCreate(path))
{
    if (handle_ == nullptr)
        throw CreateError("Cant create zip archive.");
}

ZipArchive::~ZipArchive()
{
    // The result is dropped because an exception leaving a destructor ends the program; call Close
    // to learn of a failure.
    if (handle_ != nullptr)
        ZipClose(handle_);
}

void ZipArchive::Add(const std::u16string& entryName, const std::u16string& sourcePath)
{
    if (ZipAddFile(handle_, entryName, sourcePath) != kZipOk)
        throw CompressError("Cant add file to archive: " + WStringToString(sourcePath) + ".");
}

void ZipArchive::Close()
{
    if (handle_ == nullptr)
        return;
    ZipHandle* handle = handle_;
    // Forgotten before the call, as ZipClose frees the handle even on failure; otherwise the
    // destructor would close it again after the throw.
    handle_ = nullptr;
    if (ZipClose(handle) != kZipOk)
        throw CompressError("Cant close zip archive.");
}

} // namespace Common::ZIP
