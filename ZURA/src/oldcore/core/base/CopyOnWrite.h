// Core::CopyOnWrite: a value held by reference count and shared by every
// copy of its holder until one of them changes it; that holder then gets a
// copy of its own first. Page content holds one such state per element,
// and thousands of elements in a row are drawn with the same one.
//
// Reading never copies; Change() copies when another holder shares the
// value. Holders used from several threads at once need a lock around
// Change(), as any change of shared data does.
#pragma once

#include <memory>
#include <utility>

namespace Core {

template <class T>
class CopyOnWrite {
public:
    CopyOnWrite() : m_value(std::make_shared<T>()) {}
    explicit CopyOnWrite(const T& value) : m_value(std::make_shared<T>(value)) {}
    explicit CopyOnWrite(T&& value) : m_value(std::make_shared<T>(std::move(value))) {}
    // Copies share the value. There is no move: a moved-from holder would
    // hold nothing.
    CopyOnWrite(const CopyOnWrite&) = default;
    CopyOnWrite& operator=(const CopyOnWrite&) = default;

    const T& Get() const { return *m_value; }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }

    // The value, this holder's own: copied first when another holder
    // shares it.
    T& Change()
    {
        if (m_value.use_count() != 1)
            m_value = std::make_shared<T>(std::as_const(*m_value));
        return *m_value;
    }
    // Replaces the value (no copy of the old one is made).
    void Set(const T& value)
    {
        if (m_value.use_count() == 1)
            *m_value = value;
        else
            m_value = std::make_shared<T>(value);
    }

    // Whether both holders share one value.
    bool SharesWith(const CopyOnWrite& other) const { return m_value == other.m_value; }

private:
    // Never null.
    std::shared_ptr<T> m_value;
};

} // namespace Core
