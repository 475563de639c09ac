// Core::CopyOnWrite: a value held by reference count and shared by every
// copy of its holder until one of them changes it; that holder then gets a
// copy of its own first. Page content holds one such state per element,
// and thousands of elements in a row are drawn with the same one.
//
// Reading never copies; Change() copies when another holder shares the
// value. Holders used from several threads at once need a lock around
// Change(), as any change of shared data does.
#pragma once

#include <atomic>
#include <utility>

namespace Core {

template <class T>
class CopyOnWrite {
public:
    CopyOnWrite() : node_(new Node{}) {}
    explicit CopyOnWrite(const T& value) : node_(new Node{value}) {}
    explicit CopyOnWrite(T&& value) : node_(new Node{std::move(value)}) {}
    // Copies share the value. There is no move: a moved-from holder would
    // hold nothing.
    CopyOnWrite(const CopyOnWrite& other) noexcept : node_(other.node_) { node_->Hold(); }
    CopyOnWrite& operator=(const CopyOnWrite& other) noexcept
    {
        other.node_->Hold();
        node_->Drop();
        node_ = other.node_;
        return *this;
    }
    ~CopyOnWrite() { node_->Drop(); }

    const T& Get() const { return node_->value; }
    const T& operator*() const { return node_->value; }
    const T* operator->() const { return &node_->value; }

    // The value, this holder's own: copied first when another holder
    // shares it.
    T& Change()
    {
        if (!node_->Alone())
            Replace(new Node{std::as_const(node_->value)});
        return node_->value;
    }
    // Replaces the value (no copy of the old one is made).
    void Set(const T& value)
    {
        if (node_->Alone())
            node_->value = value;
        else
            Replace(new Node{value});
    }

    // Whether both holders share one value.
    bool SharesWith(const CopyOnWrite& other) const { return node_ == other.node_; }

private:
    // The value with the count of its holders in one allocation: a pointer
    // and no control block in each holder, which page content holds one
    // of per element and per state.
    struct Node {
        T value;
        std::atomic<long> holders{1};

        void Hold() noexcept { holders.fetch_add(1, std::memory_order_relaxed); }
        void Drop() noexcept
        {
            if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete this;
        }
        bool Alone() const noexcept { return holders.load(std::memory_order_acquire) == 1; }
    };

    void Replace(Node* node) noexcept
    {
        node_->Drop();
        node_ = node;
    }

    // Never null.
    Node* node_;
};

} // namespace Core
