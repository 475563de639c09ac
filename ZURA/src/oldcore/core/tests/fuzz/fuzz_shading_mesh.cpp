// Fuzz target over the decoding of mesh shadings: the input is one line of
// stream dictionary entries (ShadingType, bit sizes, Decode, ColorSpace,
// Function ...), a line "%%", then the stream's bytes. The stream becomes
// object 10 of a small valid file and is loaded as a shading (and through a
// shading pattern, object 11), so that mutations reach the bit reader and
// the unit rules rather than the file parser. Every vertex and patch is
// then read back and the shading saved. Loading may end in a core exception
// or std::runtime_error; nothing else may escape, crash, hang or leak.
#include "fuzz_open_pdf.h"
#include "pdf_test_writer.h"

#include "graphics/Pattern.h"
#include "resources/Repository.h"
#include "graphics/Shading.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

std::string MakeFile(const std::string& input)
{
    const size_t split = input.find("\n%%\n");
    const std::string entries = input.substr(0, split);
    const std::string data = split == std::string::npos ? std::string() : input.substr(split + 4);
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>");
    writer.Object(10, "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream");
    writer.Object(11, "<</PatternType 2/Shading 10 0 R>>");
    return writer.Bytes("/Root 1 0 R");
}

// Reads every stored value, as the renderer would.
float Touch(const Core::Shading& shading)
{
    float sum = shading.GetBBox().x2;
    if (auto* triangles = dynamic_cast<const Core::ShadingGouraud*>(&shading)) {
        for (const Core::ShadingVertex& vertex : triangles->vertices) {
            sum += vertex.x + vertex.y;
            for (float component : vertex.components)
                sum += component;
        }
    } else if (auto* mesh = dynamic_cast<const Core::ShadingPatch*>(&shading)) {
        for (const auto& patch : mesh->patches) {
            for (int k = 0; k < 16; ++k)
                sum += patch->x[k] + patch->y[k];
            for (const auto& color : patch->colors) {
                for (float component : color)
                    sum += component;
            }
        }
    }
    return sum;
}

// Load failures are core exceptions or runtime errors; WithDocument ends
// the input quietly on them.
void Exercise(Core::Repository& repository)
{
    Core::PDFObjectReference shadingReference(10, 0);
    Core::PDFObjectReference patternReference(11, 0);
    if (auto shading = repository.GetShading(&shadingReference, nullptr)) {
        volatile float sink = Touch(*shading);
        (void)sink;
        shading->Save(repository);
    }
    if (auto pattern = repository.GetPattern(&patternReference, nullptr))
        pattern->Save(repository);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string bytes = MakeFile(std::string(reinterpret_cast<const char*>(data), size));
    fuzz::WithDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
        [](Core::Document& document) { Exercise(*document.GetRepository()); });
    return 0;
}
