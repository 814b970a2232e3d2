// A fixed-size table indexed from 1, as every table of the program is; an
// index outside 1..N is a programming error and throws std::out_of_range.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace talm {

// Reports an index outside 1..size; kept out of line so that the bounds check
// of every table access stays a compare and a branch.
[[noreturn, gnu::cold, gnu::noinline]] inline void tableIndexOutOfRange(int i, int size) {
    throw std::out_of_range("table index " + std::to_string(i) + " outside 1.." + std::to_string(size));
}

template <class T, int N>
class OneBased {
public:
    static constexpr int kSize = N;

    T& operator[](int i) {
        check(i);
        return items_[static_cast<std::size_t>(i - 1)];
    }
    const T& operator[](int i) const {
        check(i);
        return items_[static_cast<std::size_t>(i - 1)];
    }
    void fill(const T& value) { items_.fill(value); }
    static constexpr int size() { return N; }

private:
    static void check(int i) {
        if (i < 1 || i > N) [[unlikely]]
            tableIndexOutOfRange(i, N);
    }
    std::array<T, static_cast<std::size_t>(N)> items_{};
};

}  // namespace talm
