// Characters of a document through the content-read table's iterators.
// A CharIterator has value semantics: a copy clones the position, so two
// iterators never share a handle that one of them moves in place.
#pragma once
#include "WrapperBase.h"

#include <ZURA/DocgraphHFT.h>

#include <cstdint>
#include <string>

namespace ZURA {

class CharIterator {
public:
    CharIterator() noexcept = default;
    // Takes over an iterator handle an entry has just handed out.
    explicit CharIterator(PDECharIterator adopted) noexcept : wrapper_(adopted) {}
    CharIterator(const CharIterator& other);
    CharIterator(CharIterator&& other) noexcept = default;
    CharIterator& operator=(const CharIterator& other);
    CharIterator& operator=(CharIterator&& other) noexcept = default;
    ~CharIterator() = default;

    PDECharIterator Get() const noexcept { return wrapper_.Get(); }
    bool IsEmpty() const noexcept { return !wrapper_; }

    // One position forward (PDECharIteratorIncrement) or back
    // (PDECharIteratorDecrement), in place.
    void IncOrDed(PDECharIteratorIncrementProc* step);
    CharIterator& operator++();
    // Equality (PDECharIteratorEqual) or order (PDECharIteratorLess); the same
    // handle, or two empty iterators, compare true, and an empty iterator
    // against another false, without a call.
    bool LessOrEqual(const CharIterator& other, PDECharIteratorEqualProc* compare) const;
    bool operator==(const CharIterator& other) const;
    bool operator<(const CharIterator& other) const;
    // The UTF-16 code unit at the position, in the low 16 bits.
    int32_t Dereference() const;
    // The glyph's whole text, as words read it: every letter of a
    // ligature, a character outside the basic plane as its two units, a
    // glyph without text as a space.
    std::u16string GetText() const;

private:
    CharIteratorWrapper wrapper_;
};

struct CharIteratorSupport {
    // The iterator's page (the last page for the end position).
    static uint32_t GetPageIndexByCharIterator(const CharIterator& at);
    // A new iterator at the start of the first page with text at or after
    // the iterator's page, or at the end position.
    static CharIterator GoToPageWithText(const CharIterator& at);
};

struct CharIteratorFactory {
    // A new iterator at the same position; an empty iterator gives an empty
    // copy without a call.
    static CharIterator CloneDescriptor(const CharIterator& at);
    // At the first character of the document (PDPageGetCharIteratorAtBeginDoc)
    // or past its last (PDPageGetCharIteratorAtEndDoc).
    static CharIterator CreateBeginOrEndDoc(PDDoc doc, PDPageGetCharIteratorAtBeginDocProc* entry);
    static CharIterator CreateBeginOrEndPageDescriptor(PDPage page, PDPageGetCharIteratorAtBeginPageProc* entry);
};

} // namespace ZURA
