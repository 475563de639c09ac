// Keeps intermediate files of a conversion open for as long as they are
// needed, and releases them one by one or all together.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace Common {

class FileLocker {
public:
    FileLocker() = default;
    FileLocker(const FileLocker&) = delete;
    FileLocker& operator=(const FileLocker&) = delete;
    virtual ~FileLocker();

    // Holds the file at path open for reading. A path already held keeps its
    // stream. A file that cannot be opened is still entered (with a closed
    // stream), so the result is true: callers that must know whether the
    // file exists check that themselves.
    bool Lock(const std::u16string& path);
    // Creates (or truncates) the file, then holds it.
    bool CreateAndLock(const std::u16string& path);
    // Closes the held stream; false when path is not held.
    bool Unlock(const std::u16string& path);
    void Clear();

    bool IsHeld(const std::u16string& path) const { return files_.count(path) != 0; }
    size_t HeldCount() const { return files_.size(); }

private:
    // A descriptor open for reading (-1 when the file could not be opened),
    // closed with its holder. A plain descriptor rather than a stream: the C
    // library keeps every open stream in one list that each close searches,
    // so releasing thousands of held streams took quadratic time.
    class HeldFile {
    public:
        explicit HeldFile(int descriptor) : descriptor_(descriptor) {}
        HeldFile(HeldFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
        HeldFile& operator=(HeldFile&&) = delete;
        ~HeldFile();

    private:
        int descriptor_;
    };

    std::map<std::u16string, HeldFile> files_;
};

} // namespace Common
