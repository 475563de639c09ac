// Hyperlinks of converted text. Link annotations are matched to the glyphs
// of a phrase; web and e-mail addresses written in the text are found with
// a fixed grammar. Both end as a run's link parts: spans of the run's text
// with a target (empty for plain text), which the run writer cuts the text
// along.
#pragma once

#include "converter/TextParams.h"

#include "base/Rectangle.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Converter::Preprocessing {

// A run carries its parts among its attachments.
struct LinkPart : TextAttachment {
    LinkPart(std::u16string targetValue, int firstValue, int countValue)
        : target(std::move(targetValue)), first(firstValue), count(countValue)
    {
    }
    std::u16string target;
    int first = 0;
    int count = 0;
};
using LinkPartPtr = std::shared_ptr<LinkPart>;
using LinkParts = std::vector<LinkPartPtr>;

// A link annotation of the page as the glyph matching needs it: its
// rectangle in page space, its target and its kind (1 URI, 2 file).
struct AnnotationLink {
    Math::Rectangle rect;
    std::u16string target;
    int kind = 1;
};
using AnnotationLinkPtr = std::shared_ptr<const AnnotationLink>;

// The links touching a phrase, by decreasing share of the phrase's box;
// equal shares keep the page's order.
using LinkCandidates = std::vector<std::pair<float, AnnotationLinkPtr>>;

LinkCandidates RankLinkCandidates(const std::vector<AnnotationLinkPtr>& links, const Math::Rectangle& phraseBox);
// The first candidate covering more than half of the glyph's area.
AnnotationLinkPtr FindLinkForGlyph(const LinkCandidates& candidates, const Math::Rectangle& glyphBox);
// Parts covering every glyph of a phrase, in order: one per stretch of
// glyphs sharing a link (or none). Boxes are in page space. Empty when no
// link touches the phrase.
LinkParts CollectLinkParts(const std::vector<AnnotationLinkPtr>& links, const Math::Rectangle& phraseBox,
    const std::vector<Math::Rectangle>& glyphBoxes);

// One run of a visual line as detection sees it.
struct LinkRun {
    std::u16string text;
    // The run ends its visual line.
    bool lineEnd = false;
    LinkParts links;

    bool IsLineEndSpace() const { return lineEnd && text == u" "; }
    // A run keeps the first list it is given.
    void SetLinks(const LinkParts& parts)
    {
        if (links.empty())
            links = parts;
    }
};
using RunIterator = std::vector<LinkRun>::iterator;

// The last run in [first, run) holding a space that is not a line-end
// space, or first.
RunIterator FindWordStart(RunIterator first, RunIterator run);
// The first run in [from, to) holding a space that is not a line-end space,
// or to.
RunIterator FindWordEnd(RunIterator from, RunIterator to);
// Gives run the parts of the first address of the word [wordStart, wordEnd)
// that covers some of its text. Words over 2,000 characters are not
// searched.
void DetectLinks(RunIterator wordStart, RunIterator wordEnd, RunIterator run, RunIterator lineEnd);
// DetectLinks for every run of a paragraph, word by word, visual line by
// visual line; an address broken at a line-end space is found whole.
void DetectParagraphLinks(RunIterator begin, RunIterator end);

// A found address or an annotation target as a hyperlink target: "mailto:"
// before a bare e-mail address, "http://" before an address that starts
// with "www.".
void NormaliseLinkTarget(std::u16string& text);

// The address grammar, the e-mail grammar, or their union (the address
// tried first at each position).
class LinkGrammar {
public:
    enum class Kind { Link, Url, Email };
    explicit LinkGrammar(Kind kind) : kind_(kind) {}

    struct Match {
        size_t position = 0;
        size_t length = 0;
    };
    // The leftmost match, the first alternative of the grammar winning at a
    // position; false when there is none.
    bool Search(std::u16string_view text, Match& match) const;
    // The whole text is one match.
    bool FullMatch(std::u16string_view text) const;

private:
    Kind kind_;
};

LinkGrammar GetLinkRegex();
LinkGrammar GetUrlRegex();
LinkGrammar GetEmailRegex();

} // namespace Converter::Preprocessing

namespace Converter {

// The run's text cut along its link parts: (piece, target) pairs; parts
// that do not fit the text are skipped.
std::shared_ptr<std::vector<std::pair<std::u16string, std::u16string>>>
SplitTextByLinks(const Preprocessing::LinkParts& parts, const std::u16string& text);

} // namespace Converter
