// The engine's built-in defaults: the element display rules under every
// sheet, and the declarations behind the "$name.all" style macros.
#pragma once

#include <set>
#include <string>

namespace ebook {

// The engine's own sheet, under the user style sheet.
const std::string& DefaultElementSheet();

// Replaces every "$name.all" macro of a sheet by the declarations kept under
// "styles.name."; an unknown macro is removed.
std::string ExpandStyleMacros(const std::string& css);

// The lower-case names of the elements a piece of markup may hold: the
// names its tags spell, with those the HTML parser makes without a tag
// (html, head, body, a table's row groups and rows, p for a stray </p>, img
// for image).
std::set<std::string> ElementNamesOf(const std::string& html);

// The sheet without the selectors whose subject is an element of a name
// not among names, or of a class ".name" not among them (the layout tries
// every selector of its sheets on every element, and such a selector
// matches none). The rules kept keep their order; at-rules and rules whose
// selectors hold strings or comments stay whole; a sheet this reading cannot
// follow (an unclosed block or string) is returned as it is. The classes
// the selectors' subjects name, ".name" in lower case, are added to classes
// when it is given.
std::string SheetForElements(const std::string& css, const std::set<std::string>& names,
    std::set<std::string>* classes = nullptr);

} // namespace ebook
