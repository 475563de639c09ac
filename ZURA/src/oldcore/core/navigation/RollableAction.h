// Undoable edits. An edit is built first (building changes nothing) and then
// applied by the caller through Redo; Undo takes it back. Structure edits are
// composed of dictionary-entry swaps and tree-structure actions inside one
// MultipleAction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core {

class FileWriterLock;
class PDFObject;
class PDFObjectDictionary;

// The place to show after an undo or redo: a page index (-1 for none) and
// a point in page space; x = y = kNoPoint when there is no point to show.
struct ActionPosition {
    static constexpr float kNoPoint = -9999.0f;

    int32_t pageIndex = -1;
    float x = kNoPoint;
    float y = kNoPoint;
};

class RollableAction {
public:
    virtual ~RollableAction() = default;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    // Where the edit's change shows before and after it is applied: the
    // action's page and, when the action knows one, a point on it.
    virtual ActionPosition GetPositionBefore() const { return {pageIndex_}; }
    virtual ActionPosition GetPositionAfter() const { return {pageIndex_}; }
    // Throws a core exception, before anything changes, when what the
    // action edits is gone (an edit kept after its objects were released),
    // so that it is refused instead of touching freed memory.
    virtual void CheckApplicable() const {}
    // The document's writer lock, for actions that change its loaded
    // objects: held exclusively while the action is applied, so that no
    // reader (the page loader among them) sees an object half changed. Null
    // (objects of no document) applies without a lock. Applying the action
    // on a thread that reads the file raises CFile_Exception ECE_FileAccessFailed.
    void SetWriterLock(FileWriterLock* lock) { writerLock_ = lock; }

protected:
    RollableAction() = default;
    RollableAction(bool insert, int32_t pageIndex) : insert_(insert), pageIndex_(pageIndex) {}

    // For the paired insert/remove actions: true when Redo inserts (and
    // Undo removes); other actions use it as they document.
    bool insert_ = true;
    // The page of the action's position, -1 for an action tied to no page.
    int32_t pageIndex_ = -1;
    FileWriterLock* writerLock_ = nullptr;
};

// Redo applies the parts first to last, Undo last to first; either is
// refused as a whole when one part cannot be applied. With a writer lock the
// whole edit is made under one hold of it.
class MultipleAction : public RollableAction {
public:
    void Add(std::unique_ptr<RollableAction> action)
    {
        if (action)
            actions_.push_back(std::move(action));
    }
    void Add(std::unique_ptr<MultipleAction> actions);
    void Redo() override;
    void Undo() override;
    // The first part's position before and the last part's position after;
    // the compound's own page and no point when it has no parts.
    ActionPosition GetPositionBefore() const override;
    ActionPosition GetPositionAfter() const override;
    void CheckApplicable() const override;
    size_t GetCount() const { return actions_.size(); }

protected:
    std::vector<std::unique_ptr<RollableAction>> actions_;
};

// Redo applies the parts first to last, and so does Undo: an edit whose
// later parts only lay out again what the first part changed. Its position
// before is the last part's (the layout that shows the edit's place).
class FIFOMultipleAction : public MultipleAction {
public:
    void Undo() override;
    ActionPosition GetPositionBefore() const override;
};

// Swaps one dictionary entry with a held value: Redo and Undo are the same
// swap, so applying it twice restores the entry. An empty held value removes
// the key. The dictionary is not owned and must outlive the action, unless
// the action is given a way to find it: it is then found anew each time the
// action is applied (an edit kept across a save, which releases the loaded
// objects, works on the objects read again); `find` throws a core exception
// when the dictionary is gone.
class ChangeDictionaryEntryAction : public RollableAction {
public:
    using Finder = std::function<PDFObjectDictionary*()>;

    ChangeDictionaryEntryAction(PDFObjectDictionary* dictionary, std::string key, std::unique_ptr<PDFObject> value);
    ChangeDictionaryEntryAction(Finder find, std::string key, std::unique_ptr<PDFObject> value);
    ~ChangeDictionaryEntryAction() override;
    void Redo() override { Swap(); }
    void Undo() override { Swap(); }
    ActionPosition GetPositionBefore() const override { return {}; }
    ActionPosition GetPositionAfter() const override { return {}; }
    void CheckApplicable() const override;

private:
    void Swap();
    PDFObjectDictionary* Dictionary() const { return find_ ? find_() : dictionary_; }

    PDFObjectDictionary* dictionary_ = nullptr;
    Finder find_;
    std::string key_;
    std::unique_ptr<PDFObject> value_;
};

} // namespace Core
