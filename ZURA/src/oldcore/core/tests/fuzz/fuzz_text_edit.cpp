// Fuzz target over text editing: the input's first byte chooses how many
// edits to make (up to eight) and its next four seed the choice of edits
// and places; the rest is the content of a page whose fonts are of several
// kinds. Each edit (pdfprobe's random edits: insert, delete, replace,
// style, size, colour, merge of blocks) is made at a chosen place of the
// page's text, then every edit is undone, last first, and the page's text
// must be the text it had before that edit; after that every edit is
// redone. Nothing may crash, hang or leak; a core exception (no font shows
// a character, say) ends the edits.
#include "fuzz_text_page.h"
#include "random_text_edit.h"

#include "fonts/SystemFonts.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "text/TextActions.h"
#include "text/TextBlock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 5;
constexpr unsigned kMaxEdits = 8;

std::u16string PageText(const Core::Page& page)
{
    std::u16string text;
    for (std::size_t b = 0; b < page.GetTextBlockCount(); ++b)
        text += page.GetTextBlock(b)->GetText(u"\n");
    return text;
}

void EditUndoRedo(Core::Document& document, unsigned count, std::uint32_t seed)
{
    Core::DocumentPages& pages = document.Pages().GetDocumentPages();
    const std::shared_ptr<Core::Page> page = pages.GetPage(0);
    if (!page)
        return;
    Core::Repository& repository = *document.GetRepository();
    // The page's text blocks are made when its characters are first walked.
    (void)Core::CharIterator::MakeAtPage(pages, 0);
    std::mt19937 random(seed);
    std::vector<std::unique_ptr<Core::RollableAction>> done;
    std::vector<std::u16string> before;
    try {
        for (unsigned i = 0; i < count; ++i) {
            const std::u16string text = PageText(*page);
            auto action = pdfprobe::RandomTextEdit(repository, pages, 0, random);
            if (!action)
                break;
            before.push_back(text);
            done.push_back(std::move(action));
        }
    } catch (const Core::CCore_Exception&) {
        // An edit that cannot be made leaves the page as it was before it.
    } catch (const std::runtime_error&) {
    }
    for (std::size_t i = done.size(); i-- > 0;) {
        done[i]->Undo();
        // Undoing must give back the text the edit started from.
        if (PageText(*page) != before[i]) {
            std::fprintf(stderr, "undoing edit %zu of %zu did not give back the text before it\n[%s]\n[%s]\n", i + 1,
                done.size(), Core::WStringToUtf8(PageText(*page)).c_str(), Core::WStringToUtf8(before[i]).c_str());
            std::abort();
        }
    }
    for (const auto& action : done)
        action->Redo();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes || size > (1u << 14))
        return 0;
    fuzz::UseTestResources();
    // Typed characters take installed fonts where the page's fonts lack them.
    static const bool fonts = [] {
        Core::InitSystemFonts();
        return true;
    }();
    (void)fonts;
    const unsigned count = 1 + data[0] % kMaxEdits;
    const std::uint32_t seed = std::uint32_t(data[1]) | std::uint32_t(data[2]) << 8 | std::uint32_t(data[3]) << 16
        | std::uint32_t(data[4]) << 24;
    const std::string pdf = fuzz::TextPagePdf(data + kHeaderBytes, size - kHeaderBytes);
    fuzz::WithDocument(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size(),
        [&](Core::Document& document) { EditUndoRedo(document, count, seed); });
    return 0;
}
