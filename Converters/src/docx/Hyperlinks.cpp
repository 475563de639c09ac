/*
 * Finds which characters of a text are links, and where they lead. CollectLinkParts does it by
 * geometry, matching glyph boxes with the rectangles of link annotations; DetectParagraphLinks
 * does it by text, joining neighbouring runs into words and searching them for an address. Both
 * describe the result as parts with a target, a first character and a count, where an empty target
 * marks plain text. SplitTextByLinks then cuts a text along such parts.
 */
#include "docx/Hyperlinks.h"

#include <algorithm>
#include <cmath>

namespace Converter::Preprocessing {

namespace {

// A word this long is a blob (base64 printed on a page, a hex dump), not
// an address: searching it would only cost time.
constexpr size_t kMaxSearchedWord = 2000;

struct Box {
    float x0, y0, x1, y1;
};

// The corners may come in either order; the overlap arithmetic needs the smaller coordinate first.
Box Normalised(const Math::Rectangle& r)
{
    return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
}

float Area(const Math::Rectangle& r)
{
    return std::fabs((r.x2 - r.x1) * (r.y2 - r.y1));
}

// The area two rectangles share; 0 when they are disjoint.
float OverlapArea(const Math::Rectangle& a, const Math::Rectangle& b)
{
    const Box p = Normalised(a);
    const Box q = Normalised(b);
    const float width = std::min(p.x1, q.x1) - std::max(p.x0, q.x0);
    const float height = std::min(p.y1, q.y1) - std::max(p.y0, q.y0);
    // Both must be tested before multiplying: boxes apart in both directions, say by -2 and -3,
    // would otherwise share an area of 6.
    if (width <= 0 || height <= 0)
        return 0;
    return width * height;
}

std::u16string NormalisedTarget(const AnnotationLinkPtr& link)
{
    if (!link)
        return std::u16string();
    std::u16string target = link->target;
    NormaliseLinkTarget(target);
    return target;
}

// A space at a line's end does not count, so an address broken across two lines stays one word.
bool HoldsWordSpace(const LinkRun& run)
{
    return run.text.find(u' ') != std::u16string::npos && !run.IsLineEndSpace();
}

} // namespace

LinkCandidates RankLinkCandidates(const std::vector<AnnotationLinkPtr>& links, const Math::Rectangle& phraseBox)
{
    LinkCandidates candidates;
    const float area = Area(phraseBox);
    if (area == 0)
        return candidates;
    for (const AnnotationLinkPtr& link : links) {
        if (!link)
            continue;
        const float ratio = OverlapArea(link->rect, phraseBox) / area;
        if (ratio > 0)
            candidates.emplace_back(ratio, link);
    }
    // Links covering equal shares of the phrase keep their input order.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    return candidates;
}

AnnotationLinkPtr FindLinkForGlyph(const LinkCandidates& candidates, const Math::Rectangle& glyphBox)
{
    const float area = Area(glyphBox);
    if (area == 0)
        return nullptr;
    for (const auto& candidate : candidates) {
        // The first candidate covering more than half the glyph wins, even if a later one covers
        // more of it; the ranking by phrase decides.
        if (OverlapArea(candidate.second->rect, glyphBox) > 0.5f * area)
            return candidate.second;
    }
    return nullptr;
}

LinkParts CollectLinkParts(const std::vector<AnnotationLinkPtr>& links, const Math::Rectangle& phraseBox,
    const std::vector<Math::Rectangle>& glyphBoxes)
{
    LinkParts parts;
    const LinkCandidates candidates = RankLinkCandidates(links, phraseBox);
    if (candidates.empty())
        return parts;
    const int count = static_cast<int>(glyphBoxes.size());
    int spanStart = 0;
    AnnotationLinkPtr spanLink;
    for (int i = 0; i < count; ++i) {
        const AnnotationLinkPtr link = FindLinkForGlyph(candidates, glyphBoxes[static_cast<size_t>(i)]);
        if (i == 0)
            spanLink = link;
        // Links are compared as pointers, so neighbouring annotations with one target still give
        // separate parts. Glyphs under A, A, none, none, B give A at 0 for 2, plain text at 2 for
        // 2 and B at 4 for 1.
        if (link != spanLink) {
            parts.push_back(std::make_shared<LinkPart>(NormalisedTarget(spanLink), spanStart, i - spanStart));
            spanStart = i;
            spanLink = link;
        }
        if (i == count - 1)
            parts.push_back(std::make_shared<LinkPart>(NormalisedTarget(link), spanStart, count - spanStart));
    }
    return parts;
}

// Gives the last run before `run` that holds a word space, or `first` if none does. That run is
// itself included, since the text after its space can begin the word.
RunIterator FindWordStart(RunIterator first, RunIterator run)
{
    RunIterator start = first;
    for (RunIterator it = first; it != run; ++it) {
        if (HoldsWordSpace(*it))
            start = it;
    }
    return start;
}

RunIterator FindWordEnd(RunIterator from, RunIterator to)
{
    for (RunIterator it = from; it != to; ++it) {
        if (HoldsWordSpace(*it))
            return it;
    }
    return to;
}

// Sets the links of `run` alone; the other runs of the word only supply context, so that an
// address spread over several runs is recognised in each.
void DetectLinks(RunIterator wordStart, RunIterator wordEnd, RunIterator run, RunIterator lineEnd)
{
    if (wordStart == lineEnd)
        return;
    std::u16string joined;
    for (RunIterator it = wordStart; it != wordEnd && it != lineEnd; ++it) {
        if (!it->IsLineEndSpace())
            joined += it->text;
    }
    const std::u16string& text = run->text;
    const size_t found = text.empty() ? std::u16string::npos : joined.find(text);
    if (found == std::u16string::npos || joined.size() > kMaxSearchedWord)
        return;
    // h and l bound the run within the joined text, g and addressEnd the address; parts are stored
    // relative to h.
    const int h = static_cast<int>(found);
    const int l = h + static_cast<int>(text.size());

    LinkGrammar::Match match;
    if (!GetLinkRegex().Search(joined, match))
        return;
    const std::u16string address = joined.substr(match.position, match.length);
    const int g = static_cast<int>(joined.find(address));
    const int addressEnd = g + static_cast<int>(address.size());
    std::u16string target = address;
    NormaliseLinkTarget(target);

    LinkParts parts;
    int pos = h;
    // The address began in an earlier run. With h = 11, l = 23 and an address from 4 to 19, the
    // run gets a link at 0 for 8 and plain text at 8 for 4.
    if (g < h && addressEnd > h) {
        pos = std::min(l, addressEnd);
        parts.push_back(std::make_shared<LinkPart>(target, 0, pos - h));
    } else if (h <= g && g < l) {
        if (pos < g) {
            parts.push_back(std::make_shared<LinkPart>(std::u16string(), pos - h, g - pos));
            pos = g;
        }
        const int linkedEnd = std::min(l, addressEnd);
        parts.push_back(std::make_shared<LinkPart>(target, g - h, linkedEnd - g));
        pos = linkedEnd;
    }
    // The address lies wholly outside this run, whose links are then left untouched.
    if (parts.empty())
        return;
    if (pos < l)
        parts.push_back(std::make_shared<LinkPart>(std::u16string(), pos - h, l - pos));
    run->SetLinks(parts);
}

void DetectParagraphLinks(RunIterator begin, RunIterator end)
{
    RunIterator lineStart = begin;
    while (lineStart != end) {
        // Searched from the paragraph's start, because the word may have begun on an earlier line;
        // the runs of this line then search from here only.
        const RunIterator lineWordStart = FindWordStart(begin, lineStart);
        RunIterator run = lineStart;
        for (; run != end; ++run) {
            const RunIterator wordStart = FindWordStart(lineWordStart, run);
            const RunIterator next = FindWordEnd(std::next(run), end);
            // The run holding the next space is included, as the text before its space can finish
            // the address.
            const RunIterator wordEnd = next == end ? next : std::next(next);
            DetectLinks(wordStart, wordEnd, run, end);
            if (run->lineEnd) {
                ++run;
                break;
            }
        }
        lineStart = run;
    }
}

void NormaliseLinkTarget(std::u16string& text)
{
    // An address that already has the prefix also matches in full, so the second test keeps it
    // from being doubled.
    if (GetEmailRegex().FullMatch(text) && !text.starts_with(u"mailto:")) {
        text.insert(0, u"mailto:");
        return;
    }
    if (text.starts_with(u"www."))
        text.insert(0, u"http://");
}

} // namespace Converter::Preprocessing

namespace Converter {

std::shared_ptr<std::vector<std::pair<std::u16string, std::u16string>>>
SplitTextByLinks(const Preprocessing::LinkParts& parts, const std::u16string& text)
{
    auto pieces = std::make_shared<std::vector<std::pair<std::u16string, std::u16string>>>();
    for (const Preprocessing::LinkPartPtr& part : parts) {
        if (!part || part->first < 0 || part->count < 0)
            continue;
        const auto first = static_cast<size_t>(part->first);
        const auto count = static_cast<size_t>(part->count);
        // A part reaching past the text is dropped whole, not clipped: first 8 and count 3 on 10
        // characters gives no piece.
        if (first + count > text.size())
            continue;
        pieces->emplace_back(text.substr(first, count), part->target);
    }
    return pieces;
}

} // namespace Converter
