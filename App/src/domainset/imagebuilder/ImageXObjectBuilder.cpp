#include "imagebuilder/ImageXObjectBuilder.h"

namespace domainset {

int32_t BuildImageXObject(ServiceObject*, const ImageBuilderTables&, PDEXObject* out) noexcept
{
    if (out != nullptr) {
        *out = nullptr;
    }
    return kImageFormatNotSupported;
}

int32_t CreateImageElement(ServiceObject*, const ImageBuilderTables&, PDEElement* out) noexcept
{
    if (out != nullptr) {
        *out = nullptr;
    }
    return kImageFormatNotSupported;
}

} // namespace domainset
