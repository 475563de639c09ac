/*
 * Prepares the style sheets that RenderBook hands to the layout engine. RenderBook expands the
 * macros of the user sheet, appends the result to the default element sheet, and then trims the
 * whole for each piece of the book to the selectors that could match there. Trimming takes the
 * element names found in the piece, to which the caller may add ".class" entries, and walks the
 * sheet rule by rule, comparing each selector's subject with them. What the walk cannot read is
 * kept, so doubt costs time and not styling. The only lasting state is constant tables built on
 * first use.
 */
#include "Defaults.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <string_view>
#include <vector>

namespace ebook {

namespace {

// The "styles." property group: one entry per macro, its declarations in
// the order they are inserted.
const std::map<std::string, std::string>& StyleProperties()
{
    // The values end without a semicolon, so a sheet that writes further declarations after a
    // macro must put one there itself.
    static const std::map<std::string, std::string> properties = {
        {"def", "text-align: justify; text-indent: 1.2em; margin-top: 0em; margin-bottom: 0em"},
        {"title", "text-align: center; text-indent: 0em; margin-top: 0.3em; margin-bottom: 0.3em; font-weight: bold"},
        {"subtitle",
            "text-align: center; text-indent: 0em; margin-top: 0.2em; margin-bottom: 0.2em; font-style: italic"},
        {"link", "text-decoration: underline"},
        {"cite", "margin-left: 3em; margin-right: 1em; text-align: justify; font-style: italic"},
        {"epigraph", "margin-left: 15%; margin-right: 1em; text-align: left; font-style: italic"},
        {"poem", "margin-left: 15%; text-align: left"},
        {"code", "font-family: \"Courier New\", monospace"},
        {"footnote", "font-size: 70%"},
        {"footnote-title", "font-size: 110%"},
    };
    return properties;
}

bool IsNameCharacter(char c)
{
    // The cast matters: isalnum takes no negative values, which bytes from 0x80 up become where
    // char is signed.
    return isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// Past the end of the comment or string that starts at css[at], npos when
// it does not end; at itself when none starts there.
size_t SkipCommentOrString(const std::string& css, size_t at)
{
    if (css.compare(at, 2, "/*") == 0) {
        const size_t end = css.find("*/", at + 2);
        return end == std::string::npos ? end : end + 2;
    }
    const char quote = css[at];
    if (quote != '"' && quote != '\'')
        return at;
    for (size_t i = at + 1; i < css.size(); ++i) {
        // An escaped character cannot close the string: in "a\"b" the middle quote is stepped
        // over.
        if (css[i] == '\\')
            ++i;
        else if (css[i] == quote)
            return i + 1;
    }
    return std::string::npos;
}

// Past the '}' that closes the block opening at css[open], npos when it
// does not close.
size_t BlockEnd(const std::string& css, size_t open)
{
    // css[open] must be the '{' itself, which takes depth to 1. In "{a{b}c}" depth runs 1, 2, 1, 0
    // and the result lies past the last brace.
    int depth = 0;
    for (size_t i = open; i < css.size();) {
        const size_t skipped = SkipCommentOrString(css, i);
        if (skipped == std::string::npos)
            return skipped;
        // Goes round again without stepping on, since another comment or string may start right
        // where this one ended.
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (css[i] == '{')
            ++depth;
        else if (css[i] == '}' && --depth == 0)
            return i + 1;
        ++i;
    }
    return std::string::npos;
}

// What an element must be for a selector to match it, read from the
// selector's subject (its last compound): its lower-case element name and
// ".name" for each class the subject names outside parentheses. Nothing
// when the subject asks neither, names "*", or is written in a way this
// reading does not follow (an escape, a namespace).
std::vector<std::string> SubjectNeeds(std::string_view selector)
{
    // Otherwise the space before the '{' in "h1 {" would pass for a combinator and leave an empty
    // subject, and the selector would never be dropped.
    while (!selector.empty() && isspace(static_cast<unsigned char>(selector.back())))
        selector.remove_suffix(1);
    // Ends up behind the last combinator outside brackets. "ul > li.Note:not(.x)" has the subject
    // "li.Note:not(.x)" and gives "li" and ".note"; ".x" is left out because a matching element
    // must not have it.
    size_t start = 0;
    int nesting = 0;
    for (size_t i = 0; i < selector.size(); ++i) {
        const char c = selector[i];
        // An empty result means that nothing is asked, so the caller keeps the selector. The '|'
        // of an attribute test such as [lang|=en] ends here too.
        if (c == '\\' || c == '|')
            return {};
        if (c == '[' || c == '(')
            ++nesting;
        else if (c == ']' || c == ')')
            --nesting;
        else if (nesting == 0 && (isspace(static_cast<unsigned char>(c)) || c == '>' || c == '+' || c == '~'))
            start = i + 1;
    }
    std::vector<std::string> needs;
    // Moves at past the name it reads. Lower case makes the result comparable with ElementNamesOf
    // and with the lower-cased text that RenderBook searches for classes.
    auto nameAt = [&](size_t& at) {
        std::string name;
        for (; at < selector.size() && IsNameCharacter(selector[at]); ++at)
            name += static_cast<char>(tolower(static_cast<unsigned char>(selector[at])));
        return name;
    };
    size_t at = start;
    if (std::string name = nameAt(at); !name.empty())
        needs.push_back(std::move(name));
    nesting = 0;
    while (at < selector.size()) {
        const char c = selector[at++];
        if (c == '[' || c == '(')
            ++nesting;
        else if (c == ']' || c == ')')
            --nesting;
        else if (c == '.' && nesting == 0)
            if (std::string name = nameAt(at); !name.empty())
                needs.push_back("." + name);
    }
    return needs;
}

} // namespace

std::set<std::string> ElementNamesOf(const std::string& html)
{
    std::set<std::string> names = {
        "html", "head", "body", "style", "tbody", "thead", "tfoot", "tr", "td", "colgroup", "p", "img", "br"};
    std::string name;
    // Each '<' counts, even one inside a comment or an attribute value: a surplus name merely
    // keeps more selectors. The search resumes where the name stopped, so "<<b>" still yields "b".
    for (size_t i = html.find('<'); i != std::string::npos; i = html.find('<', i)) {
        ++i;
        if (i < html.size() && html[i] == '/')
            ++i;
        name.clear();
        for (; i < html.size() && IsNameCharacter(html[i]); ++i)
            name += static_cast<char>(tolower(static_cast<unsigned char>(html[i])));
        if (!name.empty())
            names.insert(name);
    }
    return names;
}

// A selector stays only if names holds all that its subject needs. Classes are recorded before
// that test, so RenderBook can gather them with an empty names. At-rules and rules copied whole
// add no classes.
std::string SheetForElements(const std::string& css, const std::set<std::string>& names, std::set<std::string>* classes)
{
    std::string out;
    out.reserve(css.size());
    size_t i = 0;
    while (i < css.size()) {
        if (isspace(static_cast<unsigned char>(css[i]))) {
            ++i;
            continue;
        }
        if (css.compare(i, 2, "/*") == 0) {
            i = SkipCommentOrString(css, i);
            if (i == std::string::npos)
                return css;
            continue;
        }
        if (css[i] == '@') {
            size_t end = css.find_first_of(";{", i);
            if (end == std::string::npos)
                return css;
            end = css[end] == ';' ? end + 1 : BlockEnd(css, end);
            if (end == std::string::npos)
                return css;
            out.append(css, i, end - i).append("\n");
            i = end;
            continue;
        }
        // The rule's block opens at the first '{' outside strings and
        // comments; a selector with either is kept as it stands.
        size_t open = i;
        // The splitting below knows nothing of strings or comments; a ']' inside a quoted
        // attribute value would upset its nesting count.
        bool plain = true;
        while (open < css.size() && css[open] != '{') {
            const size_t skipped = SkipCommentOrString(css, open);
            if (skipped == std::string::npos)
                return css;
            plain = plain && skipped == open;
            open = skipped == open ? open + 1 : skipped;
        }
        const size_t end = open < css.size() ? BlockEnd(css, open) : std::string::npos;
        const std::string_view prelude(css.data() + i, (end == std::string::npos ? i : open) - i);
        // A '}' or ';' ahead of the block means the walk has lost the rule boundaries, as with a
        // stray brace in "p{} } h1{}".
        if (end == std::string::npos || prelude.find_first_of("};") != std::string_view::npos)
            return css;
        if (!plain) {
            out.append(css, i, end - i).append("\n");
            i = end;
            continue;
        }
        std::vector<std::string_view> kept;
        size_t from = 0;
        int nesting = 0;
        // Runs one step past the end, where a made-up comma closes the last selector. With only
        // "h1" in names, "h1, td.a" keeps "h1" and loses " td.a". Commas inside brackets do not
        // split.
        for (size_t k = 0; k <= prelude.size(); ++k) {
            const char c = k < prelude.size() ? prelude[k] : ',';
            if (c == '[' || c == '(')
                ++nesting;
            else if (c == ']' || c == ')')
                --nesting;
            if (c != ',' || nesting > 0)
                continue;
            const std::string_view selector = prelude.substr(from, k - from);
            const std::vector<std::string> needs = SubjectNeeds(selector);
            if (classes)
                for (const std::string& need : needs)
                    if (need[0] == '.')
                        classes->insert(need);
            // True for empty needs as well, which is how "*" and ":first-child" stay.
            if (std::all_of(needs.begin(), needs.end(), [&](const std::string& need) { return names.count(need); }))
                kept.push_back(selector);
            from = k + 1;
        }
        for (size_t k = 0; k < kept.size(); ++k)
            out.append(k ? "," : "").append(kept[k]);
        // The block is copied verbatim from its '{'; a rule left with no selector vanishes with
        // its block.
        if (!kept.empty())
            out.append(css, open, end - open).append("\n");
        i = end;
    }
    return out;
}

// Stands first in the master sheet, so a user rule of equal specificity wins by coming later. Keep
// the braces balanced: an unclosed block can make SheetForElements return the master sheet
// untrimmed.
const std::string& DefaultElementSheet()
{
    static const std::string sheet = R"(
html, body, div, p, h1, h2, h3, h4, h5, h6, ul, ol, dl, dt, dd, blockquote, pre, address, center,
section, article, header, footer, nav, aside, figure, figcaption, main, hr, form, fieldset, docfragment
  { display: block; }
head, script, style, title, meta, link, base { display: none; }
li { display: list-item; }
table { display: table; border-spacing: 0; }
tr { display: table-row; }
thead { display: table-row-group; }
tbody { display: table-row-group; }
tfoot { display: table-row-group; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; vertical-align: top; }
caption { display: table-caption; }
b, strong, th { font-weight: bold; }
i, em, cite, dfn, var { font-style: italic; }
h1, h2, h3, h4, h5, h6 { font-weight: bold; margin-top: 0.5em; margin-bottom: 0.5em; }
blockquote { margin-left: 2em; }
ul, ol { padding-left: 1em; }
)";
    return sheet;
}

std::string ExpandStyleMacros(const std::string& css)
{
    // Group 1 is the key into StyleProperties: "p { $footnote.all; }" becomes "p { font-size: 70%;
    // }". Inserted text is not searched for macros again.
    static const std::regex macro(R"(\$([A-Za-z0-9_-]+)\.all)");
    std::string out;
    auto last = css.cbegin();
    for (std::sregex_iterator it(css.begin(), css.end(), macro), end; it != end; ++it) {
        out.append(last, css.cbegin() + it->position());
        const auto found = StyleProperties().find((*it)[1]);
        if (found != StyleProperties().end())
            out += found->second;
        // Moves past the macro whether or not its name was found, which is what removes an unknown
        // one.
        last = css.cbegin() + it->position() + it->length();
    }
    // The rest after the last macro, or the entire sheet when it has none.
    out.append(last, css.cend());
    return out;
}

} // namespace ebook
