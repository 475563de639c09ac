#include "document/OptimizedSaveSettings.h"

namespace Core {

void MetadataOptimizeSettings::SetOptions(uint32_t word)
{
    for (int i = 0; i < OptionCount; ++i)
        options[i] = (word >> i) & 1u;
}

bool MetadataOptimizeSettings::IsEnabled() const
{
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
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_image;
}

void OptimizedSaveManager::SetImageSettings(const ImageOptimizeSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_image = settings;
}

MetadataOptimizeSettings OptimizedSaveManager::GetMetadataSettings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_metadata;
}

void OptimizedSaveManager::SetMetadataSettings(const MetadataOptimizeSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_metadata = settings;
}

bool OptimizedSaveManager::IsInForce() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inForce;
}

void OptimizedSaveManager::SetInForce(bool inForce)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inForce = inForce;
}

bool OptimizedSaveManager::DropsAttachments() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropAttachments;
}

void OptimizedSaveManager::SetDropAttachments(bool drop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropAttachments = drop;
}

bool OptimizedSaveManager::DropsOutlines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropOutlines;
}

void OptimizedSaveManager::SetDropOutlines(bool drop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropOutlines = drop;
}

bool OptimizedSaveManager::MetadataOptionActive(int option) const
{
    if (option < 0 || option >= MetadataOptimizeSettings::OptionCount)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inForce && m_metadata.enabled && m_metadata.options[option];
}

void OptimizedSaveManager::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_image = {};
    m_metadata = {};
    m_inForce = false;
    m_dropAttachments = false;
    m_dropOutlines = false;
}

} // namespace Core
