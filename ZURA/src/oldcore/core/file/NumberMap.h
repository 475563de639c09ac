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
            return m_present[Index(number)] ? &m_dense[Index(number)] : nullptr;
        auto it = m_sparse.find(number);
        return it == m_sparse.end() ? nullptr : &it->second;
    }
    const T* Find(int32_t number) const { return const_cast<NumberMap*>(this)->Find(number); }

    size_t count(int32_t number) const { return Find(number) ? 1 : 0; }
    const T& at(int32_t number) const
    {
        if (const T* value = Find(number))
            return *value;
        throw std::out_of_range("NumberMap::at");
    }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // The value under the number, default-made when there was none.
    T& operator[](int32_t number)
    {
        if (!InDense(number) && number >= 0 && number < DenseLimit())
            Grow(number);
        if (InDense(number)) {
            const size_t index = Index(number);
            if (!m_present[index]) {
                m_present[index] = 1;
                m_dense[index] = T();
                ++m_count;
            }
            return m_dense[index];
        }
        auto [it, inserted] = m_sparse.try_emplace(number);
        if (inserted)
            ++m_count;
        return it->second;
    }

    // Makes room in the vector for the numbers 0 .. size - 1 when about
    // `count` of them are to be held, so that filling them in any order
    // costs no reallocation (one number past the vector would otherwise
    // double its capacity). A size the count does not justify, as for
    // growing one number at a time, is not reserved.
    void Reserve(int32_t size, size_t count)
    {
        if (size <= 0 || static_cast<size_t>(size) <= m_dense.size())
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
            if (!m_present[index])
                return false;
            m_present[index] = 0;
            m_dense[index] = T();
            --m_count;
            return true;
        }
        if (m_sparse.erase(number) == 0)
            return false;
        --m_count;
        return true;
    }

    void clear()
    {
        m_dense.clear();
        m_present.clear();
        m_sparse.clear();
        m_count = 0;
    }

    // Removes every entry the predicate (number, value) holds for.
    template <class Predicate>
    void EraseIf(Predicate predicate)
    {
        for (size_t index = 0; index < m_dense.size(); ++index) {
            if (m_present[index] && predicate(static_cast<int32_t>(index), m_dense[index])) {
                m_present[index] = 0;
                m_dense[index] = T();
                --m_count;
            }
        }
        m_count -= std::erase_if(m_sparse, [&](auto& item) { return predicate(item.first, item.second); });
    }

    // The largest number held; -1 when empty.
    int32_t LargestNumber() const
    {
        if (!m_sparse.empty() && m_sparse.rbegin()->first >= 0)
            return m_sparse.rbegin()->first;
        for (size_t index = m_dense.size(); index-- > 0;) {
            if (m_present[index])
                return static_cast<int32_t>(index);
        }
        return m_sparse.empty() ? -1 : m_sparse.rbegin()->first;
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
            : m_map(map), m_sparse(sparse), m_dense(dense), m_inDense(inDense)
        {
            Settle();
        }

        value_type operator*() const
        {
            if (m_inDense)
                return {static_cast<int32_t>(m_dense), m_map->m_dense[m_dense]};
            return {m_sparse->first, m_sparse->second};
        }
        Iterator& operator++()
        {
            if (m_inDense)
                ++m_dense;
            else
                ++m_sparse;
            Settle();
            return *this;
        }
        bool operator==(const Iterator& other) const
        {
            return m_inDense == other.m_inDense && (m_inDense ? m_dense == other.m_dense : m_sparse == other.m_sparse);
        }

    private:
        // Moves to the next entry held, passing from the negative numbers
        // of the map to the vector and from the vector to the map's rest.
        void Settle()
        {
            for (;;) {
                if (m_inDense) {
                    while (m_dense < m_map->m_dense.size() && !m_map->m_present[m_dense])
                        ++m_dense;
                    if (m_dense < m_map->m_dense.size())
                        return;
                    m_inDense = false; // m_sparse already stands at the first number past the vector
                    return;
                }
                if (m_sparse != m_map->m_sparse.end() && m_sparse->first < 0)
                    return;
                if (m_dense == 0 && !m_map->m_dense.empty()) {
                    m_inDense = true;
                    continue;
                }
                return;
            }
        }

        Map* m_map = nullptr;
        SparseIt m_sparse{};
        // In the vector: the index. Out of it: 0 before the vector was
        // entered, its size after.
        size_t m_dense = 0;
        bool m_inDense = false;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    iterator begin() { return iterator(this, m_sparse.begin(), 0, false); }
    iterator end() { return iterator(this, m_sparse.end(), m_dense.size(), false); }
    const_iterator begin() const { return const_iterator(this, m_sparse.begin(), 0, false); }
    const_iterator end() const { return const_iterator(this, m_sparse.end(), m_dense.size(), false); }

private:
    bool InDense(int32_t number) const { return number >= 0 && static_cast<size_t>(number) < m_dense.size(); }
    static size_t Index(int32_t number) { return static_cast<size_t>(number); }

    // Numbers below this always go to the vector, however few are held.
    static constexpr int64_t kAlwaysDense = 1024;

    // Numbers below this may stretch the vector: a slot per number costs
    // little while the numbers held are at least half as many.
    int32_t DenseLimit() const
    {
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(kAlwaysDense, 2 * int64_t(m_count) + 64),
            std::numeric_limits<int32_t>::max()));
    }

    // Makes room for the number, taking in the map's numbers the vector now
    // covers.
    void Grow(int32_t number)
    {
        GrowTo(std::max(Index(number) + 1, std::min(m_dense.size() * 2, Index(DenseLimit()))));
    }

    void GrowTo(size_t wanted)
    {
        const size_t old = m_dense.size();
        m_dense.resize(wanted);
        m_present.resize(wanted, 0);
        for (auto it = m_sparse.lower_bound(static_cast<int32_t>(old));
             it != m_sparse.end() && static_cast<size_t>(it->first) < wanted;) {
            m_dense[Index(it->first)] = std::move(it->second);
            m_present[Index(it->first)] = 1;
            it = m_sparse.erase(it);
        }
    }

    std::vector<T> m_dense;
    std::vector<uint8_t> m_present;
    std::map<int32_t, T> m_sparse;
    size_t m_count = 0;
};

} // namespace Core
