// Core::SmallVector: an ordered sequence of values that keeps its first N
// values inside itself and moves to one heap array only when it grows past
// them. Page text holds a phrase per string shown and most strings show one
// character, so the phrase's one symbol costs no allocation of its own.
//
// The interface is the part of std::vector that its users need. Iterators
// are plain pointers; any insertion or erasure invalidates them, and moving
// a vector that keeps its values inside moves the values themselves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Core {

template <class T, std::size_t N>
class SmallVector {
    static_assert(N > 0, "a small vector keeps at least one value inside");
    static_assert(std::is_nothrow_move_constructible_v<T>, "values move when the vector grows");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    SmallVector() noexcept {}
    SmallVector(std::initializer_list<T> values)
    {
        reserve(values.size());
        for (const T& value : values)
            push_back(value);
    }
    SmallVector(const SmallVector& other)
    {
        reserve(other.size());
        for (const T& value : other)
            push_back(value);
    }
    SmallVector(SmallVector&& other) noexcept { TakeFrom(other); }
    ~SmallVector() { Release(); }

    SmallVector& operator=(const SmallVector& other)
    {
        if (this != &other) {
            SmallVector copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept
    {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_type capacity() const noexcept { return capacity_; }

    T* data() noexcept { return OnHeap() ? heap_ : InlineValues(); }
    const T* data() const noexcept { return OnHeap() ? heap_ : InlineValues(); }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size_; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size_; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    T& operator[](size_type index) { return data()[index]; }
    const T& operator[](size_type index) const { return data()[index]; }
    T& at(size_type index)
    {
        CheckIndex(index);
        return data()[index];
    }
    const T& at(size_type index) const
    {
        CheckIndex(index);
        return data()[index];
    }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void reserve(size_type wanted)
    {
        if (wanted > capacity_)
            MoveTo(wanted);
    }

    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        if (size_ == capacity_) {
            // The value is made before the values move, so that arguments
            // that refer to one of them still see it.
            T value(std::forward<Args>(args)...);
            MoveTo(GrownCapacity());
            return *::new (static_cast<void*>(data() + size_++)) T(std::move(value));
        }
        return *::new (static_cast<void*>(data() + size_++)) T(std::forward<Args>(args)...);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    void pop_back()
    {
        back().~T();
        --size_;
    }
    void clear() noexcept
    {
        std::destroy(begin(), end());
        size_ = 0;
    }

    iterator insert(const_iterator position, T value)
    {
        const auto at = position - begin();
        emplace_back(std::move(value));
        std::rotate(begin() + at, end() - 1, end());
        return begin() + at;
    }
    template <class Iterator, class = typename std::iterator_traits<Iterator>::iterator_category>
    iterator insert(const_iterator position, Iterator first, Iterator last)
    {
        const auto at = position - begin();
        const size_type before = size_;
        for (; first != last; ++first)
            emplace_back(*first);
        std::rotate(begin() + at, begin() + static_cast<difference_type>(before), end());
        return begin() + at;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const auto from = first - begin();
        const auto count = last - first;
        T* kept = std::move(begin() + from + count, end(), begin() + from);
        std::destroy(kept, end());
        size_ -= static_cast<std::uint32_t>(count);
        return begin() + from;
    }

private:
    bool OnHeap() const noexcept { return capacity_ > N; }
    T* InlineValues() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
    const T* InlineValues() const noexcept { return std::launder(reinterpret_cast<const T*>(inline_)); }

    void CheckIndex(size_type index) const
    {
        if (index >= size_)
            throw std::out_of_range("SmallVector index out of range");
    }

    size_type GrownCapacity() const
    {
        constexpr size_type limit = std::numeric_limits<std::uint32_t>::max();
        if (capacity_ == limit)
            throw std::length_error("SmallVector too long");
        return std::min<size_type>(limit, std::max<size_type>(2 * capacity_, capacity_ + 1));
    }

    // Moves the values to a heap array of the capacity (more than N).
    void MoveTo(size_type capacity)
    {
        if (capacity > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("SmallVector too long");
        T* values = std::allocator<T>().allocate(capacity);
        std::uninitialized_move(begin(), end(), values);
        const std::uint32_t count = size_;
        Release();
        heap_ = values;
        size_ = count;
        capacity_ = static_cast<std::uint32_t>(capacity);
    }

    // Destroys the values and frees the heap array; the vector is then
    // empty and keeps its values inside again.
    void Release() noexcept
    {
        std::destroy(begin(), end());
        if (OnHeap())
            std::allocator<T>().deallocate(heap_, capacity_);
        size_ = 0;
        capacity_ = N;
    }

    // Takes the other's values (its heap array, or its inside values one by
    // one); the other is left empty. This vector holds nothing before.
    void TakeFrom(SmallVector& other) noexcept
    {
        if (other.OnHeap()) {
            heap_ = other.heap_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.size_ = 0;
            other.capacity_ = N;
            return;
        }
        std::uninitialized_move(other.begin(), other.end(), InlineValues());
        size_ = other.size_;
        other.clear();
    }

    // The inside values, or (past N values) the heap array in their place.
    union {
        alignas(T) unsigned char inline_[N * sizeof(T)];
        T* heap_;
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = N;
};

} // namespace Core
