// Undoable edits. An edit is built first (building changes nothing) and then
// applied by the caller through Redo; Undo takes it back. Structure edits are
// composed of dictionary-entry swaps and tree-structure actions inside one
// MultipleAction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core {

class PDFObject;
class PDFObjectDictionary;

struct CaretPosition {
    int32_t block = -1;
    int32_t position = 0;
};

class RollableAction {
public:
    virtual ~RollableAction() = default;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    virtual CaretPosition GetPositionBefore() const { return {m_block, 0}; }
    virtual CaretPosition GetPositionAfter() const { return {m_block, 0}; }

protected:
    uint32_t m_flags = 0;
    int32_t m_block = -1;
};

// Redo applies the parts first to last, Undo last to first.
class MultipleAction : public RollableAction {
public:
    void Add(std::unique_ptr<RollableAction> action)
    {
        if (action)
            m_actions.push_back(std::move(action));
    }
    void Add(std::unique_ptr<MultipleAction> actions);
    void Redo() override;
    void Undo() override;
    CaretPosition GetPositionBefore() const override;
    CaretPosition GetPositionAfter() const override;
    size_t GetCount() const { return m_actions.size(); }

private:
    std::vector<std::unique_ptr<RollableAction>> m_actions;
};

// Swaps one dictionary entry with a held value: Redo and Undo are the same
// swap, so applying it twice restores the entry. An empty held value removes
// the key. The dictionary is not owned and must outlive the action.
class ChangeDictionaryEntryAction : public RollableAction {
public:
    ChangeDictionaryEntryAction(PDFObjectDictionary* dictionary, std::string key, std::unique_ptr<PDFObject> value);
    ~ChangeDictionaryEntryAction() override;
    void Redo() override { Swap(); }
    void Undo() override { Swap(); }
    CaretPosition GetPositionBefore() const override { return {-1, 0}; }
    CaretPosition GetPositionAfter() const override { return {-1, 0}; }

private:
    void Swap();

    PDFObjectDictionary* m_dictionary;
    std::string m_key;
    std::unique_ptr<PDFObject> m_value;
};

} // namespace Core
