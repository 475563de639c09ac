/*
 * Prepares the targets of links for a PDF in two independent ways. EncodeUri turns a UTF-16
 * address into plain ASCII, percent-escaping the UTF-8 bytes of what cannot stand as it is.
 * NameGoToPages walks the link annotations of a finished document and gives destinations that know
 * just a page number a reference to that page's object. A link's action tree is looked at first,
 * and its own destination counts only when it has no tree. The pages must therefore exist in the
 * document before NameGoToPages runs.
 */
#include "folioin/LinkTargets.h"

#include "annots/LinkAnnotation.h"
#include "document/Document.h"
#include "navigation/PDFAction.h"
#include "navigation/PDFActionKinds.h"
#include "navigation/PDF_Destination.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"

#include <cstdint>
#include <vector>

namespace EBook {

namespace {

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The high four bits come first, so byte 0x2C gives "%2C".
void AppendEscaped(std::string& out, unsigned char byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    out += '%';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// Builds the UTF-8 bytes, lead byte first, and escapes them one by one. U+20AC takes the
// three-byte branch: E2, 82, AC, written as "%E2%82%AC". The code must not exceed 0x10FFFF, which
// the surrogate arithmetic in EncodeUri guarantees.
void AppendUtf8Escaped(std::string& out, char32_t code)
{
    unsigned char bytes[4];
    int count = 0;
    if (code < 0x80) {
        bytes[count++] = static_cast<unsigned char>(code);
    } else if (code < 0x800) {
        bytes[count++] = static_cast<unsigned char>(0xC0 | (code >> 6));
        bytes[count++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[count++] = static_cast<unsigned char>(0xE0 | (code >> 12));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
        bytes[count++] = static_cast<unsigned char>(0xF0 | (code >> 18));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    }
    for (int i = 0; i < count; ++i)
        AppendEscaped(out, bytes[i]);
}

// Gives the destination the page object of the page it numbers; true when
// it changed.
bool NamePage(Core::CPDF_Destination& destination, Core::Document& document, int32_t pageCount)
{
    // A destination that already refers to a page object is left alone, so a second pass over the
    // same document does not count it again.
    if (destination.GetPageReference())
        return false;
    const int32_t index = destination.GetPageIndex();
    if (index < 0 || index >= pageCount)
        return false;
    const auto page = document.GetPage(index);
    if (!page || !page->GetPageObject())
        return false;
    destination.SetPageReference(&page->GetPageObject()->GetReference());
    // The reference is read back, so only one that was really taken counts as a change.
    return destination.GetPageReference() != nullptr;
}

} // namespace

// Space, control characters, 0x7F and non-ASCII text are escaped: "a b" gives "a%20b". "%41"
// passes unchanged, while "100%" becomes "100%25".
std::string EncodeUri(const std::u16string& address)
{
    std::string out;
    out.reserve(address.size());
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char16_t c = address[i];
        if (c > u' ' && c < 0x7F) {
            // A "%" that starts an escape is kept; a bare one is escaped so
            // that the address reads back as it was written.
            const bool escape =
                c == u'%' && i + 2 < address.size() && IsHexDigit(address[i + 1]) && IsHexDigit(address[i + 2]);
            if (c == u'%' && !escape)
                AppendEscaped(out, '%');
            else
                out += static_cast<char>(c);
            continue;
        }
        char32_t code = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < address.size() && address[i + 1] >= 0xDC00
            && address[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second unit
            // is skipped below, or it would be encoded again as a lone surrogate.
            code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (address[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so U+FFFD takes its place.
            code = 0xFFFD;
        }
        AppendUtf8Escaped(out, code);
    }
    return out;
}

// Returns the number of destinations changed, not of links: one action tree with two unnamed go-to
// actions adds two.
int NameGoToPages(Core::Document& document)
{
    const int32_t count = document.GetPageCount();
    int changed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto page = document.GetPage(i);
        if (!page)
            continue;
        for (const auto& annotation : page->GetAnnotations().GetLinks()) {
            auto* link = dynamic_cast<Core::LinkAnnotation*>(annotation.get());
            if (!link)
                continue;
            if (const auto tree = link->GetActionTree()) {
                bool named = false;
                // An explicit stack replaces recursion. Only children are examined, so the root
                // serves as a starting point and its own value is not looked at.
                std::vector<const Core::PDFActionTree::Node*> pending{&tree->GetTree().GetRoot()};
                while (!pending.empty()) {
                    const auto* node = pending.back();
                    pending.pop_back();
                    for (const auto* child = node->firstChild; child; child = child->next) {
                        pending.push_back(child);
                        const auto* goTo = dynamic_cast<const Core::PDFActionGoTo*>(child->value.get());
                        if (goTo && goTo->GetDestination() && NamePage(*goTo->GetDestination(), document, count)) {
                            named = true;
                            ++changed;
                        }
                    }
                }
                // The action is written anew only when it is set again.
                if (named)
                    link->SetAction(tree, false);
            } else if (const auto destination = link->GetDest()) {
                if (NamePage(*destination, document, count)) {
                    link->SetDest(destination);
                    ++changed;
                }
            }
        }
    }
    return changed;
}

} // namespace EBook
