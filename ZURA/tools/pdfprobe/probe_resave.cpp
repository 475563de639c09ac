// pdfprobe resave FILE OUT [--password PW] [--optimize-images TARGET THRESHOLD COMPRESSION]
//     [--keep-content]:
// loads the content of every page into page elements, marks every page's
// content changed and saves the document to OUT, so that each page's
// content is written anew from its elements. Prints one line per page: the
// page number and the number of top-level elements, followed by " kept" for
// a page whose content could not be read completely (its streams stay as
// they are).
// With --optimize-images the save is an optimised save: colour and
// greyscale images drawn above THRESHOLD pixels per inch (as the rewritten
// content draws them) are downsampled to TARGET by area average and written
// with COMPRESSION (0 keeps each image's filter, 1 JPEG 2000, 2 or 4 JPEG,
// 3 Flate).
// With --keep-content the pages are loaded but not marked changed: the
// optimised save then writes only their resources anew, as it does for the
// pages of a document nobody edited.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "document/OptimizedSaveSettings.h"
#include "pages/Page.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace pdfprobe {

namespace {

uint32_t Resolution(const std::string& text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 1 || value > 100000)
        throw UsageError("a resolution is a whole number from 1 to 100000");
    return uint32_t(value);
}

// The settings of --optimize-images TARGET THRESHOLD COMPRESSION, if given.
std::optional<Core::ImageKindOptimizeSettings> ImageSettings(const zura::Invocation& args)
{
    const std::vector<std::string>& values = args.All("optimize-images");
    if (values.empty())
        return std::nullopt;
    Core::ImageKindOptimizeSettings settings;
    settings.downsampleMethod = 1;
    settings.targetResolution = Resolution(values[0]);
    settings.thresholdResolution = Resolution(values[1]);
    const std::string& compression = values[2];
    if (compression.size() != 1 || compression[0] < '0' || compression[0] > '4')
        throw UsageError("COMPRESSION is 0 to 4");
    settings.compression = compression[0] - '0';
    return settings;
}

// Puts the optimised save in force for as long as it lives.
class OptimizedSave {
public:
    explicit OptimizedSave(const Core::ImageKindOptimizeSettings& kind)
    {
        Core::ImageOptimizeSettings images;
        images.enabled = true;
        images.color = kind;
        images.grayscale = kind;
        Core::OptimizedSaveManager::Instance().SetImageSettings(images);
        Core::OptimizedSaveManager::Instance().SetInForce(true);
    }
    ~OptimizedSave() { Core::OptimizedSaveManager::Instance().Reset(); }
    OptimizedSave(const OptimizedSave&) = delete;
    OptimizedSave& operator=(const OptimizedSave&) = delete;
};

} // namespace

int RunResave(const zura::Invocation& args)
{
    const std::optional<Core::ImageKindOptimizeSettings> images = ImageSettings(args);
    const bool keepContent = args.Has("keep-content");
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 2)
        throw UsageError("expected FILE and OUT");
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.arguments[0], parsed.Password());
    for (int32_t index = 0; index < document->GetPageCount(); ++index) {
        std::shared_ptr<Core::Page> page = document->GetPageWithoutLoad(index);
        page->EnsureLoaded();
        size_t count = 0;
        {
            Core::SequenceReadLock content(page);
            count = content.Get() ? content->GetChildren().size() : 0;
        }
        if (!keepContent)
            page->SetModified(true);
        std::cout << index + 1 << ' ' << count << (page->IsContentIncomplete() ? " kept" : "") << '\n';
    }
    std::optional<OptimizedSave> optimized;
    if (images)
        optimized.emplace(*images);
    const int32_t result = document->Save(Core::Utf8ToWString(parsed.arguments[1]), false, SaveContext(), {});
    if (result != Core::Document::SaveOk)
        throw ProbeError("the document could not be saved (result " + std::to_string(result) + ")");
    return 0;
}

} // namespace pdfprobe
