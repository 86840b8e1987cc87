// A loop of a fixed count written out: no branch, and each step's index a
// constant the compiler folds.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace karvex {

template <typename F, std::size_t... I>
inline void each_of(F&& f, std::index_sequence<I...>) {
    (f(std::integral_constant<std::size_t, I>{}), ...);
}

// Calls `f` with std::integral_constant 0 to N-1 in turn.
template <std::size_t N, typename F>
inline void unrolled(F&& f) {
    each_of(f, std::make_index_sequence<N>{});
}

}  // namespace karvex
