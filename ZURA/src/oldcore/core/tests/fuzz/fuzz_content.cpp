// Fuzz target over the content-stream parser and the page-element builder:
// arbitrary bytes as a page's content. First they are parsed into an adaptor
// that writes out every argument it is handed (so that every operand object
// is read while it is alive); then they are built into page elements over a
// small document whose page lists a font, an ExtGState, an optional-content
// group, an image, a shading, a pattern and a colour space, and the elements
// are written back. A parse may end in a ContentStream::Exception; nothing else may
// escape, crash, hang or leak.
#include "content_trace.h"
#include "fuzz_make_pdf.h"
#include "fuzz_open_pdf.h"

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "content/ContentStreamLexer.h"
#include "content/ContentStreamParser.h"
#include "content/ContentStreamException.h"
#include "content/PageElementSequence.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

// The document the content is built over, made once.
class ContentDocument {
public:
    ContentDocument()
    {
        const std::u16string paths[3] = {Core::Utf8ToWString(ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
        Core::SetResourcePaths(paths);
        const std::map<int, std::string> objects = {
            {1, "<</Type/Catalog/Pages 2 0 R>>"},
            {2, "<</Type/Pages/Count 1/Kids[3 0 R]>>"},
            {3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources 4 0 R>>"},
            {4,
                "<</Font<</F1 10 0 R/F2 11 0 R>>/ExtGState<</GS1 12 0 R>>/Properties<</oc1 13 0 R>>"
                "/XObject<</Im1 14 0 R>>/Shading<</Sh1 15 0 R>>/Pattern<</P1 16 0 R>>"
                "/ColorSpace<</CS0[/Indexed/DeviceRGB 1<000000FFFFFF>]>>>>"},
            {10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
            {11, "<</Type/Font/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding>>"},
            {12, "<</Type/ExtGState/LW 2/CA 0.5/ca 0.5/Font[11 0 R 9]/D[[3 1]0]>>"},
            {13, "<</Type/OCG/Name(Layer)>>"},
            {14,
                "<</Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8"
                "/Length 4>>stream\n\x00\x40\x80\xff\nendstream"},
            {15,
                "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]"
                "/Function<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 1 1]/N 1>>>>"},
            {16, "<</PatternType 2/Shading 15 0 R>>"},
        };
        const std::string pdf = fuzz::MakePdf(objects);
        memory_ = std::make_unique<fuzz::MemoryFile>(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
        ok_ = memory_->Ok() && document_.Load(memory_->Path(), {}, nullptr);
        if (ok_) {
            Core::PDFObjectReference reference(4, 0);
            resources_ = Core::PDFObjectCast<Core::PDFObjectDictionary>(document_.GetFile().LoadObjByRef(reference));
        }
    }

    // Page resources over the document, as a page makes them when it loads.
    std::shared_ptr<Core::PageRepository> NewResources()
    {
        auto resources = std::make_shared<Core::PageRepository>(*document_.GetRepository());
        if (resources_)
            resources->SetResources(std::shared_ptr<Core::PDFObjectDictionary>(resources_->Clone()));
        return resources;
    }

    bool Ok() const { return ok_ && resources_; }
    Core::PDFFile& File() { return document_.GetFile(); }

private:
    std::unique_ptr<fuzz::MemoryFile> memory_;
    fuzz::Document document_;
    bool ok_ = false;
    Core::PDFObjectDictionary* resources_ = nullptr;
};

void BuildAndWrite(const uint8_t* data, size_t size)
{
    static ContentDocument document;
    if (!document.Ok())
        return;
    auto resources = document.NewResources();
    Core::PDFObjectStream stream{Core::PDFObjectDictionary{}};
    stream.SetData(data, static_cast<int32_t>(size));
    stream.SetLoadState(Core::ESLS_Decrypted);
    try {
        bool cmapMissing = false;
        auto sequence = Core::PageElementSequence::LoadFromContents(&stream, resources, &cmapMissing);
        Core::CMemory_Output_Buffer out;
        Core::WrittenStateStack stack;
        sequence->Save(out, resources, stack, &document.File());
        Core::CloseOpenStates(out, stack);
        (void)sequence->GetBBox();
    } catch (const Core::CCore_Exception&) {
        // A resource that cannot be loaded or written.
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    pdfprobe::ContentTrace trace;
    try {
        Core::ParseContentStream(
            std::make_shared<Core::MemoryContentStream>(reinterpret_cast<const char*>(data), size), trace);
    } catch (const ContentStream::Exception&) {
        // Damage outside an operator ends the parse.
    }
    BuildAndWrite(data, size);
    return 0;
}
