/*
 * Renames a file onto a target path and, when the two lie on different file systems, copies,
 * flushes and deletes instead.
 */
#include "docmanager/FileMove.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace domainset {
namespace {

void FlushToDisk(const std::filesystem::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw std::filesystem::filesystem_error("open", path, std::error_code(errno, std::generic_category()));
    }
    const int result = ::fsync(descriptor);
    // close may overwrite errno, so the reason fsync failed is saved first.
    const int reason = errno;
    ::close(descriptor);
    if (result != 0) {
        throw std::filesystem::filesystem_error("fsync", path, std::error_code(reason, std::generic_category()));
    }
}

} // namespace

void MoveReplacing(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::error_code error;
    // The error-code overload lets a cross-device refusal fall through to the copy below, while
    // other errors are thrown.
    std::filesystem::rename(source, target, error);
    if (!error) {
        return;
    }
    if (error != std::errc::cross_device_link) {
        throw std::filesystem::filesystem_error("rename", source, target, error);
    }
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    try {
        FlushToDisk(target);
    } catch (const std::filesystem::filesystem_error&) {
        // A copy that may not have reached the disk is no copy: the source
        // stays and the failure is the caller's.
        std::filesystem::remove(target, error);
        throw;
    }
    // The source goes last: by now fsync has reported the copy written.
    std::filesystem::remove(source);
}

} // namespace domainset
