// zura render FILE [-p PAGES] [-r DPI] [-o OUT] [--annots]: each page as a
// PNG image, drawn by the render service. OUT may hold %d for the page
// number; by default FILE's name with -N.png.
#include "../Commands.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace zura {

namespace {

std::string PagePath(const std::string& pattern, int32_t page, bool several)
{
    if (const size_t at = pattern.find("%d"); at != std::string::npos) {
        return pattern.substr(0, at) + std::to_string(page) + pattern.substr(at + 2);
    }
    if (!several) {
        return pattern;
    }
    const std::filesystem::path path(pattern);
    return (path.parent_path() / (path.stem().string() + "-" + std::to_string(page) + path.extension().string()))
        .string();
}

// A folder beside the outputs for the pages as they are drawn, removed at
// the end.
class WorkFolder {
public:
    explicit WorkFolder(const std::filesystem::path& beside)
    {
        std::string pattern = (beside / ".zura-render-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw Failure(beside.string() + ": cannot write there: " + Cause(errno));
        }
        path_ = pattern;
    }
    ~WorkFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

int Run(const Invocation& invocation)
{
    const std::string& input = invocation.arguments[0];
    int32_t count = 0;
    {
        const docprobe::Document document = OpenInput(invocation);
        count = document.PageCount();
    }
    const std::vector<int32_t> pages = PageList(invocation.ValueOr("pages", "1-N"), count, input);
    const int32_t dpi = invocation.Number("resolution", 72, 1, 2400);
    const std::string pattern = invocation.ValueOr("output", std::filesystem::path(input).stem().string() + "-%d.png");
    const bool several = pages.size() > 1;
    // Every target is checked before the first page is drawn.
    std::vector<std::string> targets;
    for (int32_t page : pages) {
        targets.push_back(PagePath(pattern, page, several));
        OutputFile check(targets.back());
    }
    const std::filesystem::path folder = std::filesystem::path(targets[0]).parent_path();
    const WorkFolder work(folder.empty() ? "." : folder);
    for (const auto& [first, last] : PageRuns(pages)) {
        std::vector<std::string> words = {input, std::to_string(first) + "-" + std::to_string(last), "--dpi",
            std::to_string(dpi), "--out", work.path()};
        AddPassword(words, invocation);
        if (invocation.Has("annots")) {
            words.push_back("--annots");
        }
        RunVerb(docprobe::RunRender, words);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string drawn = work.path() + "/page-" + std::to_string(pages[i]) + ".png";
        if (std::rename(drawn.c_str(), targets[i].c_str()) != 0) {
            throw Failure(targets[i] + ": cannot put the image in place: " + Cause(errno));
        }
    }
    return kExitDone;
}

} // namespace

const CommandSpec kRenderCommand{"render", "FILE [-p PAGES] [-r DPI] [-o OUT] [--annots]",
    "Draw pages of a PDF as PNG images (8-bit RGB on white).",
    {{"pages", 'p', "PAGES", "the pages, e.g. 1-3,5,N (default all)"},
        {"resolution", 'r', "DPI", "pixels per inch, 1 to 2400 (default 72)"},
        {"output", 'o', "OUT", "the image file; %d stands for the page number (default FILE-%d.png)"},
        {"annots", 0, nullptr, "draw the annotations' appearances over the pages"}},
    1, 1, Run};

} // namespace zura
