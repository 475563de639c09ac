// Fuzz target over the loading of PDF functions and colour spaces: the
// input is up to eight object bodies separated by lines "%%", numbered from
// 10 in a small valid file, so that mutations reach the loaders rather than
// the file parser. Each object is loaded as a function (evaluated on a few
// inputs and saved) and as a colour space (converted and saved). Loading may
// end in a core exception and a calculator in std::runtime_error; nothing
// else may escape, crash, hang or leak.
#include "pdf_test_writer.h"

#include "base/Core_Exception.h"
#include "document/Document.h"
#include "graphics/ColorSpace.h"
#include "graphics/Function.h"
#include "resources/Repository.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class FuzzDocument : public Core::Document {
public:
    bool Authenticate() override { return GetFile().Authenticate(u""); }
};

std::string MakeFile(const std::string& input)
{
    PdfTestWriter writer;
    writer.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    writer.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    writer.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>");
    size_t start = 0;
    for (int number = 10; number < 18 && start <= input.size(); ++number) {
        size_t end = input.find("\n%%\n", start);
        if (end == std::string::npos)
            end = input.size();
        writer.Object(number, input.substr(start, end - start));
        start = end + 4;
    }
    return writer.Bytes("/Root 1 0 R");
}

void Exercise(Core::Repository& repository, int number)
{
    Core::PDFObjectReference reference(static_cast<uint32_t>(number), 0);
    try {
        if (auto function = Core::Function::Create(&reference, &repository.GetFile())) {
            std::vector<float> inputs(static_cast<size_t>(function->m));
            for (float x : {-1.0f, 0.0f, 0.37f, 1.0f, 1e9f}) {
                std::fill(inputs.begin(), inputs.end(), x);
                function->Evaluate(inputs);
            }
            function->Save(repository);
        }
    } catch (const Core::CCore_Exception&) {
    } catch (const std::runtime_error&) {
    }
    try {
        if (auto space = repository.GetColorSpace(&reference, nullptr)) {
            const int32_t count = space->GetComponentCount();
            space->ToRgb(space->GetInitialColor());
            std::vector<float> high(static_cast<size_t>(count), 1e6f);
            space->ToRgb(high);
            std::vector<uint8_t> samples(static_cast<size_t>(count > 0 ? count : 1) * 4);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<uint8_t>(i * 67);
            uint8_t rgb[12];
            space->SamplesToRgb(samples.data(), 4, 1, rgb);
            std::vector<float> back(static_cast<size_t>(count > 0 ? count : 1));
            space->FromRgb(0x336699, 1, back.data());
            space->Save(repository);
        }
    } catch (const Core::CCore_Exception&) {
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string bytes = MakeFile(std::string(reinterpret_cast<const char*>(data), size));
    const int fd = memfd_create("fuzz_colour", 0);
    if (fd < 0)
        return 0;
    if (write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        FuzzDocument document;
        try {
            if (document.Load(std::u16string(path.begin(), path.end()), {}, nullptr)) {
                for (int number = 10; number < 18; ++number)
                    Exercise(*document.GetRepository(), number);
            }
        } catch (const Core::CCore_Exception&) {
        } catch (const std::runtime_error&) {
        }
    }
    close(fd);
    return 0;
}
