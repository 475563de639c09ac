// zura search FILE TEXT [-p PAGES] [-i]: the lines of text that hold TEXT,
// each as "PAGE: LINE".
#include "../Commands.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace zura {

namespace {

// Rebuilds the lines of a document's text from its words and prints those that contain the wanted
// text. ForEachWord hands Run one word at a time; words of the same page, block and line are
// joined with single spaces, and flush tests and empties the line once it is complete. Folded
// lowers both sides of the comparison when case is ignored, so the line itself is printed with its
// own letters. Each line is tested alone, so text that runs over a line break is not found.
std::string Folded(std::string text, bool ignoreCase)
{
    if (ignoreCase) {
        std::transform(text.begin(), text.end(), text.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    return text;
}

int Run(const Invocation& invocation)
{
    const docprobe::Document document = OpenInput(invocation);
    const bool ignoreCase = invocation.Has("ignore-case");
    const std::string wanted = Folded(invocation.arguments[1], ignoreCase);
    // find places an empty string at position 0 of any line, so without this check each non-empty
    // line would be printed.
    if (wanted.empty()) {
        throw UsageError("the text to search for is empty");
    }
    const std::vector<int32_t> pages =
        PageList(invocation.ValueOr("pages", "all"), document.PageCount(), invocation.arguments[0]);
    Progress progress(invocation, "search", static_cast<int32_t>(pages.size()));
    int32_t done = 0;
    int64_t found = 0;
    std::string line;
    int32_t linePage = -1;
    int block = -1, lineNumber = -1;
    const auto flush = [&] {
        if (!line.empty() && Folded(line, ignoreCase).find(wanted) != std::string::npos) {
            std::cout << linePage + 1 << ": " << line << '\n';
            ++found;
        }
        line.clear();
    };
    for (const auto& [first, last] : PageRuns(pages)) {
        docprobe::ForEachWord(document, first - 1, last - 1, docprobe::FormText::Read, [&](const docprobe::Word& word) {
            // flush must run before the three position variables change, since it prints linePage,
            // the page of the line just finished.
            if (word.page != linePage || word.block != block || word.line != lineNumber) {
                flush();
                if (word.page != linePage && linePage != -1) {
                    progress.Step(++done);
                }
                linePage = word.page;
                block = word.block;
                lineNumber = word.line;
            }
            line += (line.empty() ? "" : " ") + word.text;
        });
        // The last line of a run has no following word to push it out.
        flush();
    }
    if (invocation.verbosity > 0) {
        std::cerr << invocation.arguments[0] << ": " << found << " lines found\n";
    }
    return kExitDone;
}

} // namespace

const CommandSpec kSearchCommand{"search", "FILE TEXT [-p PAGES] [-i]",
    "Print the lines of a PDF's text that hold TEXT, each after its page number.",
    {{"pages", 'p', "PAGES", "the pages to search, e.g. 1-3,5,N (default all)"},
        {"ignore-case", 'i', nullptr, "match letters of either case"}},
    2, 2, Run};

} // namespace zura
