// What Emscripten 3.1.6's C++ library still lacks of C++20, given to every file of the browser build
// (forced in by the top-level CMakeLists.txt) so the sources stay the same on every platform.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From> constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif
