// Opens arbitrary bytes as a PDF file and resolves every object the loader
// finds, decoding every stream. Load failures are core exceptions; nothing
// else may escape, crash or leak.
#include "file/PDF_Xref_Table.h"
#include "base/Core_Exception.h"
#include "file/PDFFile.h"
#include "fuzz/fuzz_open_pdf.h"
#include "cos/PDFObject.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::MemoryFile memory(data, size);
    if (!memory.Ok())
        return 0;
    Core::PDFFile file;
    try {
        file.Load(memory.Path(), nullptr);
    } catch (const Core::CCore_Exception&) {
        return 0;
    }
    std::vector<std::pair<int32_t, uint16_t>> numbers;
    for (const auto& [number, entry] : file.Get_Xref_Table()->Get_Entries())
        numbers.emplace_back(number, entry.kind == 1 ? entry.generation : 0);
    // Bounded so that one input cannot run for minutes.
    if (numbers.size() > 5000)
        numbers.resize(5000);
    for (const auto& [number, generation] : numbers) {
        Core::PDFObjectReference reference(static_cast<uint32_t>(number), generation);
        Core::PDFObject* value = file.LoadObjByRef(reference);
        if (auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(value)) {
            file.Decode_Stream(*stream);
            stream->FreeData();
        }
    }
    Core::PDFObjectReference missing(0x7FFFFFF0u, 0);
    file.LoadObjByRef(missing);
    return 0;
}
