/*
 * Runs grouped edits and the dictionary swaps they can hold; a swap only toggles between two
 * states, so Redo and Undo must alternate.
 */
#include "document/Rollable_Action.h"

#include "cos/PDF_Objects.h"

namespace Core {

// The group is nested as a single part, so GetCount grows by one.
void MultipleAction::Add(std::unique_ptr<MultipleAction> actions)
{
    if (actions)
        m_actions.push_back(std::move(actions));
}

void MultipleAction::Redo()
{
    for (auto& action : m_actions)
        action->Redo();
}

void MultipleAction::Undo()
{
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it)
        (*it)->Undo();
}

CaretPosition MultipleAction::GetPositionBefore() const
{
    // Only the first part is asked, so a group starting with a dictionary swap reports block -1.
    return m_actions.empty() ? CaretPosition{} : m_actions.front()->GetPositionBefore();
}

CaretPosition MultipleAction::GetPositionAfter() const
{
    return m_actions.empty() ? CaretPosition{} : m_actions.back()->GetPositionAfter();
}

ChangeDictionaryEntryAction::ChangeDictionaryEntryAction(PDFObjectDictionary* dictionary, std::string key,
    std::unique_ptr<PDFObject> value)
    : m_dictionary(dictionary), m_key(std::move(key)), m_value(std::move(value))
{
}

// Defined here because the header only forward-declares PDFObject, which unique_ptr must see
// complete to delete.
ChangeDictionaryEntryAction::~ChangeDictionaryEntryAction() = default;

void ChangeDictionaryEntryAction::Swap()
{
    if (!m_dictionary)
        return;
    std::unique_ptr<PDFObject> current(m_dictionary->Remove(m_key));
    if (m_value)
        m_dictionary->Put(m_key, std::move(m_value));
    // If this is null, the next swap only removes the key.
    m_value = std::move(current);
}

} // namespace Core
