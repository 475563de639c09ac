// One seeded random text edit at a random place of a page's text: insert,
// delete, replace, change the style, size or colour of a range, merge the
// first two blocks. Shared by `pdfprobe edittext --random` and the text
// editing fuzz target, which both undo what it did and compare the text.
#pragma once

#include "content/Phrase.h"
#include "pages/DocumentPages.h"
#include "resources/Repository.h"
#include "text/CharIterator.h"
#include "text/TextActions.h"
#include "text/TextEdit.h"

#include <cstdint>
#include <memory>
#include <random>

namespace pdfprobe {

// Empty when the page has no text left to edit.
inline std::unique_ptr<Core::RollableAction> RandomTextEdit(Core::Repository& repository, Core::DocumentPages& pages,
    int pageIndex, std::mt19937& random)
{
    using namespace Core::TextEdit;
    const Core::CharIterator begin = Core::CharIterator::MakeAtPage(pages, pageIndex);
    if (begin.GetBlockCount() == 0 || begin.GetPageIndex() != pageIndex)
        return nullptr;
    const auto length = static_cast<std::uint32_t>(begin.GetPageEnd().CountStepsFrom(begin));
    if (length < 2)
        return nullptr;
    Core::CharIterator a = begin.Advance(static_cast<std::uint32_t>(random() % (length - 1)));
    Core::CharIterator b = a.Advance(1 + static_cast<std::uint32_t>(random() % 6));
    if (b.IsAtEnd() || b.GetPageIndex() != pageIndex)
        b = a.Advance(1);
    Core::FontRequest request(a.GetPhrase()->GetFontInfo());
    switch (random() % 8) {
    case 0: return InsertString(repository, a, request, random() % 2 ? u"edit" : u"a b\u00e9");
    case 1: return DeleteRange(repository, a, b);
    case 2: return ReplaceRange(repository, a, b, request, u"Rx");
    case 3: {
        Core::FontRequest style;
        style.style = static_cast<int>(random() % 4);
        return ChangeFontOfRange(repository, a, b, style);
    }
    case 4: {
        Core::FontRequest size;
        size.size = 6.0f + static_cast<float>(random() % 12);
        return ChangeFontOfRange(repository, a, b, size);
    }
    case 5: {
        Core::FontRequest colour;
        colour.colour = {static_cast<std::uint8_t>(random()), 0, 200, 255};
        return ChangeFontOfRange(repository, a, b, colour);
    }
    case 6: return InsertCharacter(repository, a, u'Q', request);
    default:
        if (a.GetBlockCount() > 1) {
            Core::CharIterator from(&pages, pageIndex, 0);
            Core::CharIterator to(&pages, pageIndex, 1);
            return MergeTextBlocks(from, to);
        }
        return DeleteAt(repository, a);
    }
}

} // namespace pdfprobe
