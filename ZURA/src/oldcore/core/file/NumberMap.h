// Core::NumberMap: values keyed by object number, iterated in ascending
// order. Object numbers of a file are dense (0 .. /Size - 1), so the values
// live in a vector indexed by number; a number far beyond the ones held
// (a crafted file naming object 8,000,000 among ten) goes to an ordered map
// instead of stretching the vector. Lookups are O(1) for the dense part.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Core {

template <class T>
class NumberMap {
public:
    // The value under a number, or null.
    T* Find(int32_t number)
    {
        if (InDense(number))
            return present_[Index(number)] ? &dense_[Index(number)] : nullptr;
        auto it = sparse_.find(number);
        return it == sparse_.end() ? nullptr : &it->second;
    }
    const T* Find(int32_t number) const { return const_cast<NumberMap*>(this)->Find(number); }

    size_t count(int32_t number) const { return Find(number) ? 1 : 0; }
    const T& at(int32_t number) const
    {
        if (const T* value = Find(number))
            return *value;
        throw std::out_of_range("NumberMap::at");
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // The value under the number, default-made when there was none.
    T& operator[](int32_t number)
    {
        if (!InDense(number) && number >= 0 && number < DenseLimit())
            Grow(number);
        if (InDense(number)) {
            const size_t index = Index(number);
            if (!present_[index]) {
                present_[index] = 1;
                dense_[index] = T();
                ++count_;
            }
            return dense_[index];
        }
        auto [it, inserted] = sparse_.try_emplace(number);
        if (inserted)
            ++count_;
        return it->second;
    }

    // Makes room in the vector for the numbers 0 .. size - 1 when about
    // `count` of them are to be held, so that filling them in any order
    // costs no reallocation (one number past the vector would otherwise
    // double its capacity). A size the count does not justify, as for
    // growing one number at a time, is not reserved.
    void Reserve(int32_t size, size_t count)
    {
        if (size <= 0 || static_cast<size_t>(size) <= dense_.size())
            return;
        const int64_t held = static_cast<int64_t>(std::min<size_t>(count, std::numeric_limits<int32_t>::max()));
        if (size > std::max(kAlwaysDense, 2 * held + 64))
            return;
        GrowTo(static_cast<size_t>(size));
    }

    // True when the number was not held (and now is).
    bool Insert(int32_t number, T value)
    {
        const bool fresh = !Find(number);
        (*this)[number] = std::move(value);
        return fresh;
    }

    bool erase(int32_t number)
    {
        if (InDense(number)) {
            const size_t index = Index(number);
            if (!present_[index])
                return false;
            present_[index] = 0;
            dense_[index] = T();
            --count_;
            return true;
        }
        if (sparse_.erase(number) == 0)
            return false;
        --count_;
        return true;
    }

    void clear()
    {
        dense_.clear();
        present_.clear();
        sparse_.clear();
        count_ = 0;
    }

    // Removes every entry the predicate (number, value) holds for.
    template <class Predicate>
    void EraseIf(Predicate predicate)
    {
        for (size_t index = 0; index < dense_.size(); ++index) {
            if (present_[index] && predicate(static_cast<int32_t>(index), dense_[index])) {
                present_[index] = 0;
                dense_[index] = T();
                --count_;
            }
        }
        count_ -= std::erase_if(sparse_, [&](auto& item) { return predicate(item.first, item.second); });
    }

    // The largest number held; -1 when empty.
    int32_t LargestNumber() const
    {
        if (!sparse_.empty() && sparse_.rbegin()->first >= 0)
            return sparse_.rbegin()->first;
        for (size_t index = dense_.size(); index-- > 0;) {
            if (present_[index])
                return static_cast<int32_t>(index);
        }
        return sparse_.empty() ? -1 : sparse_.rbegin()->first;
    }

    // Ascending order: the negative numbers of the map (only a crafted file
    // has them), the vector, then the map's numbers past the vector.
    template <bool Const>
    class Iterator {
    public:
        using Map = std::conditional_t<Const, const NumberMap, NumberMap>;
        using SparseIt = std::conditional_t<Const, typename std::map<int32_t, T>::const_iterator,
            typename std::map<int32_t, T>::iterator>;
        using Value = std::conditional_t<Const, const T, T>;
        using value_type = std::pair<int32_t, Value&>;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        Iterator() = default;
        Iterator(Map* map, SparseIt sparse, size_t dense, bool inDense)
            : map_(map), sparse_(sparse), dense_(dense), inDense_(inDense)
        {
            Settle();
        }

        value_type operator*() const
        {
            if (inDense_)
                return {static_cast<int32_t>(dense_), map_->dense_[dense_]};
            return {sparse_->first, sparse_->second};
        }
        Iterator& operator++()
        {
            if (inDense_)
                ++dense_;
            else
                ++sparse_;
            Settle();
            return *this;
        }
        bool operator==(const Iterator& other) const
        {
            return inDense_ == other.inDense_ && (inDense_ ? dense_ == other.dense_ : sparse_ == other.sparse_);
        }

    private:
        // Moves to the next entry held, passing from the negative numbers
        // of the map to the vector and from the vector to the map's rest.
        void Settle()
        {
            for (;;) {
                if (inDense_) {
                    while (dense_ < map_->dense_.size() && !map_->present_[dense_])
                        ++dense_;
                    if (dense_ < map_->dense_.size())
                        return;
                    inDense_ = false; // sparse_ already stands at the first number past the vector
                    return;
                }
                if (sparse_ != map_->sparse_.end() && sparse_->first < 0)
                    return;
                if (dense_ == 0 && !map_->dense_.empty()) {
                    inDense_ = true;
                    continue;
                }
                return;
            }
        }

        Map* map_ = nullptr;
        SparseIt sparse_{};
        // In the vector: the index. Out of it: 0 before the vector was
        // entered, its size after.
        size_t dense_ = 0;
        bool inDense_ = false;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    iterator begin() { return iterator(this, sparse_.begin(), 0, false); }
    iterator end() { return iterator(this, sparse_.end(), dense_.size(), false); }
    const_iterator begin() const { return const_iterator(this, sparse_.begin(), 0, false); }
    const_iterator end() const { return const_iterator(this, sparse_.end(), dense_.size(), false); }

private:
    bool InDense(int32_t number) const { return number >= 0 && static_cast<size_t>(number) < dense_.size(); }
    static size_t Index(int32_t number) { return static_cast<size_t>(number); }

    // Numbers below this always go to the vector, however few are held.
    static constexpr int64_t kAlwaysDense = 1024;

    // Numbers below this may stretch the vector: a slot per number costs
    // little while the numbers held are at least half as many.
    int32_t DenseLimit() const
    {
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(kAlwaysDense, 2 * int64_t(count_) + 64),
            std::numeric_limits<int32_t>::max()));
    }

    // Makes room for the number, taking in the map's numbers the vector now
    // covers.
    void Grow(int32_t number) { GrowTo(std::max(Index(number) + 1, std::min(dense_.size() * 2, Index(DenseLimit())))); }

    void GrowTo(size_t wanted)
    {
        const size_t old = dense_.size();
        dense_.resize(wanted);
        present_.resize(wanted, 0);
        for (auto it = sparse_.lower_bound(static_cast<int32_t>(old));
             it != sparse_.end() && static_cast<size_t>(it->first) < wanted;) {
            dense_[Index(it->first)] = std::move(it->second);
            present_[Index(it->first)] = 1;
            it = sparse_.erase(it);
        }
    }

    std::vector<T> dense_;
    std::vector<uint8_t> present_;
    std::map<int32_t, T> sparse_;
    size_t count_ = 0;
};

} // namespace Core
