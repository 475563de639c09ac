// zura pages FILE: each page's number, media box, crop box and rotation.
// zura pages FILE -o OUT (--insert OTHER [--from PAGES] [--after N] |
// --delete PAGES | --move PAGES --after N): changes the page list and saves.
#include "../Commands.h"

#include <iostream>

namespace zura {

namespace {

// Turns an entry's result into an exception, with its own message for a page out of range; the
// caller goes on to save only after PD_OK.
void Checked(int32_t result, const std::string& file, const char* what)
{
    if (result == PD_OUT_OF_RANGE) {
        throw Failure(file + ": " + what + ": a page is out of range");
    }
    if (result != PD_OK) {
        throw Failure(file + ": " + what + " failed");
    }
}

// The pages as one run; the entries take one range each.
std::pair<uint32_t, uint32_t> OneRun(const std::string& text, int32_t count, const char* option,
    const std::string& file)
{
    const auto runs = PageRuns(PageList(text, count, file));
    if (runs.size() != 1) {
        throw UsageError(std::string("--") + option + " takes one run of pages, such as 3-7");
    }
    // Page numbers count from 1 for the user and from 0 for the entries, and both ends are
    // included: 3-7 becomes 2 and 6.
    return {static_cast<uint32_t>(runs[0].first - 1), static_cast<uint32_t>(runs[0].second - 1)};
}

// Without a change option the pages are listed by the verb. Otherwise exactly one change is made
// to the opened document, which is then saved to the -o target.
int Run(const Invocation& invocation)
{
    const std::string& file = invocation.arguments[0];
    const docprobe::Document document = OpenInput(invocation);
    HFTTable table = docprobe::Docgraph();
    const int32_t count = document.PageCount();
    // Counted so that none, one and several can be told apart; the branches below rely on exactly
    // one being given.
    const int changes = int(invocation.Has("insert")) + int(invocation.Has("delete")) + int(invocation.Has("move"));
    if (changes == 0) {
        if (invocation.Has("output")) {
            throw UsageError("pages -o OUT needs --insert, --delete or --move");
        }
        RunVerb(invocation, "pages", {file});
        return kExitDone;
    }
    if (changes > 1) {
        throw UsageError("one of --insert, --delete and --move at a time");
    }
    const std::string target = RequiredOutput(invocation);
    // Bounded by the page count before any change, which is also the default and means after the
    // last page. The entries take this as an index from 0, hence after - 1 below: 5 becomes 4, and
    // 0 becomes -1, the place before the first page.
    const int32_t after = invocation.Number("after", count, 0, count);
    if (const std::optional<std::string> other = invocation.Value("insert")) {
        CheckReadable(*other);
        const docprobe::Document source(*other, std::nullopt);
        // The run is checked against the other document's page count, not this one's, and errors
        // in it name that file.
        const auto [first, last] = OneRun(invocation.ValueOr("from", "all"), source.PageCount(), "from", *other);
        const uint32_t range[2] = {first, last};
        Checked(HFT_DOCGRAPH(table, PDDocInsertPages)(document.get(), after - 1, source.get(), range, nullptr, nullptr),
            file, "inserting the pages");
        SaveBeside(document.get(), target);
    } else if (const std::optional<std::string> pages = invocation.Value("delete")) {
        const auto [first, last] = OneRun(*pages, count, "delete", file);
        // Both ends are included, so in a document of 10 pages the run 1-10 is 0 to 9, and 9 - 0 +
        // 1 equals the count. It is refused before the entry is called.
        if (last - first + 1 == static_cast<uint32_t>(count)) {
            throw Failure(file + ": a document keeps at least one page");
        }
        const uint32_t range[2] = {first, last};
        Checked(HFT_DOCGRAPH(table, PDDocDeletePages)(document.get(), range, nullptr, nullptr), file,
            "deleting the pages");
        SaveBeside(document.get(), target);
    } else {
        // The default of after would put the pages last without a word, so a move must name its
        // place.
        if (!invocation.Has("after")) {
            throw UsageError("--move needs --after N (0 puts the pages first)");
        }
        // The value is there to dereference: one change was given, and it was neither insert nor
        // delete.
        const auto [first, last] = OneRun(*invocation.Value("move"), count, "move", file);
        Checked(HFT_DOCGRAPH(table, PDDocMovePages)(document.get(), after - 1, first, last, nullptr, nullptr), file,
            "moving the pages");
        SaveBeside(document.get(), target);
    }
    return kExitDone;
}

} // namespace

// The lower bound of 1 matters to Run, which reads the first argument without checking that there
// is one.
const CommandSpec kPagesCommand{"pages",
    "FILE [-o OUT (--insert OTHER [--from PAGES] | --delete PAGES | --move PAGES) [--after N]]",
    "List a PDF's pages with their boxes and rotation, or insert, delete or move pages.",
    {{"output", 'o', "OUT", "the changed document"}, {"insert", 0, "OTHER", "insert pages of another PDF"},
        {"from", 0, "PAGES", "the pages of OTHER to insert, one run (default all)"},
        {"delete", 0, "PAGES", "delete one run of pages"}, {"move", 0, "PAGES", "move one run of pages"},
        {"after", 0, "N", "where inserted or moved pages go: after page N (0: first; default last)"}},
    1, 1, Run};

} // namespace zura
