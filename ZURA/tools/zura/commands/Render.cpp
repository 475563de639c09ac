// zura render FILE [-p PAGES] [-r DPI] [-o OUT] [--annots]: each page as a
// PNG image, drawn by the render service. OUT may hold %d for the page
// number; by default FILE's name with -N.png.
#include "../Commands.h"

#include <unistd.h>

#include <algorithm>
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

// The page count the page list is checked against. The count reads the
// whole page tree; a list of plain page numbers whose highest page exists
// needs no more than that page, which is as far as drawing it reads.
int32_t CountFor(const std::string& spec, const docprobe::Document& document)
{
    int32_t highest = 0;
    size_t start = 0;
    while (start < spec.size()) {
        const size_t end = std::min(spec.find_first_of(",-", start), spec.size());
        const std::string word = spec.substr(start, end - start);
        // "N", "all", an open range or anything but digits: the real count.
        if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) {
            return document.PageCount();
        }
        highest = std::max(highest, static_cast<int32_t>(std::stoi(word)));
        start = end + 1;
    }
    if (spec.empty() || spec.back() == ',' || spec.back() == '-' || !docprobe::HasPage(document.get(), highest)) {
        return document.PageCount();
    }
    return highest;
}

int Run(const Invocation& invocation)
{
    const std::string& input = invocation.arguments[0];
    const std::string spec = invocation.ValueOr("pages", "1-N");
    // One open serves the count and the drawing. The console logger takes
    // the drawing's diagnostics only: a file that does not open is told in
    // the command's own one-line message, not in the core's log lines.
    const docprobe::Document document = OpenInput(invocation);
    docprobe::UseConsoleLogger();
    const int32_t count = CountFor(spec, document);
    // A page named twice ("1,1", "1-3,2") is drawn once, to one file.
    std::vector<int32_t> pages;
    std::vector<bool> named(static_cast<size_t>(count) + 1);
    for (int32_t page : PageList(spec, count, input)) {
        if (!named[static_cast<size_t>(page)]) {
            named[static_cast<size_t>(page)] = true;
            pages.push_back(page);
        }
    }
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
        docprobe::RenderPages(document.get(), first, last, dpi, work.path(), invocation.Has("annots"));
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
