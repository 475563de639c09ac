// pdfprobe colour FILE PAGE [--password PW]: each colour the content of page
// PAGE (1-based) sets, in order, one per line: "fill" or "stroke", the
// family of the colour space, the components, and the RGB bytes the core
// converts the colour to (relative colorimetric intent):
//   fill DeviceCMYK 0.2 0.4 0.6 0.1 193 150 110
// The colour profiles are read from the resource root next to the program
// (../resources), or from ZURA_RESOURCE_ROOT when it is set.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"
#include "content/ContentBytes.h"
#include "content/ContentStreamAdaptor.h"
#include "content/ContentStreamParser.h"
#include "content/ContentStreamException.h"
#include "cos/PDFObjectWrapper.h"
#include "graphics/ColorSpace.h"
#include "graphics/DefaultProfiles.h"
#include "resources/PageRepository.h"
#include "pages/PDFPage.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace pdfprobe {

namespace {

// Replays a page's content through a parser that reports each operator to ColourPrinter, which
// follows the current fill and stroke colour spaces and writes a line whenever a colour is set.
// RunColour first loads the colour profiles, then opens the page and gathers its resources, which
// the printer needs to look up named spaces. The lines collect in the printer and go to standard
// output after the parser has stopped, so what was read before damaged content is still printed.
const char* FamilyName(int32_t family)
{
    // A name's position is the number of its family, so 2 gives DeviceCMYK. The order must follow
    // those numbers, and the limit of 10 below must grow with the table.
    static const char* const names[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB", "Lab", "ICCBased",
        "Indexed", "Pattern", "Separation", "DeviceN"};
    return family >= 0 && family <= 10 ? names[family] : "Unknown";
}

std::string ResourceRoot()
{
    // A variable that is set but empty counts as not set.
    if (const char* root = std::getenv("ZURA_RESOURCE_ROOT"); root && *root)
        return root;
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. If the
    // link cannot be read, the result is a path relative to the working directory.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "resources";
    std::string exe(path, static_cast<size_t>(length));
    // Cuts off the program's name: /opt/tool/bin/pdfprobe gives /opt/tool/bin/../resources.
    return exe.substr(0, exe.rfind('/')) + "/../resources";
}

void InitColour()
{
    const std::u16string paths[3] = {Core::Utf8ToWString(ResourceRoot()), u"/tmp", u"/tmp"};
    // The paths are set before the profiles are loaded, since the profiles are looked up under
    // them.
    Core::SetResourcePaths(paths);
    std::vector<std::string> missing;
    // The list of missing names may be empty even on failure, so it is tested before its first
    // entry is used.
    if (!Core::InitColorProfiles(&missing))
        throw ProbeError("cannot read the colour profile " + (missing.empty() ? std::string() : missing[0]));
}

// Six significant digits without trailing zeros, so that a float such as 0.2 prints as 0.2 and not
// with its rounding error.
std::string Number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value));
    return buffer;
}

class ColourPrinter : public Core::ContentStreamAdaptor {
public:
    explicit ColourPrinter(std::shared_ptr<Core::PageRepository> resources) : resources_(std::move(resources))
    {
        // Both spaces start as DeviceGray, so a colour set before any space is chosen can be
        // printed. The initial colour itself gives no line, as nothing has set it.
        stack_.push_back({Core::ColorSpaceDeviceGray::Get(), Core::ColorSpaceDeviceGray::Get()});
    }

    void SaveGraphicsState() override { stack_.push_back(stack_.back()); }
    void RestoreGraphicsState() override
    {
        // The bottom entry is never removed. Content that restores more often than it saves would
        // otherwise leave the stack empty, and Space reads its last entry.
        if (stack_.size() > 1)
            stack_.pop_back();
    }

