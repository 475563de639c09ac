// zura text FILE [-p PAGES] [-o OUT]: the text of the pages in reading
// order, a line of text a line, a blank line between blocks and a form feed
// after each page (as pdftotext writes it).
#include "../Commands.h"

#include <fstream>
#include <iostream>

namespace zura {

namespace {

// Writes the words of the chosen pages as plain text, and Run picks the stream: standard output,
// or a temporary file that takes the target's place after a complete write. WriteText keeps the
// current page, block and line, and derives the separators from the changes between one word and
// the next. endPages closes pages up to a given one, which gives pages without words their form
// feed too.
void WriteText(const docprobe::Document& document, const std::vector<int32_t>& pages, std::ostream& out,
    const Invocation& invocation)
{
    Progress progress(invocation, "text", static_cast<int32_t>(pages.size()));
    int32_t done = 0;
    for (const auto& [first, last] : PageRuns(pages)) {
        // Runs count pages from 1 and words from 0. For the run 3-5, page starts at 2 and
        // endPages(5) after the walk closes 2, 3 and 4, giving three form feeds.
        int32_t page = first - 1;
        int block = -1, line = -1;
        bool lineOpen = false;
        const auto endPages = [&](int32_t upTo) {
            for (; page < upTo; ++page) {
                if (lineOpen) {
                    out << '\n';
                    lineOpen = false;
                }
                out << '\f';
                progress.Step(++done);
            }
        };
        docprobe::ForEachWord(document, first - 1, last - 1, docprobe::FormText::Read, [&](const docprobe::Word& word) {
            if (word.page != page) {
                endPages(word.page);
                // Block -1 marks the start of a page, so that its first block gets no blank line
                // before it.
                block = -1;
                line = -1;
            }
            if (word.block != block || word.line != line) {
                if (lineOpen) {
                    out << '\n';
                }
                // The newline above ended the old line; this second one makes the blank line
                // between blocks.
                if (block != -1 && word.block != block) {
                    out << '\n';
                }
                block = word.block;
                line = word.line;
                lineOpen = false;
            }
            out << (lineOpen ? " " : "") << word.text;
            lineOpen = true;
        });
        endPages(last);
    }
}

int Run(const Invocation& invocation)
{
    const docprobe::Document document = OpenInput(invocation);
    const std::vector<int32_t> pages =
        PageList(invocation.ValueOr("pages", "all"), document.PageCount(), invocation.arguments[0]);
    const std::optional<std::string> target = invocation.Value("output");
    if (!target || *target == "-") {
        WriteText(document, pages, std::cout, invocation);
        std::cout.flush();
        return kExitDone;
    }
    OutputFile output(*target);
    {
        std::ofstream file(output.temporary(), std::ios::binary);
        WriteText(document, pages, file, invocation);
        file.close();
        // Tested after close, because buffered text may reach the disk only then. A failure leaves
        // through the exception, before Commit is reached.
        if (!file) {
            throw Failure(*target + ": the text cannot be written");
        }
    }
    output.Commit();
    return kExitDone;
}

} // namespace

const CommandSpec kTextCommand{"text", "FILE [-p PAGES] [-o OUT]",
    "Extract the text of a PDF in reading order (to standard output unless -o names a file).",
    {{"pages", 'p', "PAGES", "the pages, e.g. 1-3,5,N (N is the last; default all)"},
        {"output", 'o', "OUT", "write the text to OUT ('-' is standard output)"}},
    1, 1, Run};

} // namespace zura
