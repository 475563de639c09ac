// CMap text comes from embedded /Encoding and /ToUnicode streams: any bytes
// must parse or fail cleanly, with bounded memory, and every lookup on what
// was built must answer.
#include "base/Core_Exception.h"
#include "base/ResourcePaths.h"
#include "cos/InputBuffer.h"
#include "fonts/FontCMap.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // "usecmap" statements name predefined CMaps from the staged folder.
    static const bool staged = [] {
        const std::u16string paths[3] = {u"" ZURA_RESOURCES_DIR, u"/tmp", u"/tmp"};
        Core::SetResourcePaths(paths);
        return true;
    }();
    (void)staged;

    Core::FontCMap cmap;
    Core::MemoryInputBuffer input(data, static_cast<int32_t>(size));
    try {
        cmap.Parse(input, nullptr, false);
    } catch (const Core::CCore_Exception& error) {
        // Only a missing parent CMap may leave the parser.
        if (error.GetCode() != Core::ECE_CMapMissing)
            std::abort();
    }
    if (cmap.GetCIDTable().size() + cmap.GetUnicodeTable().size() > Core::FontCMap::kMaxMappedCodes)
        std::abort();

    const std::string bytes(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    size_t decodedLength = 0;
    for (const Core::CodeAndCID& entry : cmap.Decode(bytes))
        decodedLength += entry.code.size();
    if (decodedLength > bytes.size())
        std::abort();
    const std::string sample = cmap.GetSampleCode();
    if (!sample.empty() && !cmap.IsIdentity() && cmap.CodeForCID(cmap.GetCIDTable().at(sample)).empty())
        std::abort();
    cmap.CodeForUnicode(u'A');
    cmap.UnicodeForCode(sample);
    try {
        cmap.UnicodeForCID(1);
    } catch (const std::runtime_error&) {
        // A Unicode map whose codes are longer than a CID.
    }
    return 0;
}
