/*
 * Keeps files open by path: each entry of the map owns a read-only descriptor, closed when the
 * entry goes through Unlock, Clear or the destructor. Locking a path twice keeps the first
 * descriptor, so one Unlock releases it.
 */
#include "docx/FileLocker.h"

#include <charsetkit/Paths.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace Common {

FileLocker::HeldFile::~HeldFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

FileLocker::~FileLocker()
{
    Clear();
}

bool FileLocker::Lock(const std::u16string& path)
{
    const std::filesystem::path file(path);
    std::error_code error;
    if (files_.count(path) != 0 && std::filesystem::exists(file, error))
        return true;
    HeldFile held(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    // An existing key keeps its descriptor; the new one closes with `held`.
    files_.try_emplace(path, std::move(held));
    return true;
}

bool FileLocker::CreateAndLock(const std::u16string& path)
{
    // The file must be created, or emptied, before Lock runs, because Lock opens without O_CREAT.
    std::ofstream created(charsetkit::NativePath(path), std::ios::out | std::ios::binary | std::ios::trunc);
    const bool locked = Lock(path);
    created.close();
    return locked;
}

bool FileLocker::Unlock(const std::u16string& path)
{
    return files_.erase(path) != 0;
}

void FileLocker::Clear()
{
    files_.clear();
}

} // namespace Common
