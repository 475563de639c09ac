// A page of the document model, owned through its handle.
#pragma once
#include "WrapperBase.h"

#include <ZURA/DocgraphHFT.h>

namespace ZURA {

class Page : public _Detail::WrapperBase<PDPage, _Detail::PDPageTraits> {
public:
    using WrapperBase::WrapperBase;
    Page(WrapperBase&& other) noexcept : WrapperBase(std::move(other)) {}

    // The page content, held under the document's read lock for as long as
    // the wrapper lives.
    ContentWrapper GetReadContent() const;
    SLRectF GetCropBox() const;
};

} // namespace ZURA
