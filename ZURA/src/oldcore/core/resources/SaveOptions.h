// Core::SaveOptions: what the save under way asks of the resources it
// writes. The document fills it in when it sets up a save and hands it to
// its resource repository, where the resources read it while they write
// themselves; outside a save every option is off.
#pragma once

#include <cstdint>

namespace Core {

// How an image of one kind (colour, greyscale, monochrome) is written when
// the optimised save re-encodes images: downsample method (0 none, 1 area
// average, 2 subsampling, 3 bicubic), target and threshold resolutions in
// pixels per inch, compression (0 keep the filter), quality and tile size of
// the lossy encoders.
struct ImageSaveSettings {
    int32_t downsampleMethod = 0;
    uint32_t targetResolution = 150;
    uint32_t thresholdResolution = 225;
    int32_t compression = 0;
    int32_t quality = 0;
    int32_t tileSize = 256;
};

struct SaveOptions {
    enum Option : uint32_t {
        // Images are downsampled and encoded again by the settings below.
        OptimizeImages = 1u << 0,
        // An image written as it was read loses its /Metadata stream.
        DropImageMetadata = 1u << 1,
        // A form XObject read from the file is written anew rather than kept.
        RewriteForms = 1u << 2,
    };

    uint32_t options = 0;
    ImageSaveSettings colorImages;
    ImageSaveSettings grayscaleImages;
    ImageSaveSettings monochromeImages{0, 300, 450, 0, 0, 0};

    bool Has(Option option) const { return (options & option) != 0; }
};

} // namespace Core
