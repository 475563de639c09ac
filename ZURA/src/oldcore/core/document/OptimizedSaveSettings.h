// The process-wide optimised-save settings: what an optimised save was asked
// to do (drop outlines, drop attachments, leave out metadata, recompress
// images). The save entry fills them before it saves; the document save, the
// catalog and form XObjects read them while writing.
#pragma once

#include <cstdint>
#include <mutex>

namespace Core {

class OptimizedSaveSettings {
public:
    virtual ~OptimizedSaveSettings() = default;
};

// How images of one kind are downsampled and recompressed during an
// optimised save. Downsample method: 0 none, 2 nearest sample, 3 cubic,
// 1 or above 3 area average. Resolutions in pixels per inch: images above
// the threshold go down to the target. Compression: 0 keep the image's
// filter, else a choice per kind (the image XObject's table). Quality 0 to 4
// and the tile size go to the JPEG and JPEG 2000 encoders.
struct ImageKindOptimizeSettings {
    int32_t downsampleMethod = 0;
    uint32_t targetResolution = 150;
    uint32_t thresholdResolution = 225;
    int32_t compression = 0;
    int32_t quality = 0;
    int32_t tileSize = 256;
};

struct ImageOptimizeSettings {
    bool enabled = false;
    ImageKindOptimizeSettings color;
    ImageKindOptimizeSettings grayscale;
    ImageKindOptimizeSettings monochrome{0, 300, 450, 0, 0, 0};
};

class MetadataOptimizeSettings {
public:
    static constexpr int OptionCount = 6;
    // Option 0: leave /Metadata out of the catalog. Option 2: write form
    // XObjects again even when they already have a reference.
    enum Option { DropCatalogMetadata = 0, RewriteForms = 2 };

    bool enabled = false;
    bool options[OptionCount] = {};

    // Fills the six option flags from bits 0 to 5 of an option word.
    void SetOptions(uint32_t word);
    // The enabled flag, while an optimised save is in force.
    bool IsEnabled() const;
};

class OptimizedSaveManager : public OptimizedSaveSettings {
public:
    // The one instance, constructed on first use.
    static OptimizedSaveManager& Instance();

    OptimizedSaveManager(const OptimizedSaveManager&) = delete;
    OptimizedSaveManager& operator=(const OptimizedSaveManager&) = delete;

    // Copies under the lock; the settings may be changed from another thread.
    ImageOptimizeSettings GetImageSettings() const;
    void SetImageSettings(const ImageOptimizeSettings& settings);
    MetadataOptimizeSettings GetMetadataSettings() const;
    void SetMetadataSettings(const MetadataOptimizeSettings& settings);
    bool IsInForce() const;
    void SetInForce(bool inForce);
    bool DropsAttachments() const;
    void SetDropAttachments(bool drop);
    bool DropsOutlines() const;
    void SetDropOutlines(bool drop);

    // In force with metadata enabled and the given metadata option set.
    bool MetadataOptionActive(int option) const;
    // Back to the values at construction.
    void Reset();

private:
    OptimizedSaveManager() = default;

    mutable std::mutex mutex_;
    ImageOptimizeSettings image_;
    MetadataOptimizeSettings metadata_;
    bool inForce_ = false;
    bool dropAttachments_ = false;
    bool dropOutlines_ = false;
};

} // namespace Core
