// A one-page document whose page content is the fuzz input, over fonts of
// several kinds (standard Type 1 fonts with and without an encoding and
// differences, a Type 3 font, a composite font with Identity-H), for the
// targets that read or edit a page's text.
#pragma once

#include "fuzz_make_pdf.h"
#include "fuzz_open_pdf.h"

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"

#include <cstdint>
#include <map>
#include <string>

namespace fuzz {

inline void UseTestResources()
{
    static const bool once = [] {
        const std::u16string paths[3] = {Core::Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
        Core::SetResourcePaths(paths);
        return true;
    }();
    (void)once;
}

inline std::string TextPagePdf(const uint8_t* data, size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::map<int, std::string> objects = {
        {1, "<</Type/Catalog/Pages 2 0 R>>"},
        {2, "<</Type/Pages/Count 1/Kids[3 0 R]>>"},
        {3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Resources 4 0 R/Contents 5 0 R>>"},
        {4, "<</Font<</F1 10 0 R/F2 11 0 R/F3 12 0 R/F4 13 0 R/F5 15 0 R>>>>"},
        {5, StreamObject("", content)},
        {10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
        {11, "<</Type/Font/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding>>"},
        {12,
            "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman"
            "/Encoding<</Type/Encoding/BaseEncoding/MacRomanEncoding/Differences[65/uni00C5/B/space 97/fi]>>>>"},
        {13,
            "<</Type/Font/Subtype/Type0/BaseFont/Arial/Encoding/Identity-H"
            "/DescendantFonts[14 0 R]>>"},
        {14,
            "<</Type/Font/Subtype/CIDFontType2/BaseFont/Arial/CIDToGIDMap/Identity"
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/W[36[667 667 722]]/DW 500>>"},
        {15,
            "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[0.001 0 0 0.001 0 0]"
            "/CharProcs<</a 16 0 R>>/Encoding<</Differences[97/a 98/a]>>/FirstChar 97/LastChar 98"
            "/Widths[600 600]>>"},
        {16, StreamObject("", "600 0 0 0 500 700 d1 0 0 500 700 re f")},
    };
    return MakePdf(objects);
}

} // namespace fuzz
