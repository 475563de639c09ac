// What the e-book's links become in PDF: URI actions whose addresses are
// 7-bit, and go-to destinations that name the page object of their target.
#pragma once

#include <string>

namespace Core {
class Document;
}

namespace EBook {

// The address as a PDF URI (7-bit ASCII): every character outside the
// printable ASCII range, and "%" only where it does not start an escape
// already, is written as the %XX escapes of its UTF-8 bytes; space becomes
// "%20". A lone surrogate becomes U+FFFD.
std::string EncodeUri(const std::u16string& address);

// Rewrites every go-to destination of the document's link annotations that
// names its page by number so that it names the page object instead (a
// page number is valid only in a go-to of another file). Numbers past the
// last page are left as they are. Answers the number of destinations
// changed.
int NameGoToPages(Core::Document& document);

} // namespace EBook
