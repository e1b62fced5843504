// Decimal text to double with std::from_chars' contract (general format), whatever the locale
// and whatever the standard library: the same value, the same end of the match and the same
// error for every input. On an error the value is left as it was.
#pragma once

#include <charconv>

// libc++ has no from_chars for double before version 20 (_LIBCPP_VERSION is 14000 and 15000 for
// 14 and 15, 160000 and up from 16 on), and it leaves __cpp_lib_to_chars unset; the macro waits
// for the whole feature, long double too, so it cannot tell a later libc++ that has the function.
// libstdc++ sets it wherever it has the function, mingw-w64 included.
#if defined(__cpp_lib_to_chars) || (defined(_LIBCPP_VERSION) && _LIBCPP_VERSION >= 200000)
#define KALVORO_HAVE_STD_DOUBLE_FROM_CHARS 1
#else
#define KALVORO_HAVE_STD_DOUBLE_FROM_CHARS 0
#endif

namespace kalvoro {

// std::from_chars where the library has it for double, DoubleFromCharsPortable otherwise.
std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value);

// The same contract in plain integer arithmetic, correctly rounded, built everywhere so that it
// can be compared with std::from_chars where that exists.
std::from_chars_result DoubleFromCharsPortable(const char* first, const char* last, double& value);

}  // namespace kalvoro
