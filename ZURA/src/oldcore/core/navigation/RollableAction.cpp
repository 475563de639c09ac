/*
 * Applies compound edits and dictionary-entry swaps, forwards and back. A compound takes the
 * writer lock, has each part confirm through CheckApplicable that it can run, and only then
 * applies them, so a refusal comes before the first change. The swap keeps the value it displaced,
 * which makes the next swap its own reverse.
 */
#include "navigation/RollableAction.h"

#include "base/FileReaderLock.h"
#include "cos/PDFObject.h"

namespace Core {

void MultipleAction::Add(std::unique_ptr<MultipleAction> actions)
{
    // The nested compound becomes one part, so it adds one to GetCount however many parts it
    // holds.
    if (actions)
        actions_.push_back(std::move(actions));
}

void MultipleAction::Redo()
{
    OptionalWriteLockGuard writer(writerLock_);
    CheckApplicable();
    for (auto& action : actions_)
        action->Redo();
}

void MultipleAction::Undo()
{
    OptionalWriteLockGuard writer(writerLock_);
    CheckApplicable();
    // Parts may build on earlier ones. If two swaps take a key from A to B to C, undoing the last
    // first gives B, then A; the other order would end at B.
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it)
        (*it)->Undo();
}

void MultipleAction::CheckApplicable() const
{
    for (const auto& action : actions_)
        action->CheckApplicable();
}

ActionPosition MultipleAction::GetPositionBefore() const
{
    return actions_.empty() ? ActionPosition{pageIndex_} : actions_.front()->GetPositionBefore();
}

ActionPosition MultipleAction::GetPositionAfter() const
{
    return actions_.empty() ? ActionPosition{pageIndex_} : actions_.back()->GetPositionAfter();
}

void FIFOMultipleAction::Undo()
{
    OptionalWriteLockGuard writer(writerLock_);
    CheckApplicable();
    for (auto& action : actions_)
        action->Undo();
}

ActionPosition FIFOMultipleAction::GetPositionBefore() const
{
    return actions_.empty() ? ActionPosition{pageIndex_} : actions_.back()->GetPositionBefore();
}

ChangeDictionaryEntryAction::ChangeDictionaryEntryAction(PDFObjectDictionary* dictionary, std::string key,
    std::unique_ptr<PDFObject> value)
    : dictionary_(dictionary), key_(std::move(key)), value_(std::move(value))
{
}

ChangeDictionaryEntryAction::ChangeDictionaryEntryAction(Finder find, std::string key, std::unique_ptr<PDFObject> value)
    : find_(std::move(find)), key_(std::move(key)), value_(std::move(value))
{
}

ChangeDictionaryEntryAction::~ChangeDictionaryEntryAction() = default;

void ChangeDictionaryEntryAction::CheckApplicable() const
{
    // The result is dropped: the call is made for the exception find_ raises. A plain pointer gets
    // no check here.
    Dictionary();
}

void ChangeDictionaryEntryAction::Swap()
{
    OptionalWriteLockGuard writer(writerLock_);
    PDFObjectDictionary* dictionary = Dictionary();
    if (!dictionary)
        return;
    // The old value must be taken out before the new one goes in. If there was none, value_ ends
    // up empty and the next swap removes the key.
    std::unique_ptr<PDFObject> current(dictionary->Remove(key_));
    if (value_)
        dictionary->Put(key_, std::move(value_));
    value_ = std::move(current);
}

} // namespace Core
