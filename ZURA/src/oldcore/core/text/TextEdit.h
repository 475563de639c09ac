// Core::TextEdit: one user edit of a page's editable text (typing a
// character or a string at the caret, deleting a character or a range,
// replacing a range, changing the font, style, size or colour of a range,
// creating, removing and merging text blocks, laying a page out again) as a
// tree of undoable actions (text/TextActions.h). Every operation changes the
// model at once and returns the tree, already applied: the caller keeps it,
// undoes it (Undo) and applies it again (Redo), in the order the edits were
// made. The caller's iterators are moved to the caret in place.
#pragma once

#include "base/Core_Exception.h"
#include "base/Point.h"
#include "text/CharIterator.h"
#include "text/TextActions.h"

#include <memory>
#include <string>
#include <string_view>

namespace Core {

class Document;
class FontResource;
class Repository;

// No installed font can show a character.
class AbsentProperSystemFontException : public CFont_Exception {
public:
    AbsentProperSystemFontException() : CFont_Exception(ECE_NoFontForCharacter, "no font shows the character") {}
};

namespace TextEdit {

// A position with the request its characters are shown in.
struct FontRun {
    CharIterator position;
    FontRequest request;
};

// The operations. `pages` is the document's page list the iterators walk;
// `repository` gives the fonts for new characters.
std::unique_ptr<FIFOMultipleAction> DeleteAt(Repository& repository, CharIterator& at);
std::unique_ptr<FIFOMultipleAction> DeleteRange(Repository& repository, CharIterator& a, CharIterator& b);
// A line feed alone gives an empty action (nothing changes).
std::unique_ptr<FIFOMultipleAction> InsertCharacter(Repository& repository, CharIterator& at, char16_t character,
    FontRequest& request);
std::unique_ptr<FIFOMultipleAction> InsertString(Repository& repository, CharIterator& at, FontRequest& request,
    std::u16string_view text);
std::unique_ptr<FIFOMultipleAction> ReplaceRange(Repository& repository, CharIterator& a, CharIterator& b,
    FontRequest& request, std::u16string_view text);
std::unique_ptr<MultipleAction> ChangeFontOfRange(Repository& repository, CharIterator& a, CharIterator& b,
    FontRequest& request);
std::unique_ptr<MultipleAction> CreateTextBlock(Repository& repository, DocumentPages& pages, int pageIndex,
    const Math::Point& point, const FontRequest& request);
std::unique_ptr<RemoveTextBlocksAction> RemoveTextBlock(const std::shared_ptr<TextBlock>& block, DocumentPages& pages,
    int pageIndex);
std::unique_ptr<MergeTextBlocksAction> MergeTextBlocks(CharIterator& a, CharIterator& b);
std::unique_ptr<UpdateTextBlocksAction> UpdateTextBlocks(DocumentPages& pages, int pageIndex);

// The steps of typing, for callers that choose the font of every character
// themselves and lay the block out once at the end: one character in the
// font (a new word part when the font or the request differs from the
// part's), a word break (with a paragraph break when asked), each applied
// and moving the caret past it; and the layout of the caret's block.
std::unique_ptr<MultipleAction> InsertSymbolInFont(CharIterator& at, char16_t character, const FontRequest& request,
    const std::shared_ptr<FontResource>& font);
// A run of characters in the font as InsertSymbolInFont would place them
// one by one (none of them a word break), in one step.
std::unique_ptr<MultipleAction> InsertSymbolsInFont(CharIterator& at, std::u16string_view characters,
    const FontRequest& request, const std::shared_ptr<FontResource>& font);
std::unique_ptr<MultipleAction> InsertBreakInFont(CharIterator& at, bool paragraphBreak, const FontRequest& request,
    const std::shared_ptr<FontResource>& font);
std::unique_ptr<RollableAction> LayOutBlockAt(const CharIterator& at);

// Font choice.
// The font of the family and style when both are given (the repository's
// default font when it has no such family), else the installed default
// font. Never empty unless the repository has no font at all.
std::shared_ptr<FontResource> FindFontForDescription(Repository& repository, const FontRequest& request);
// The font for the character in the request, or a covering font, which
// then becomes the request's family and style (substituted set when only
// the last-resort search found one). Throws AbsentProperSystemFontException
// when no font shows it.
std::shared_ptr<FontResource> ChooseFontForCharacter(Repository& repository, FontRequest& request, char16_t character);
bool DescriptionsDiffer(const FontInfo& current, const FontRequest& requested);

} // namespace TextEdit
} // namespace Core
