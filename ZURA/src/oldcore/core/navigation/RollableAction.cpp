#include "navigation/RollableAction.h"

#include "base/FileReaderLock.h"
#include "cos/PDFObject.h"

namespace Core {

void MultipleAction::Add(std::unique_ptr<MultipleAction> actions)
{
    if (actions)
        m_actions.push_back(std::move(actions));
}

void MultipleAction::Redo()
{
    OptionalWriteLockGuard writer(m_writerLock);
    CheckApplicable();
    for (auto& action : m_actions)
        action->Redo();
}

void MultipleAction::Undo()
{
    OptionalWriteLockGuard writer(m_writerLock);
    CheckApplicable();
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it)
        (*it)->Undo();
}

void MultipleAction::CheckApplicable() const
{
    for (const auto& action : m_actions)
        action->CheckApplicable();
}

ActionPosition MultipleAction::GetPositionBefore() const
{
    return m_actions.empty() ? ActionPosition{m_pageIndex} : m_actions.front()->GetPositionBefore();
}

ActionPosition MultipleAction::GetPositionAfter() const
{
    return m_actions.empty() ? ActionPosition{m_pageIndex} : m_actions.back()->GetPositionAfter();
}

void FIFOMultipleAction::Undo()
{
    OptionalWriteLockGuard writer(m_writerLock);
    CheckApplicable();
    for (auto& action : m_actions)
        action->Undo();
}

ActionPosition FIFOMultipleAction::GetPositionBefore() const
{
    return m_actions.empty() ? ActionPosition{m_pageIndex} : m_actions.back()->GetPositionBefore();
}

ChangeDictionaryEntryAction::ChangeDictionaryEntryAction(PDFObjectDictionary* dictionary, std::string key,
    std::unique_ptr<PDFObject> value)
    : m_dictionary(dictionary), m_key(std::move(key)), m_value(std::move(value))
{
}

ChangeDictionaryEntryAction::ChangeDictionaryEntryAction(Finder find, std::string key, std::unique_ptr<PDFObject> value)
    : m_find(std::move(find)), m_key(std::move(key)), m_value(std::move(value))
{
}

ChangeDictionaryEntryAction::~ChangeDictionaryEntryAction() = default;

void ChangeDictionaryEntryAction::CheckApplicable() const
{
    Dictionary();
}

void ChangeDictionaryEntryAction::Swap()
{
    OptionalWriteLockGuard writer(m_writerLock);
    PDFObjectDictionary* dictionary = Dictionary();
    if (!dictionary)
        return;
    std::unique_ptr<PDFObject> current(dictionary->Remove(m_key));
    if (m_value)
        dictionary->Put(m_key, std::move(m_value));
    m_value = std::move(current);
}

} // namespace Core
