/*
 * Walks a document's characters by calling entries of the content-read table through ZP_READ, so
 * ProxyTables::Bind has to succeed before any such call. Each entry's result goes through
 * CheckEntry, which turns a nonzero code into an exception. Copies go through
 * CharIteratorFactory::CloneDescriptor, while increments move the held handle in place. New
 * handles are received into a local wrapper and then detached into the CharIterator that is
 * returned.
 */
#include "CharIterator.h"

#include "ProxyCheck.h"

namespace ZURA {

CharIterator::CharIterator(const CharIterator& other) : CharIterator(CharIteratorFactory::CloneDescriptor(other)) {}

CharIterator& CharIterator::operator=(const CharIterator& other)
{
    // Self-assignment skips a needless clone. Otherwise the clone is made before wrapper_ is
    // touched, so a failing clone throws and leaves this iterator at its old position.
    if (this != &other) {
        CharIterator clone = CharIteratorFactory::CloneDescriptor(other);
        wrapper_ = std::move(clone.wrapper_);
    }
    return *this;
}

// The caller's entry picks the direction, since both share one signature. The handle itself moves,
// which is why copies must never share it.
void CharIterator::IncOrDed(PDECharIteratorIncrementProc* step)
{
    CheckEntry(step(wrapper_.Get()), u"Call PDECharIteratorIncrement/PDECharIteratorDecrement is failed.",
        "ZURA::CharIterator::IncOrDed", kCharIteratorSource, __LINE__);
}

CharIterator& CharIterator::operator++()
{
    IncOrDed(ZP_READ(PDECharIteratorIncrement));
    return *this;
}

bool CharIterator::LessOrEqual(const CharIterator& other, PDECharIteratorEqualProc* compare) const
{
    // This test comes before the empty test so that two empty iterators, both with null handles,
    // give true. With the order swapped they would give false.
    if (wrapper_.Get() == other.wrapper_.Get()) {
        return true;
    }
    if (IsEmpty() || other.IsEmpty()) {
        return false;
    }
    PDBool answer = 0;
    CheckEntry(compare(wrapper_.Get(), other.wrapper_.Get(), &answer),
        u"Call PDECharIteratorLess/PDECharIteratorEqual is failed.", "ZURA::CharIterator::LessOrEqual",
        kCharIteratorSource, __LINE__);
    return answer != 0;
}

bool CharIterator::operator==(const CharIterator& other) const
{
    return LessOrEqual(other, ZP_READ(PDECharIteratorEqual));
}

bool CharIterator::operator<(const CharIterator& other) const
{
    return LessOrEqual(other, ZP_READ(PDECharIteratorLess));
}

int32_t CharIterator::Dereference() const
{
    int32_t value = 0;
    CheckEntry(ZP_READ(PDECharIteratorDereference)(wrapper_.Get(), &value),
        u"Call PDECharIteratorDereference is failed.", "ZURA::CharIterator::Dereference", kCharIteratorSource,
        __LINE__);
    return value;
}

std::u16string CharIterator::GetText() const
{
    // A glyph's text is one or two units but for rare maps: a small buffer
    // first, the exact size on the second call.
    std::u16string text(4, u'\0');
    // Receives the text's length in units. For one unit the first call succeeds and the final
    // resize cuts the 4-unit buffer to 1; for six units the first call reports too small, the
    // buffer grows to 6 and the second call fills it.
    uint32_t count = 0;
    int32_t result = ZP_READ(PDECharIteratorGetText)(wrapper_.Get(), text.data(), 4, &count);
    if (result == PD_BUFFER_TOO_SMALL) {
        text.resize(count);
        result = ZP_READ(PDECharIteratorGetText)(wrapper_.Get(), text.data(), count, &count);
    }
    // Checked only here, because PD_BUFFER_TOO_SMALL from the first call is an expected answer and
    // must not throw.
    CheckEntry(result, u"Call PDECharIteratorGetText is failed.", "ZURA::CharIterator::GetText", kCharIteratorSource,
        __LINE__);
    text.resize(count);
    return text;
}

uint32_t CharIteratorSupport::GetPageIndexByCharIterator(const CharIterator& at)
{
    int32_t index = -1;
    CheckEntry(ZP_READ(PDECharIteratorGetPageIndex)(at.Get(), &index), u"Call PDECharIteratorGetPageIndex failed.",
        "ZURA::CharIteratorSupport::GetPageIndexByCharIterator", kCharIteratorSource, __LINE__);
    return static_cast<uint32_t>(index);
}

CharIterator CharIteratorSupport::GoToPageWithText(const CharIterator& at)
{
    CharIteratorWrapper made;
    CheckEntry(ZP_READ(PDECharIteratorGoToPageWithText)(at.Get(), made.Receive()),
        u"Call PDECharIteratorGoToPageWithText failed", "ZURA::CharIteratorSupport::GoToPageWithText",
        kCharIteratorSource, __LINE__);
    // Detach hands the handle over to the new iterator; with Get instead, two wrappers would own
    // the same handle.
    return CharIterator(made.Detach());
}

CharIterator CharIteratorFactory::CloneDescriptor(const CharIterator& at)
{
    // The copy constructor and copy assignment rely on this to copy an empty iterator without
    // passing a null handle to the entry.
    if (at.IsEmpty()) {
        return CharIterator();
    }
    CharIteratorWrapper made;
    CheckEntry(ZP_READ(PDECharIteratorClone)(at.Get(), made.Receive()), u"Call PDECharIteratorClone failed.",
        "ZURA::CharIteratorFactory::CloneDescriptor", kCharIteratorSource, __LINE__);
    return CharIterator(made.Detach());
}

CharIterator CharIteratorFactory::CreateBeginOrEndDoc(PDDoc doc, PDPageGetCharIteratorAtBeginDocProc* entry)
{
    CharIteratorWrapper made;
    // The caller's entry alone decides between beginning and end, so the error text names both.
    CheckEntry(entry(doc, made.Receive()),
        u"Call PDPageGetCharIteratorAtBeginDoc/PDPageGetCharIteratorAtEndDoc failed.",
        "ZURA::CharIteratorFactory::CreateBeginOrEndDoc", kCharIteratorSource, __LINE__);
    return CharIterator(made.Detach());
}

CharIterator CharIteratorFactory::CreateBeginOrEndPageDescriptor(PDPage page,
    PDPageGetCharIteratorAtBeginPageProc* entry)
{
    CharIteratorWrapper made;
    CheckEntry(entry(page, made.Receive()),
        u"Call PDPageGetCharIteratorAtBeginPage/PDPageGetCharIteratorAtEndPage failed.",
        "ZURA::CharIteratorFactory::CreateBeginOrEndPageDescriptor", kCharIteratorSource, __LINE__);
    return CharIterator(made.Detach());
}

} // namespace ZURA
