// Core::PDFObjectStore: the indirect objects of one file that have been read
// (loaded) or created and changed since (changed), and the number the next
// new object gets. The changed map is what an incremental save writes.
// The store takes no lock; its file serialises access.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace Core {

class PDFObject;
class PDFObjectIndirect;
class PDFObjectReference;

class PDFObjectStore {
public:
    using Map = std::map<int32_t, std::shared_ptr<PDFObjectIndirect>>;

    explicit PDFObjectStore(int32_t nextObjectNumber);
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
    void Clear();

    int32_t GetNextObjectNumber() const { return m_nextObjectNumber; }
    void SetNextObjectNumber(int32_t number) { m_nextObjectNumber = number; }
    const Map& GetLoaded() const { return m_loaded; }
    const Map& GetChanged() const { return m_changed; }

private:
    Map m_loaded;
    Map m_changed;
    int32_t m_nextObjectNumber;
};

} // namespace Core
