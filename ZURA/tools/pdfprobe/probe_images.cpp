// pdfprobe images FILE [--password PW] [--pnm DIR]: one line per image drawn
// on each page, in content order (images drawn by form XObjects where the
// form or the soft mask that draws them is), then those of the appearances
// of the annotations a viewer shows (neither hidden nor NoView), as pdfimages
// lists them: "PAGE OBJNUM WIDTH HEIGHT COMPONENTS BPC FILTER", OBJNUM
// 0 for an inline image, FILTER the stream's filter ("none" without one). With
// --pnm, each 8-bit image of 1 or 3 components is written to DIR as
// img-NNN.pgm or .ppm (NNN its line number from 000) with its decoded
// samples as stored.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"
#include "probe_walk.h"

#include "content/ContentBytes.h"
#include "content/ContentStreamAdaptor.h"
#include "content/ContentStreamParser.h"
#include "content/ContentStreamException.h"
#include "cos/PDFObjectWrapper.h"
#include "cos/PDFObject.h"
#include "streams/FilterChain.h"
#include "graphics/Image.h"
#include "graphics/InlineImage.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "graphics/XObject.h"
#include "pages/PDFPage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>

namespace pdfprobe {
namespace {

// Forms drawn inside forms are followed this deep.
constexpr int kMaxFormDepth = 12;

struct ImageLister {
    int32_t page = 0;
    int line = 0;
    std::optional<std::string> pnmDir;

    void Report(uint32_t number, Core::Image* image, const std::string& filter)
    {
        if (!image)
            return;
        std::printf("%d %u %d %d %d %d %s\n", page, number, image->GetWidth(), image->GetHeight(),
            image->GetComponentCount(), image->GetBitsPerComponent(), filter.c_str());
        const int n = image->GetComponentCount();
        if (pnmDir && image->GetBitsPerComponent() == 8 && (n == 1 || n == 3) && !image->IsImageMask()
            && image->HasSamples()) {
            char name[32];
            std::snprintf(name, sizeof name, "img-%03d.%s", line, n == 1 ? "pgm" : "ppm");
            std::ofstream out(std::filesystem::path(*pnmDir) / name, std::ios::binary);
            out << (n == 1 ? "P5" : "P6") << '\n' << image->GetWidth() << ' ' << image->GetHeight() << "\n255\n";
            out.write(reinterpret_cast<const char*>(image->GetSamples()), image->GetDataSize());
        }
        ++line;
    }
};

class ImageTrace : public Core::ContentStreamAdaptor {
public:
    ImageTrace(ImageLister& lister, std::shared_ptr<Core::PageRepository> resources, Core::PDFFile& file, int depth)
        : lister_(lister), resources_(std::move(resources)), file_(file), depth_(depth)
    {
    }

    void InlineImage(const Core::PDFObjectDictionary& dictionary, const std::string& data) override
    {
        std::shared_ptr<Core::Image> image = Core::LoadInlineImage(dictionary, data, file_, *resources_);
        const Core::PDFObject* filter = dictionary.Get("F");
        if (!filter)
            filter = dictionary.Get("Filter");
        std::string name = "none";
        if (const auto* single = Core::PDFObjectCast<Core::PDFObjectName>(filter))
            name = single->GetValue();
        else if (const auto* array = Core::PDFObjectCast<Core::PDFObjectArray>(filter))
            if (const auto* last = Core::PDFObjectCast<Core::PDFObjectName>(array->Get(array->GetCount() - 1)))
                name = last->GetValue();
        const char* longName = Core::FilterLongName(name);
        lister_.Report(0, image.get(), longName ? longName : name);
    }

