// Hyperlink detection over text from a page: the input is UTF-16LE text
// whose line feeds split it into runs (a lone "\r" run is a line-end
// space). Every part found must lie inside its run's text, and a found
// address must match the grammar whole.
#include "docx/Hyperlinks.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Converter::Preprocessing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::vector<LinkRun> runs;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n')
            continue;
        const std::u16string piece = text.substr(start, i - start);
        if (piece == u"\r")
            runs.push_back({u" ", true, {}});
        else
            runs.push_back({piece, false, {}});
        start = i + 1;
    }
    DetectParagraphLinks(runs.begin(), runs.end());
    for (const LinkRun& run : runs) {
        int covered = 0;
        for (const LinkPartPtr& part : run.links) {
            if (part->first != covered || part->count <= 0)
                std::abort();
            covered += part->count;
        }
        if (!run.links.empty() && covered != static_cast<int>(run.text.size()))
            std::abort();
        (void)Converter::SplitTextByLinks(run.links, run.text);
    }
    LinkGrammar::Match match;
    if (GetLinkRegex().Search(text, match)) {
        if (match.position + match.length > text.size()
            || !GetLinkRegex().FullMatch(text.substr(match.position, match.length)))
            std::abort();
    }
    std::u16string target = text;
    NormaliseLinkTarget(target);
    return 0;
}
