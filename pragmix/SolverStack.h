// A stack of the expression solver. Its first entries live in the object
// itself, so the usual expression is solved without taking memory, and the
// fresh solver each expression gets costs nothing to make; a deeper one moves
// to the heap.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

template <typename T>
class SolverStack {
    static_assert(std::is_trivially_copyable_v<T>, "entries are moved as bytes");

public:
    static constexpr size_t kInlineRoom = 32;

    SolverStack() = default;
    SolverStack(const SolverStack&) = delete;
    SolverStack& operator=(const SolverStack&) = delete;

    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    void clear() { m_size = 0; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }
    // May throw std::bad_alloc when the stack outgrows its room.
    void push_back(T value)
    {
        if (m_size == m_capacity)
            Grow();
        m_data[m_size++] = value;
    }
    void pop_back() { --m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    void Grow()
    {
        const size_t capacity = 2 * m_capacity;
        auto heap = std::make_unique<T[]>(capacity);
        std::memcpy(heap.get(), m_data, m_size * sizeof(T));
        m_heap = std::move(heap);
        m_data = m_heap.get();
        m_capacity = capacity;
    }

    T m_inline[kInlineRoom];
    std::unique_ptr<T[]> m_heap;
    T* m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = kInlineRoom;
};