    void PaintXObject(const std::string& name) override
    {
        std::shared_ptr<Core::Resource> resource = resources_->GetResource(name, Core::ResourceKind::XObject);
        auto xobject = std::dynamic_pointer_cast<Core::XObject>(resource);
        if (!xobject)
            return;
        if (auto image = std::dynamic_pointer_cast<Core::XObjectImage>(xobject)) {
            const Core::PDFObjectReference* reference = image->GetReference();
            const char* filter = Core::FilterKindName(image->GetFilterKind());
            lister_.Report(reference ? reference->GetNumber() : 0, image->GetImage().get(), filter ? filter : "none");
            return;
        }
        auto form = std::dynamic_pointer_cast<Core::XObjectForm>(xobject);
        if (!form || depth_ >= kMaxFormDepth || !form->GetReference())
            return;
        const std::string content = Core::ReadContentBytes(file_.LoadObjByRef(*form->GetReference()), file_);
        Run(content, lister_, form->GetRepository(), file_, depth_ + 1);
    }

    // A soft mask's group is drawn when a graphics state that names it is
    // set, and the images it draws are drawn with it.
    void SetExtGState(const std::string& name) override
    {
        const auto& resources = resources_->GetResources();
        if (!resources || depth_ >= kMaxFormDepth)
            return;
        Core::PDFObjectDictionary* states = Core::GetDictionaryObject(resources->Get("ExtGState"), &file_);
        Core::PDFObjectDictionary* state = states ? Core::GetDictionaryObject(states->Get(name), &file_) : nullptr;
        Core::PDFObjectDictionary* mask = state ? Core::GetDictionaryObject(state->Get("SMask"), &file_) : nullptr;
        if (mask)
            RunStream(mask->Get("G"), lister_, resources_->GetRepository(), file_, depth_ + 1);
    }

    // The content of a stream that draws with its own resources (a soft
    // mask's group, an annotation's appearance).
    static void RunStream(Core::PDFObject* object, ImageLister& lister, Core::Repository& repository,
        Core::PDFFile& file, int depth)
    {
        auto* stream = Core::PDFObjectCast<Core::PDFObjectStream>(Core::ResolveObject(object, &file));
        if (!stream)
            return;
        auto own = std::make_shared<Core::PageRepository>(repository);
        if (Core::PDFObjectDictionary* dictionary = Core::GetDictionaryObject(stream->GetEntry("Resources"), &file))
            own->SetResources(std::shared_ptr<Core::PDFObjectDictionary>(dictionary->Clone()));
        try {
            Run(Core::ReadContentBytes(object, file), lister, own, file, depth);
        } catch (const std::runtime_error& e) {
            std::cerr << "pdfprobe: page " << lister.page << ": a stream drawn with its own resources: " << e.what()
                      << '\n';
        }
    }

    static void Run(const std::string& content, ImageLister& lister, std::shared_ptr<Core::PageRepository> resources,
        Core::PDFFile& file, int depth)
    {
        ImageTrace trace(lister, std::move(resources), file, depth);
        try {
            Core::ContentStreamParser parser(std::make_shared<Core::MemoryContentStream>(content), trace);
            parser.Run();
        } catch (const ContentStream::Exception& e) {
            std::cerr << "pdfprobe: page " << lister.page << ": the content ends in damage: " << e.what() << '\n';
        }
    }

private:
    ImageLister& lister_;
    std::shared_ptr<Core::PageRepository> resources_;
    Core::PDFFile& file_;
    int depth_;
};

} // namespace

int RunImages(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 1)
        throw UsageError("expected one FILE");
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    Core::PDFFile& file = document->GetFile();
    ImageLister lister;
    lister.pnmDir = parsed.Value("pnm");
    if (lister.pnmDir && !std::filesystem::is_directory(*lister.pnmDir))
        throw ProbeError("no such folder: " + *lister.pnmDir);
    for (int32_t index = 0; index < document->GetPageCount(); ++index) {
        lister.page = index + 1;
        const Core::PDFPage& leaf = document->PageObject(index);
        std::shared_ptr<Core::PageRepository> resources =
            MakePageResources(*document, PageResourceDictionary(leaf, file));
        ImageTrace::Run(Core::ReadContentBytes(leaf.GetContents(), file), lister, resources, file, 0);
        // A viewer draws the annotations it shows over the page, each with
        // its appearance stream's resources.
        for (Core::PDFObject* appearance : AnnotationAppearances(leaf, file, Annotations::Shown))
            ImageTrace::RunStream(appearance, lister, *document->GetRepository(), file, 1);
    }
    return 0;
}

} // namespace pdfprobe
