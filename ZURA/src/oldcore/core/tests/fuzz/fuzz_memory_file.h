// Bytes of a fuzz input as a file the core can open by path: an anonymous
// memory file, reached through /proc/self/fd.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size, const char* name)
    {
        m_fd = memfd_create(name, 0);
        if (m_fd < 0)
            return;
        size_t written = 0;
        while (written < size) {
            const ssize_t n = write(m_fd, data + written, size - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    bool Ok() const { return m_fd >= 0; }
    std::u16string Path() const
    {
        const std::string path = "/proc/self/fd/" + std::to_string(m_fd);
        return std::u16string(path.begin(), path.end());
    }

private:
    int m_fd = -1;
};
