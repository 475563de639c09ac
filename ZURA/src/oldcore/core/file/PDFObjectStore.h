// Core::PDFObjectStore: the indirect objects of one file that have been read
// (loaded) or created and changed since (changed), and the number the next
// new object gets. The changed map is what an incremental save writes.
// Values handed out as raw pointers (IPDFFile::LoadObjByRef) are borrowed
// from the store: a value the store lets go of, replaced by UpdateObject or
// forgotten after a save, is retired instead of freed and lives until the
// store ends, so that a holder across an edit or a save reads the value it
// loaded (no longer the object's value after a change) rather than freed
// memory. Retired values are what was replaced or forgotten, nothing more.
// The store takes no lock; its file serialises access, and every change is
// made with the document's writer lock held (by a writer, or by the readers
// as a group while one of them enters an object it read). Debug builds
// check that in every mutator.
#pragma once

#include "file/NumberMap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Core {

class PDFObject;
class FileWriterLock;
class PDFObjectIndirect;
class PDFObjectReference;

class PDFObjectStore {
public:
    // Ascending by number.
    using Map = NumberMap<std::shared_ptr<PDFObjectIndirect>>;

    // writerLock: the lock changes are made under; null checks nothing.
    explicit PDFObjectStore(int32_t nextObjectNumber, const FileWriterLock* writerLock = nullptr);
    ~PDFObjectStore();

    // The loaded object under a number, or null.
    std::shared_ptr<PDFObjectIndirect> FindLoaded(int32_t number) const;
    // The changed map first, then the loaded map; null when in neither.
    std::shared_ptr<PDFObjectIndirect> Find(int32_t number) const;
    // Enters a loaded object, replacing an earlier one under the number.
    std::shared_ptr<PDFObjectIndirect> EnterLoaded(int32_t number, uint16_t generation,
        std::shared_ptr<PDFObject> value);

    std::shared_ptr<PDFObjectReference> AddObject(std::shared_ptr<PDFObject> object);
    void UpdateObject(int32_t number, std::shared_ptr<PDFObject> object);
    void MarkObjectChanged(int32_t number);
    bool Contains(int32_t number) const;
    // Forgets every object (retiring the values).
    void Clear();
    // Makes room for the loaded objects of the numbers 0 .. size - 1 when
    // about `count` of them may be loaded (see NumberMap::Reserve).
    void ReserveLoaded(int32_t size, size_t count) { loaded_.Reserve(size, count); }
    // Keeps the objects whose numbers are listed (sorted) as loaded, changed
    // ones among them included, and forgets every other object.
    void KeepOnly(const std::vector<int32_t>& sortedNumbers);

    int32_t GetNextObjectNumber() const { return nextObjectNumber_; }
    void SetNextObjectNumber(int32_t number);
    const Map& GetLoaded() const { return loaded_; }
    const Map& GetChanged() const { return changed_; }
    // How many values were let go of and are kept until the store ends.
    size_t GetRetiredCount() const { return retired_.size(); }

private:
    void AssertWriterHeld() const;
    // Keeps the value of an object the store lets go of.
    void Retire(std::shared_ptr<PDFObject> value);
    void Retire(const std::shared_ptr<PDFObjectIndirect>& indirect);

    const FileWriterLock* writerLock_;
    Map loaded_;
    Map changed_;
    std::vector<std::shared_ptr<PDFObject>> retired_;
    int32_t nextObjectNumber_;
};

} // namespace Core
