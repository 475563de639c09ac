/*
 * Checks link handling from both of its sources: addresses found in the text by a grammar, and
 * annotation rectangles laid over glyph boxes. Small helpers build links and turn matches and part
 * lists into short ASCII strings, so that one comparison covers a whole result. The later tests
 * feed runs through paragraph detection, which leaves its answer in each run's links, and then cut
 * a text into pieces by such parts. A part is a target with a first index and a count, and an
 * empty target means plain text.
 */
#include "docx/Hyperlinks.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Converter::Preprocessing;

namespace {

// Each UTF-16 unit outside ASCII becomes one '?', which is why the cases with an umlaut or Arabic
// letters expect question marks. A surrogate pair would give two.
std::string Narrow(std::u16string_view text)
{
    std::string narrow;
    for (const char16_t c : text)
        narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

// No match is reported as "-", which keeps it apart from any address in the tables.
std::string FirstMatch(const LinkGrammar& grammar, std::u16string_view text)
{
    LinkGrammar::Match match;
    if (!grammar.Search(text, match))
        return "-";
    return Narrow(text.substr(match.position, match.length));
}

// The corners go in as given, without sorting, so a test can pass a rectangle whose y0 is above
// its y1. The target must not be null, since it is assigned to a string.
AnnotationLinkPtr Link(float x0, float y0, float x1, float y1, const char16_t* target)
{
    auto link = std::make_shared<AnnotationLink>();
    link->rect = Math::Rectangle(x0, y0, x1, y1);
    link->target = target;
    return link;
}

std::string Describe(const LinkParts& parts)
{
    std::string text;
    for (const LinkPartPtr& part : parts)
        text += std::to_string(part->first) + "+" + std::to_string(part->count) + ":"
            + (part->target.empty() ? "-" : Narrow(part->target)) + " ";
    return text;
}

} // namespace

// The first address the grammar finds in a word: leftmost, the address
// grammar before the e-mail grammar, each repetition as long as the rest
// allows.
TEST(LinkGrammar, FindsTheLeftmostAddress)
{
    struct Case {
        const char16_t* text;
        const char* found;
    };
    const Case cases[] = {
        {u"see www.example.com.", "www.example.com"},
        {u"http://host.example.com:8080/path/to?x=1&y=2", "http://host.example.com:8080/path/to?x=1&y=2"},
        {u"https://example.com/dir/", "https://example.com/dir/"},
        {u"(http://example.com/a_b),", "http://example.com/a_b"},
        {u"http://exa%41mple.com/%7euser", "http://exa"},
        {u"http://example.com/%7euser", "http://example.com/%7euser"},
        {u"ftp://user:pw@ftp.example.com/pub/file.txt;type=a", "ftp://user:pw@ftp.example.com/pub/file.txt"},
        {u"telnet://host.example.org/", "telnet://host.example.org/"},
        {u"file://server\\share", "file://server\\"},
        {u"localhost/docs/index.html", "localhost/docs/index.html"},
        {u"http:\\\\\\\\example.com\\x", "http:\\\\\\\\example.com\\x"},
        {u"192.168.0.1", "-"},
        {u"http://192.168.0.1/", "http://192.168.0.1/"},
        {u"HTTP://EXAMPLE.COM", "-"},
        {u"WWW.EXAMPLE.COM", "-"},
        {u"example.com", "-"},
        {u"www.a-b.example", "www.a-b.example"},
        {u"write to mail@example.com.", "mail@example.com"},
        {u"mailto:first.last+tag@sub.example.org", "mailto:first.last+tag@sub.example.org"},
        {u"user@localhost", "-"},
        {u"a..b@example.com", "b@example.com"},
        {u"x@example.com and www.example.com", "x@example.com"},
        {u"www.example.com x@example.com", "www.example.com"},
        {u"Stra\u00dfe@b\u00fccher.de", "Stra?e@b?cher.de"},
        {u"http://\u0645\u062b\u0627\u0644.com", "http://????.com"},
        {u"www.", "-"},
        {u"", "-"},
    };
    const LinkGrammar grammar = GetLinkRegex();
    for (const Case& c : cases)
        EXPECT_EQ(FirstMatch(grammar, c.text), c.found) << Narrow(c.text);
    // Each single-kind grammar passes over an address of the other kind, even though that one
    // stands further left.
    EXPECT_EQ(FirstMatch(GetUrlRegex(), u"x@example.com www.a.com"), "www.a.com");
    EXPECT_EQ(FirstMatch(GetEmailRegex(), u"www.a.com x@example.com"), "x@example.com");
}

TEST(LinkGrammar, NormalisedTargets)
{
    struct Case {
        const char16_t* text;
        const char16_t* target;
    };
    for (const Case& c :
        {Case{u"www.example.com", u"http://www.example.com"}, Case{u"mail@example.com", u"mailto:mail@example.com"},
            Case{u"mailto:mail@example.com", u"mailto:mail@example.com"},
            Case{u"http://example.com", u"http://example.com"}, Case{u"C:\\file.pdf", u"C:\\file.pdf"},
            Case{u"mail@example.com.", u"mail@example.com."}}) {
        // The target is rewritten in place, so the literal is copied into a string first.
        std::u16string text = c.text;
        NormaliseLinkTarget(text);
        EXPECT_EQ(text, c.target);
    }
}

// A long word without spaces is searched in bounded time: the matcher does
// not go back over the same characters again and again.
TEST(LinkGrammar, LongWordsAreSearchedQuickly)
{
    // Each text is 2000 to 2004 characters long and repeats a shape that invites retries: a name
    // whose "@" has no host, labels that end in hyphens, or many short labels and path steps. A
    // matcher that tried every split again would need time that grows steeply with the length.
    const std::u16string blobs[] = {
        std::u16string(2000, u'a'),
        std::u16string(1999, u'a') + u"@",
        u"http://" + std::u16string(1993, u'a'),
        u"www." + std::u16string(1000, u'a') + std::u16string(996, u'-'),
        [] {
            std::u16string text;
            while (text.size() < 2000)
                text += u"a.";
            return u"www." + text;
        }(),
        [] {
            std::u16string text = u"http://example.com";
            while (text.size() < 2000)
                text += u"/a";
            return text + u"!";
        }(),
        [] {
            std::u16string text;
            while (text.size() < 2000)
                text += u"a-";
            return text + u"@b";
        }(),
    };
    const LinkGrammar grammar = GetLinkRegex();
    for (const std::u16string& blob : blobs) {
        // Building the grammar is left out of the measured time, and the result of the search is
        // ignored.
        const auto start = std::chrono::steady_clock::now();
        LinkGrammar::Match match;
        grammar.Search(blob, match);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // The target is 50 ms in an optimised build; this build carries the
        // sanitizers' instrumentation.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 500)
            << Narrow(blob.substr(0, 20));
    }
}

TEST(CollectLinkParts, GlyphsNeedMoreThanHalfTheirAreaCovered)
{
    // Each glyph has an area of 100, a third of the phrase, so the width of a link over a glyph
    // gives the covered share directly: 5 wide is 50 of 100 and 5.1 wide is 51.
    const Math::Rectangle phrase(0, 0, 30, 10);
    const std::vector<Math::Rectangle> glyphs = {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}};
    struct Case {
        const char* name;
        std::vector<AnnotationLinkPtr> links;
        const char* parts;
    };
    // Glyphs with the same target join into one part, and glyphs without a link form parts too,
    // unless no link touches the phrase at all. With two links that meet at x = 15, each covers
    // exactly half of the middle glyph, so that glyph goes to neither.
    const Case cases[] = {
        {"no link touches", {Link(40, 0, 50, 10, u"x")}, ""},
        {"middle glyph only", {Link(10, 0, 20, 10, u"www.a.com")}, "0+1:- 1+1:http://www.a.com 2+1:- "},
        {"exactly half is not enough", {Link(0, 0, 5, 10, u"a")}, "0+3:- "},
        {"0.51 of the glyph", {Link(0, 0, 5.1f, 10, u"a")}, "0+1:a 1+2:- "},
        {"a descending rectangle", {Link(0, 10, 30, 0, u"a")}, "0+3:a "},
        {"two links side by side", {Link(0, 0, 15, 10, u"a"), Link(15, 0, 30, 10, u"b")}, "0+1:a 1+1:- 2+1:b "},
        // The link covering more of the phrase wins a glyph both cover.
        {"larger share first", {Link(0, 0, 10, 10, u"small"), Link(0, 0, 30, 10, u"large")}, "0+3:large "},
        {"e-mail target", {Link(0, 0, 30, 10, u"me@example.com")}, "0+3:mailto:me@example.com "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(CollectLinkParts(c.links, phrase, glyphs)), c.parts) << c.name;
    // Zero-area boxes give nothing.
    EXPECT_TRUE(CollectLinkParts({Link(0, 0, 30, 10, u"a")}, Math::Rectangle(0, 0, 30, 0), glyphs).empty());
    // The glyph lies inside the link but has no width, so there is no area of which more than half
    // could be covered.
    EXPECT_EQ(FindLinkForGlyph(RankLinkCandidates({Link(0, 0, 30, 10, u"a")}, phrase), Math::Rectangle(1, 1, 1, 5)),
        nullptr);
}

// The text holds an address that detection would find, but the run already has a part for its 23
// characters, and that part must survive unchanged.
TEST(DetectLinks, ARunWithLinksKeepsThem)
{
    std::vector<LinkRun> runs = {{u"see www.example.com now", false, {}}};
    runs[0].links = {std::make_shared<LinkPart>(u"http://annotation", 0, 23)};
    DetectParagraphLinks(runs.begin(), runs.end());
    ASSERT_EQ(runs[0].links.size(), 1u);
    EXPECT_EQ(runs[0].links[0]->target, u"http://annotation");
}

TEST(DetectLinks, WordsOverTwoThousandCharactersAreNotSearched)
{
    // This word has 15 + 1990 = 2005 characters and is passed over. The one below has 1995 and
    // becomes a single part, because the added letters extend the last label of the host.
    std::vector<LinkRun> runs = {{u"www.example.com" + std::u16string(1990, u'a'), false, {}}};
    DetectParagraphLinks(runs.begin(), runs.end());
    EXPECT_TRUE(runs[0].links.empty());
    runs = {{u"www.example.com" + std::u16string(1980, u'a'), false, {}}};
    DetectParagraphLinks(runs.begin(), runs.end());
    EXPECT_EQ(runs[0].links.size(), 1u);
}

TEST(SplitTextByLinks, PiecesThatDoNotFitAreSkipped)
{
    // Against a text of five characters, two parts fit: 0+2 and 2+3. The others start before the
    // text, run to 4 + 5 = 9, or are null.
    const LinkParts parts = {std::make_shared<LinkPart>(u"", 0, 2), std::make_shared<LinkPart>(u"t", 2, 3),
        std::make_shared<LinkPart>(u"x", -1, 1), std::make_shared<LinkPart>(u"y", 4, 5), nullptr};
    // Each piece pairs the text with its target, and an empty target marks text without a link.
    const auto pieces = Converter::SplitTextByLinks(parts, u"abcde");
    ASSERT_EQ(pieces->size(), 2u);
    EXPECT_EQ((*pieces)[0], std::make_pair(std::u16string(u"ab"), std::u16string()));
    EXPECT_EQ((*pieces)[1], std::make_pair(std::u16string(u"cde"), std::u16string(u"t")));
}
