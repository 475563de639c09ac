#include "Defaults.h"

#include <map>
#include <regex>

namespace ebook {

namespace {

// The "styles." property group: one entry per macro, its declarations in
// the order they are inserted.
const std::map<std::string, std::string>& StyleProperties()
{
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

} // namespace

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
    static const std::regex macro(R"(\$([A-Za-z0-9_-]+)\.all)");
    std::string out;
    auto last = css.cbegin();
    for (std::sregex_iterator it(css.begin(), css.end(), macro), end; it != end; ++it) {
        out.append(last, css.cbegin() + it->position());
        const auto found = StyleProperties().find((*it)[1]);
        if (found != StyleProperties().end())
            out += found->second;
        last = css.cbegin() + it->position() + it->length();
    }
    out.append(last, css.cend());
    return out;
}

} // namespace ebook