    // Choosing a space prints nothing; a line comes only with the next colour. An unknown name
    // stores null, and colours set in that space are then skipped until another space is chosen or
    // an earlier state restored.
    void SetStrokeColorSpace(const std::string& name) override { Space(false) = Lookup(name); }
    void SetFillColorSpace(const std::string& name) override { Space(true) = Lookup(name); }
    void SetStrokeColor(const std::vector<float>& c) override { Print(false, c); }
    void SetFillColor(const std::vector<float>& c) override { Print(true, c); }
    // The pattern's name is not printed, only the components given with it.
    void SetStrokePatternColor(const std::vector<float>& c, const std::string&) override { Print(false, c); }
    void SetFillPatternColor(const std::vector<float>& c, const std::string&) override { Print(true, c); }
    void SetStrokeGray(float g) override { Device(false, Core::ColorSpaceDeviceGray::Get(), {g}); }
    void SetFillGray(float g) override { Device(true, Core::ColorSpaceDeviceGray::Get(), {g}); }
    void SetStrokeRgb(float r, float g, float b) override
    {
        Device(false, Core::ColorSpaceDeviceRgb::Get(), {r, g, b});
    }
    void SetFillRgb(float r, float g, float b) override { Device(true, Core::ColorSpaceDeviceRgb::Get(), {r, g, b}); }
    void SetStrokeCmyk(float c, float m, float y, float k) override
    {
        Device(false, Core::ColorSpaceDeviceCmyk::Get(), {c, m, y, k});
    }
    void SetFillCmyk(float c, float m, float y, float k) override
    {
        Device(true, Core::ColorSpaceDeviceCmyk::Get(), {c, m, y, k});
    }

    std::string Text() const { return out_.str(); }

private:
    using Spaces = std::pair<std::shared_ptr<Core::ColorSpace>, std::shared_ptr<Core::ColorSpace>>;

    // The first of the pair is the fill space, the second the stroke space. The reference points
    // into the stack, so it must not be held across a save or restore.
    std::shared_ptr<Core::ColorSpace>& Space(bool fill) { return fill ? stack_.back().first : stack_.back().second; }

    std::shared_ptr<Core::ColorSpace> Lookup(const std::string& name)
    {
        auto space =
            std::dynamic_pointer_cast<Core::ColorSpace>(resources_->GetResource(name, Core::ResourceKind::ColorSpace));
        // The message goes to the error stream, so that standard output holds nothing but colour
        // lines.
        if (!space)
            std::cerr << "pdfprobe: no colour space " << name << '\n';
        return space;
    }

    void Device(bool fill, std::shared_ptr<Core::ColorSpace> space, const std::vector<float>& components)
    {
        // The space is replaced before printing because Print reads it from the stack. It also
        // stays in force, so a later colour without a space of its own is taken in it.
        Space(fill) = std::move(space);
        Print(fill, components);
    }

    void Print(bool fill, const std::vector<float>& components)
    {
        const std::shared_ptr<Core::ColorSpace>& space = Space(fill);
        if (!space)
            return;
        // A pattern's components belong to its underlying space, so that one converts them, while
        // the line still names the family Pattern. Without an underlying space the colour is
        // printed as 0 0 0.
        std::shared_ptr<Core::ColorSpace> converting = space;
        if (space->GetFamily() == Core::ColorSpace::Pattern) {
            converting = static_cast<Core::ColorSpacePattern&>(*space).GetUnderlying();
        }
        uint32_t rgb = 0xFF000000u;
        if (converting)
            rgb = converting->ToRgb(components, Core::IntentRelativeColorimetric);
        out_ << (fill ? "fill " : "stroke ") << FamilyName(space->GetFamily());
        for (float value : components)
            out_ << ' ' << Number(value);
        // Only the low 24 bits are printed: 0xFFC1966E gives 193 150 110.
        out_ << ' ' << ((rgb >> 16) & 0xFF) << ' ' << ((rgb >> 8) & 0xFF) << ' ' << (rgb & 0xFF) << '\n';
    }

    std::shared_ptr<Core::PageRepository> resources_;
    std::vector<Spaces> stack_;
    std::ostringstream out_;
};

} // namespace

int RunColour(const zura::Invocation& args)
{
    const Arguments parsed = ParseFileAndPage(args);
    InitColour();
    const OpenedPage opened = OpenPage(parsed);
    Core::PDFFile& file = opened.document->GetFile();
    std::shared_ptr<Core::PageRepository> resources =
        MakePageResources(*opened.document, PageResourceDictionary(*opened.page, file));
    const std::string bytes = Core::ReadContentBytes(opened.page->GetContents(), file);
    ColourPrinter printer(resources);
    // Damage ends the reading but not the command: the message goes to the error stream, the lines
    // gathered so far are printed, and the command still returns 0.
    try {
        Core::ContentStreamParser parser(std::make_shared<Core::MemoryContentStream>(bytes), printer);
        parser.Run();
    } catch (const ContentStream::Exception& e) {
        std::cerr << "pdfprobe: the content ends in damage: " << e.what() << '\n';
    }
    std::cout << printer.Text();
    return 0;
}

} // namespace pdfprobe
