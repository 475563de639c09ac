/*
 * Holds one set of save options for the whole process, with a single mutex guarding every access
 * to the manager's fields. Getters hand out copies, so a caller works on a snapshot that later
 * changes do not touch. Two separate calls may still see different states.
 */
#include "document/OptimizedSaveSettings.h"

namespace Core {

void MetadataOptimizeSettings::SetOptions(uint32_t word)
{
    // Word 5 (binary 101) sets options 0 and 2 and clears the other four; bits above 5 are
    // ignored.
    for (int i = 0; i < OptionCount; ++i)
        options[i] = (word >> i) & 1u;
}

bool MetadataOptimizeSettings::IsEnabled() const
{
    // IsInForce takes the manager's mutex, which is not recursive, so this must not be called
    // while that lock is held.
    return enabled && OptimizedSaveManager::Instance().IsInForce();
}

OptimizedSaveManager& OptimizedSaveManager::Instance()
{
    // Constructed once, thread-safely, by whichever caller comes first;
    // destroyed at process exit.
    static OptimizedSaveManager instance;
    return instance;
}

ImageOptimizeSettings OptimizedSaveManager::GetImageSettings() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return image_;
}

void OptimizedSaveManager::SetImageSettings(const ImageOptimizeSettings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    image_ = settings;
}

MetadataOptimizeSettings OptimizedSaveManager::GetMetadataSettings() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return metadata_;
}

void OptimizedSaveManager::SetMetadataSettings(const MetadataOptimizeSettings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    metadata_ = settings;
}

bool OptimizedSaveManager::IsInForce() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return inForce_;
}

void OptimizedSaveManager::SetInForce(bool inForce)
{
    std::lock_guard<std::mutex> lock(mutex_);
    inForce_ = inForce;
}

bool OptimizedSaveManager::DropsAttachments() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return dropAttachments_;
}

void OptimizedSaveManager::SetDropAttachments(bool drop)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dropAttachments_ = drop;
}

bool OptimizedSaveManager::DropsOutlines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag alone, without regard to inForce_, so it takes effect in a save even when no
    // optimised save is in force.
    return dropOutlines_;
}

void OptimizedSaveManager::SetDropOutlines(bool drop)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dropOutlines_ = drop;
}

bool OptimizedSaveManager::MetadataOptionActive(int option) const
{
    // An index such as -1 or 6 gives false instead of reading outside the array.
    if (option < 0 || option >= MetadataOptimizeSettings::OptionCount)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Reads the fields directly, since IsEnabled and IsInForce would lock mutex_ a second time.
    return inForce_ && metadata_.enabled && metadata_.options[option];
}

void OptimizedSaveManager::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    image_ = {};
    metadata_ = {};
    inForce_ = false;
    dropAttachments_ = false;
    dropOutlines_ = false;
}

} // namespace Core
