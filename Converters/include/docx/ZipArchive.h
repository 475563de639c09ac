// The zip writer of the Word package: ZipArchive reports failures as
// exceptions over the writer's result codes.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Common::ZIP {

class CompressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CreateError : public CompressError {
public:
    using CompressError::CompressError;
};

// Result codes of the writer; 0 is success.
enum ZipResult : uint32_t {
    kZipOk = 0,
    kZipOpenFailed = 0x200,
    kZipWriteFailed = 0x400,
    kZipBadArgument = 0x10000,
    kZipInErrorState = 0x40000,
    kZipClosed = 0x50000,
    kZipNotWriter = 0x80000,
    kZipNoOutput = 0x1000000,
    kZipSeekFailed = 0x2000000,
};

class ZipWriter;

// What the writer's entry points take: a kind (2 for a writer) and the writer.
struct ZipHandle {
    int32_t kind = 0;
    ZipWriter* writer = nullptr;
};

// The writer's entry points. Each sets the last zip result.
ZipHandle* ZipCreate(const std::u16string& path);
uint32_t ZipAddFile(ZipHandle* handle, const std::u16string& entryName, const std::u16string& sourcePath);
// Writes the central directory and the end record, closes the file and
// frees the writer and the handle.
uint32_t ZipClose(ZipHandle* handle);
// The result of the last create, add or close of the process.
uint32_t LastZipResult();

class ZipArchive {
public:
    // Throws CreateError "Cant create zip archive.".
    explicit ZipArchive(const std::u16string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Throws CompressError "Cant add file to archive: <source>.".
    void Add(const std::u16string& entryName, const std::u16string& sourcePath);
    // Throws CompressError "Cant close zip archive."; the writer is released
    // either way, and a second Close does nothing.
    void Close();

private:
    ZipHandle* handle_ = nullptr;
};

} // namespace Common::ZIP
