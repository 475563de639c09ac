/*
 * Supplies the two built-in CSS texts for laying out books, one for general markup and one for
 * FictionBook elements. Both are constants built on first use and handed out by reference. The
 * caller passes the text to the manager after loading a book and before rendering it. The general
 * sheet reaches book parts such as titles, poems and epigraphs through classes, while the
 * FictionBook sheet names the elements themselves, so the two cannot stand in for each other.
 */
#include "folioin/EBookManager.h"

namespace EBook {

// One rule a line. "$name.all" stands for the engine's declarations of that
// name; "hyphenate" and "adobe-hyphenate" are the engine's own properties.
const std::string& GeneralStyleSheet()
{
    // Order matters among rules of equal weight, since the later one wins: the plain ".subtitle"
    // rule further down overrides what "$subtitle.all" sets for the same properties. ".stanza +
    // .stanza" keeps its 1em top margin although ".stanza" follows it, because two classes
    // outweigh one. The page break before h1, h2 and h3 makes these headings open new pages; h4 to
    // h6 only stay with the text after them.
    static const std::string sheet = R"(body { $def.all }
*.justindent { text-align: justify; text-indent: 1.3em; margin-top:0em; margin-bottom: 0em }
DocFragment { page-break-before: always }
h1, .title { font-size: 150% }
h2, .title1 { font-size: 140% }
h3, .title2 { font-size: 130%; }
h4, .title3 { font-size: 120%; }
h5, .title4 { font-size: 110%; }
.subtitle { $subtitle.all }
h1, h2, .title, .title1, .title2 { $title.all }
h3, h4, h5, h6, .title3, .title4, .title5, .subtitle { text-indent: 0em; margin-top: 0.3em; margin-bottom: 0.3em; font-weight: bold; hyphenate: none; adobe-hyphenate: none }
h1, h2, h3, .title, .title1, .title2, .title3 { page-break-before: always; page-break-inside: avoid; page-break-after: avoid; }
.subtitle, h4, h5, h6, .title4, .title5 { page-break-inside: avoid; page-break-after: avoid; }
img { text-align: center; text-indent: 0px; display: block; margin: 0.5em; border-style: solid; border-width: medium; }
.section_image { text-align: center; text-indent: 0px; margin-top: 0.5em; margin-bottom: 0.5em }
.coverpage { text-align: center; text-indent: 0px; page-break-after: always }
p image { display: inline }
li image { display: inline }
a { display:inline; $link.all }
p { $def.all }
.empty-line { height: 1em; }
hr { height: 2px; background-color: #808080; margin-top: 0.5em; margin-bottom: 0.5em }
sub { vertical-align: sub; font-size: 70% }
sup { vertical-align: super; font-size: 70% }
li { display: list-item; text-indent: 0em; }
ul { display: block; list-style-type: disc; margin-left: 1em }
ol { display: block; list-style-type: decimal; margin-left: 1em }
span { display: inline }
div { display: block }
.citation p { $cite.all }
.epigraph p { $epigraph.all }
.v { $poem.all }
.stanza + .stanza { margin-top: 1em; }
.stanza { margin-top: 0.5em; margin-bottom: 0.5em }
.poem { margin-top: 1em; margin-bottom: 1em; text-indent: 0px }
.epigraph_author { text-align: right; font-style: italic; text-indent: 0px }
.citation_author { text-align: right; font-style: italic; text-indent: 0px }
table { font-size: 80% }
td, th { text-indent: 0px; padding: 3px }
th { font-weight: bold; text-align: center; background-color: #DDD }
table caption { text-indent: 0px; padding: 4px; background-color: #EEE }
.fb2_info { display: block; page-break-before: always; }
head, form, script { display: none; }
b, strong, i, em, dfn, var, q, u, del, s, strike, small, big, sub, sup, acronym, tt, sa mp, kbd, code { display: inline }
b, strong { font-weight: bold }
i, em, dfn, var { font-style: italic }
u { text-decoration: underline }
del, s, strike, strikethrough { text-decoration: line-through }
small { font-size: 80%; }
big { font-size: 130%; }
.code, pre { display: block; white-space: pre; $code.all }
nobr { display: inline; white-space: nowrap }
dl { margin-left: 0em }
dt { display: block; margin-left: 0em; margin-top: 0.3em; font-weight: bold }
dd { display: block; margin-left: 1.3em }
)";
    // The string lives until the program ends, so callers may keep the reference. Its first
    // construction is thread-safe by the language rules for local statics.
    return sheet;
}

// Differs from the general sheet in more than its selectors. Headings do not force a new page
// here, and most of the book's descriptive data, such as genre, author, keywords and the cover
// page, is hidden, while annotation and date stay visible. "text-author" is an element apart from
// "author" and is still shown. Bodies named "notes" or "comments" get the footnote look.
const std::string& FictionBookStyleSheet()
{
    // In note bodies the title is run-in, so that it starts the line of the text that follows. Its
    // paragraphs must be inline as well, since a run-in box that holds a block becomes a block
    // itself. "code" stands in two display rules of equal weight, and the later one makes it
    // inline, while "pre" remains a block. Percentages multiply when nested: "sub" inside a table
    // comes to 80% of 70%, or 56% of the surrounding size.
    static const std::string sheet = R"(body { text-align: left; margin: 0; text-indent: 0px }
p { $def.all }
empty-line { height: 1em }
hr { height: 2px; background-color: #808080; margin-top: 0.5em; margin-bottom: 0.5em }
a { display: inline; $link.all }
a[type="note"] { $footnote-link.all }
image { text-align: center; text-indent: 0px; display: block }
p image { display: inline }
li image { display: inline }
li { display: list-item; text-indent: 0em }
ul { list-style-type: disc; margin-left: 1em }
ol { list-style-type: decimal; margin-left: 1em }
v { text-align: left; text-indent: 0em }
stanza { margin-top: 0.5em; margin-bottom: 0.5em }
stanza + stanza { margin-top: 1em }
poem { $poem.all }
text-author { text-align: right; font-style: italic; text-indent: 0px }
epigraph, epigraph p { $epigraph.all }
cite, cite p { $cite.all }
title p, h1 p, h2 p { text-align: center; text-indent: 0em }
subtitle, subtitle p, h3 p, h4 p, h5 p, h6 p { text-align: center; text-indent: 0em }
title, h1, h2, h3, h4, h5, h6, subtitle { hyphenate: none; adobe-hyphenate: none; page-break-inside: avoid; page-break-after: avoid }
h1, h2, h3, h4, h5, h6 { display: block; page-break-before: avoid }
title, h1, h2 { $title.all }
subtitle, h3, h4, h5, h6 { $subtitle.all }
h1 { font-size: 150% }
h2 { font-size: 140% }
h3 { font-size: 130% }
h4 { font-size: 120% }
h5 { font-size: 110% }
table { font-size: 80% }
td, th { text-indent: 0px; padding: 3px }
th { font-weight: bold; text-align: center; background-color: #DDD }
table caption { text-indent: 0px; padding: 4px; background-color: #EEE }
tt, samp, kbd, code, pre { font-family: "Courier New", monospace }
code, pre { display: block; white-space: pre }
body[name="notes"] { $footnote.all }
body[name="notes"] section title { display: run-in; $footnote-title.all }
body[name="notes"] section title p { display: inline }
body[name="comments"] { $footnote.all }
body[name="comments"] section title { display: run-in; $footnote-title.all }
body[name="comments"] section title p { display: inline }
description { display: block }
title-info { display: block }
annotation { font-size: 90%; margin-left: 1em; margin-right: 1em; font-style: italic; text-align: justify }
date { font-style: italic; text-align: center }
genre { display: none }
author { display: none }
book-title { display: none }
keywords { display: none }
lang { display: none }
src-lang { display: none }
translator { display: none }
document-info { display: none }
publish-info { display: none }
custom-info { display: none }
coverpage { display: none }
head, form, script { display: none }
b, strong, i, em, dfn, var, q, u, del, s, strike, small, big, sub, sup, acronym, tt, samp, kbd, code, emphasis, strikethrough { display: inline }
sub { vertical-align: sub; font-size: 70% }
sup { vertical-align: super; font-size: 70% }
strong, b { font-weight: bold }
emphasis, i, em, dfn, var { font-style: italic }
u { text-decoration: underline }
del, s, strike, strikethrough { text-decoration: line-through }
small { font-size: 80% }
big { font-size: 130% }
nobr { display: inline; white-space: nowrap }
dl { margin-left: 0em }
dt { display: block; margin-left: 0em; margin-top: 0.3em; font-weight: bold }
dd { display: block; margin-left: 1.3em }
img { text-align: center; text-indent: 0px; display: block }
)";
    // The text starts right after the opening delimiter and ends with one newline, so it has
    // neither a blank first line nor a blank rule at the end. A new rule must keep to one line and
    // must not contain a closing parenthesis followed directly by a double quote, which would end
    // the raw string.
    return sheet;
}

} // namespace EBook
