/*
 * Reads a page's content and crop box through the bound tables, throwing on a failed entry, so a
 * caller gets a result only after the entry succeeded.
 */
#include "Page.h"

#include "ProxyCheck.h"

namespace ZURA {

ContentWrapper Page::GetReadContent() const
{
    ContentWrapper content;
    CheckEntry(ZP_READ(PDPageGetReadOnlyContent)(Get(), content.Receive()), u"Call PDPageGetReadOnlyContent failed.",
        "ZURA::Page::GetReadContent", kPageSource, __LINE__);
    return content;
}

SLRectF Page::GetCropBox() const
{
    SLRectF box{};
    CheckEntry(ZP_DOCGRAPH(PDPageGetCropBox)(Get(), &box), u"Call PDPageGetCropBox failed.", "ZURA::Page::GetCropBox",
        kPageSource, __LINE__);
    return box;
}

} // namespace ZURA
