// pdfprobe shadings FILE [--password PW]: every shading a page's resources
// name, directly under /Shading or through a shading pattern, also those
// of the form XObjects, tiling patterns, Type 3 fonts and annotation
// appearances the page draws from, once per page and object, one per line:
//   PAGE OBJNUM TYPE X1 Y1 X2 Y2 [COUNT]
// OBJNUM is 0 for a direct shading; X1 ... Y2 is the shading's bounding
// box (all 0 when it has none); COUNT, for mesh shadings only, is the
// number of vertices in the triangle strip (types 4 and 5) or of patches
// (types 6 and 7). A shading that cannot be loaded is reported on stderr
// and left out.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"
#include "probe_walk.h"

#include "cos/PDFObjectWrapper.h"
#include "cos/PDFObject.h"
#include "file/PDFFile.h"
#include "resources/PageRepository.h"
#include "graphics/Pattern.h"
#include "resources/Repository.h"
#include "graphics/Shading.h"
#include "pages/PDFPage.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <set>
#include <sstream>

namespace pdfprobe {

namespace {

std::string Number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value));
    return buffer;
}

class ShadingLister {
public:
    ShadingLister(Core::Repository& repository, int32_t page) : repository_(repository), page_(page) {}

    // The shadings a Resources dictionary names, directly or through a
    // shading pattern.
    void List(Core::PDFObjectDictionary& resources)
    {
        auto holder = std::make_shared<Core::PageRepository>(repository_);
        holder->SetResources(std::shared_ptr<Core::PDFObjectDictionary>(resources.Clone()));
        for (const std::string& name : Names(resources.Get("Shading"))) {
            if (auto shading = Load<Core::Shading>(*holder, name, Core::ResourceKind::Shading))
                Print(*shading);
        }
        for (const std::string& name : Names(resources.Get("Pattern"))) {
            auto pattern = Load<Core::Pattern>(*holder, name, Core::ResourceKind::Pattern);
            if (auto* shading = dynamic_cast<Core::PatternShading*>(pattern.get()); shading && shading->shading)
                Print(*shading->shading);
        }
    }

    std::string Text() const { return out_.str(); }

private:
    std::vector<std::string> Names(Core::PDFObject* category) const
    {
        std::vector<std::string> names;
        if (auto* dictionary = Core::GetDictionaryObject(category, &repository_.GetFile())) {
            for (const auto& entry : dictionary->GetEntries())
                names.push_back(entry.first);
        }
        return names;
    }

    template <class T>
    std::shared_ptr<T> Load(Core::PageRepository& holder, const std::string& name, Core::ResourceKind kind)
    {
        try {
            return std::dynamic_pointer_cast<T>(holder.GetResource(name, kind));
        } catch (const std::exception& e) {
            std::cerr << "pdfprobe: page " << page_ << ' ' << name << ": " << e.what() << '\n';
            return nullptr;
        }
    }

    void Print(const Core::Shading& shading)
    {
        const uint32_t number = shading.GetReference() ? shading.GetReference()->GetNumber() : 0;
        if (number && !printed_.insert(number).second)
            return;
        const Math::Rectangle box = shading.GetBBox();
        out_ << page_ << ' ' << number << ' ' << shading.GetShadingType() << ' ' << Number(box.x1) << ' '
             << Number(box.y1) << ' ' << Number(box.x2) << ' ' << Number(box.y2);
        if (auto* triangles = dynamic_cast<const Core::ShadingGouraud*>(&shading))
            out_ << ' ' << triangles->vertices.size();
        else if (auto* patches = dynamic_cast<const Core::ShadingPatch*>(&shading))
            out_ << ' ' << patches->patches.size();
        out_ << '\n';
    }

    Core::Repository& repository_;
    int32_t page_;
    std::set<uint32_t> printed_;
    std::ostringstream out_;
};

} // namespace

int RunShadings(const zura::Invocation& args)
{
    std::unique_ptr<ProbeDocument> document = OpenFileArgument(args, "expected FILE");
    Core::PDFFile& file = document->GetFile();
    for (int32_t index = 0; index < document->GetPageCount(); ++index) {
        ShadingLister lister(*document->GetRepository(), index + 1);
        ResourceWalker walker(file, [&](Core::PDFObjectDictionary& resources) { lister.List(resources); });
        walker.WalkPage(document->PageObject(index));
        std::cout << lister.Text();
    }
    return 0;
}

} // namespace pdfprobe
