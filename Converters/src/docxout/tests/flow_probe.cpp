// flow_probe IN OUT: converts a PDF into a DOCX with the Word converter's
// driver, its pages' text assembled into blocks by the core's text model
// first (a stand-in for the framework's page text placement, so that the
// main flow can be checked against real files). Prints the result code.
#include "docxout/WordConverter.h"

#include "content/PageElement.h"
#include "content/PageElementSequence.h"
#include "content/TextObject.h"
#include "text/ElementsExtractor.h"
#include "text/TextBlockAssembler.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The page's phrases gathered into runs by orientation.
class RunCollector : public Core::ElementsExtractor, public Core::PageElementVisitor {
public:
    void OnRunClosed(const std::shared_ptr<Core::PhrasesStoreWrapper>&) override {}
    void VisitTextObject(const std::shared_ptr<Core::TextObject>& element) override
    {
        ProcessTextObject(*element, runs);
    }
    Core::TextOrientationMap runs;
};

class TextPlacingConverter : public Converter::WordConverter::Converter {
public:
    using Converter::Converter;
    void ExportPage(::Converter::PageContext& context) override
    {
        // Only where the page text placement left the page without text
        // blocks: a second copy of each block would stand over the first
        // as a floating frame.
        if (context.sequence && context.textList.empty()) {
            RunCollector collector;
            collector.VisitSequence(context.sequence);
            Core::TextBlockAssembler assembler;
            assembler.AssembleTextBlocks(context.textList, collector.runs, nullptr);
        }
        Converter::ExportPage(context);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: flow_probe IN OUT [FIRST LAST]\n");
        return 2;
    }
    const std::u16string input = Wide(std::filesystem::absolute(argv[1]).string());
    const std::u16string output = Wide(std::filesystem::absolute(argv[2]).string());
    const std::u16string temp = Wide(std::filesystem::temp_directory_path().string());
    const std::u16string app = Wide(ZURA_BINARY_DIR);
    Converter::ConvertParameters parameters;
    parameters.inputPath = input.c_str();
    parameters.firstPage = argc > 4 ? static_cast<uint32_t>(std::stoul(argv[3]) - 1) : 0;
    parameters.lastPage = argc > 4 ? static_cast<uint32_t>(std::stoul(argv[4]) - 1) : 0xFFFFFFFFu;
    parameters.password = u"";
    parameters.applicationDataFolder = temp.c_str();
    parameters.temporaryFolder = temp.c_str();
    parameters.applicationFolder = app.c_str();
    parameters.outputPath = output.c_str();
    TextPlacingConverter converter(parameters);
    const int32_t result = converter.Run();
    std::printf("result 0x%X\n", static_cast<unsigned>(result));
    return result == 0 ? 0 : 1;
}
