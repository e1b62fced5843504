// Any bytes read by the own decimal parser give what std::from_chars gives: the same bits, the
// same end of the match and the same error. Without the standard function there is nothing to
// compare with, and the target checks only that the end lies within the input.
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "calc/double_from_chars.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* first = reinterpret_cast<const char*>(data);
  const char* last = first + size;
  double own = 12345.0;
  const std::from_chars_result ownResult = kalvoro::DoubleFromCharsPortable(first, last, own);
#if KALVORO_HAVE_STD_DOUBLE_FROM_CHARS
  double standard = 12345.0;
  const std::from_chars_result standardResult = std::from_chars(first, last, standard);
  const bool same = ownResult.ptr == standardResult.ptr && ownResult.ec == standardResult.ec &&
                    std::bit_cast<std::uint64_t>(own) == std::bit_cast<std::uint64_t>(standard);
  if (!same) {
    std::fprintf(stderr, "the own parser and std::from_chars differ on \"%.*s\"\n",
                 static_cast<int>(size), first);
    std::abort();
  }
#else
  if (ownResult.ptr < first || ownResult.ptr > last) std::abort();
#endif
  return 0;
}
