// The page build's compiler (emscripten 3.1.6) ships libc++ 14, which lacks some of C++20's range
// algorithms. The page build includes this ahead of every file, so the engine's sources stay
// plain C++20; a newer libc++ has them all and this adds nothing.
#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std::ranges {

inline constexpr auto any_of = [](auto&& range, auto predicate) {
    return std::any_of(std::begin(range), std::end(range), std::move(predicate));
};
inline constexpr auto all_of = [](auto&& range, auto predicate) {
    return std::all_of(std::begin(range), std::end(range), std::move(predicate));
};
inline constexpr auto none_of = [](auto&& range, auto predicate) {
    return std::none_of(std::begin(range), std::end(range), std::move(predicate));
};
inline constexpr auto count_if = [](auto&& range, auto predicate) {
    return std::count_if(std::begin(range), std::end(range), std::move(predicate));
};
inline constexpr auto copy = [](auto&& range, auto output) {
    return std::copy(std::begin(range), std::end(range), output);
};
inline constexpr auto fill = [](auto&& range, const auto& value) {
    std::fill(std::begin(range), std::end(range), value);
};
inline constexpr auto find = [](auto&& range, const auto& value) {
    return std::find(std::begin(range), std::end(range), value);
};
inline constexpr auto count = [](auto&& range, const auto& value) {
    return std::count(std::begin(range), std::end(range), value);
};
inline constexpr auto find_if = [](auto&& range, auto predicate) {
    return std::find_if(std::begin(range), std::end(range), std::move(predicate));
};

}  // namespace std::ranges
#endif
