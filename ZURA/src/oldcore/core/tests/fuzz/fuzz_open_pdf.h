// What the fuzz targets that read whole files share: the input bytes as a
// file in memory, reachable by path, and a document opened from them.
#pragma once

#include "base/Core_Exception.h"
#include "document/Document.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace fuzz {

// The bytes as a file in memory (no file system involved), named by a path
// under /proc/self/fd.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size)
    {
        fd_ = memfd_create("fuzz_input", 0);
        if (fd_ < 0)
            return;
        size_t written = 0;
        while (written < size) {
            const ssize_t n = write(fd_, data + written, size - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
    }
    ~MemoryFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool Ok() const { return fd_ >= 0; }
    std::u16string Path() const
    {
        const std::string path = "/proc/self/fd/" + std::to_string(fd_);
        return std::u16string(path.begin(), path.end());
    }

private:
    int fd_ = -1;
};

// A document opened with the empty password.
class Document : public Core::Document {
public:
    bool Authenticate() override { return GetFile().Authenticate(u""); }
};

// Opens the bytes as a document and, when it loads, runs exercise on it.
// Failures are core exceptions or the runtime errors the Cos lookups report
// objects of the wrong kind with; they end the input quietly.
template <class Exercise>
void WithDocument(const uint8_t* data, size_t size, Exercise exercise)
{
    MemoryFile memory(data, size);
    if (!memory.Ok())
        return;
    Document document;
    try {
        if (document.Load(memory.Path(), {}, nullptr))
            exercise(document);
    } catch (const Core::CCore_Exception&) {
    } catch (const std::runtime_error&) {
    }
}

} // namespace fuzz
