// The records behind the tables' handles. Every kind derives from
// RefCounted of itself; the common part is the virtual destructor, the
// atomic reference count (1 when made) and the address of the core object
// the handle wraps, which is what HFTHandleEqual and HFTHandleCompare read.
#pragma once

#include <ZURA/HFTTypes.h>

#include <atomic>
#include <cstdint>

struct _PDDocRec;

namespace Docgraph {

class HandleRecord {
public:
    HandleRecord(const HandleRecord&) = delete;
    HandleRecord& operator=(const HandleRecord&) = delete;

    void AddRef() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    // Exactly the thread that brings the count to 0 destroys the record.
    void Release() noexcept
    {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }
    const void* Wrapped() const noexcept { return wrapped_; }

    // The record behind a handle a client passes in. Every handle the
    // module hands out is the address of its record's HandleRecord part.
    static HandleRecord* From(HFTHandle handle) noexcept { return static_cast<HandleRecord*>(handle); }

protected:
    explicit HandleRecord(const void* wrapped) noexcept : wrapped_(wrapped) {}
    virtual ~HandleRecord() = default;

private:
    std::atomic<int32_t> count_{1};
    const void* wrapped_;
};

template <class Kind>
class RefCounted : public HandleRecord {
protected:
    using HandleRecord::HandleRecord;
};

// A counted reference to a document handle: what keeps a document alive
// while a handle that points into it (a page, and later iterators, bookmarks,
// optional-content groups, text actions and action nodes) lives.
class DocRef {
public:
    DocRef() noexcept = default;
    explicit DocRef(_PDDocRec* doc) noexcept;
    DocRef(const DocRef& other) noexcept : DocRef(other.doc_) {}
    DocRef& operator=(const DocRef&) = delete;
    ~DocRef();

    _PDDocRec* get() const noexcept { return doc_; }
    _PDDocRec* operator->() const noexcept { return doc_; }

private:
    _PDDocRec* doc_ = nullptr;
};

} // namespace Docgraph
