#include "docx/FileLocker.h"

#include <filesystem>

namespace Common {

FileLocker::~FileLocker()
{
    Clear();
}

bool FileLocker::Lock(const std::u16string& path)
{
    const std::filesystem::path file(path);
    std::error_code error;
    if (m_files.count(path) != 0 && std::filesystem::exists(file, error))
        return true;
    auto stream = std::make_shared<std::ifstream>();
    stream->open(file, std::ios::in | std::ios::binary);
    // An existing key keeps its stream; the new one closes with its pointer.
    m_files.emplace(path, std::move(stream));
    return true;
}

bool FileLocker::CreateAndLock(const std::u16string& path)
{
    std::ofstream created(std::filesystem::path(path), std::ios::out | std::ios::binary | std::ios::trunc);
    const bool locked = Lock(path);
    created.close();
    return locked;
}

bool FileLocker::Unlock(const std::u16string& path)
{
    return m_files.erase(path) != 0;
}

void FileLocker::Clear()
{
    m_files.clear();
}

} // namespace Common
