#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

// Voice indexes in the order of their note starts, oldest first, in fixed
// storage: appending and removing never allocate (the audio thread keeps the
// order at every note start). An index stands at most once when callers use
// moveToEnd; push_back past the capacity is ignored.
template <typename T, std::size_t Capacity> class QXVFixedOrder
{
public:
    QXVFixedOrder() = default;
    QXVFixedOrder(std::initializer_list<T> values) noexcept
    {
        for (const auto& v : values)
            push_back(v);
    }
    QXVFixedOrder& operator=(std::initializer_list<T> values) noexcept
    {
        clear();
        for (const auto& v : values)
            push_back(v);
        return *this;
    }

    static constexpr std::size_t capacity() noexcept { return Capacity; }
    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    void clear() noexcept { count = 0; }

    void push_back(const T& value) noexcept
    {
        if (count < Capacity)
            entries[count++] = value;
    }
    // Removes every entry equal to value, keeping the order of the rest.
    void remove(const T& value) noexcept
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (!(entries[i] == value))
                entries[kept++] = entries[i];
        count = kept;
    }
    // Every entry equal to value removed, then value appended.
    void moveToEnd(const T& value) noexcept
    {
        remove(value);
        push_back(value);
    }
    bool contains(const T& value) const noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            if (entries[i] == value)
                return true;
        return false;
    }

    const T& front() const noexcept { return entries[0]; }
    const T& back() const noexcept { return entries[count - 1]; }
    const T& operator[](std::size_t i) const noexcept { return entries[i]; }
    const T* begin() const noexcept { return entries.data(); }
    const T* end() const noexcept { return entries.data() + count; }

private:
    std::array<T, Capacity> entries{};
    std::size_t count = 0;
};
