/*
 * Maps an output base to its stored letter and window title, and a letter back to its base,
 * through one constant table. The lookups by base index the table directly, while the one by
 * letter searches it.
 */
#include "state/radix_mode.h"

#include <array>
#include <cstddef>

namespace kalvoro {
namespace {

struct RadixTexts {
  Radix radix;
  std::u16string_view fileText;
  std::u16string_view title;
};

// In the enum's order, so that a base is its own index.
constexpr std::array<RadixTexts, 4> kRadixTexts = {{
    {Radix::Decimal, u"d", u"Kalvoro v1.00 (10進数)"},
    {Radix::Hexadecimal, u"h", u"Kalvoro v1.00 (16進数)"},
    {Radix::Octal, u"o", u"Kalvoro v1.00 (8進数)"},
    {Radix::Binary, u"b", u"Kalvoro v1.00 (2進数)"},
}};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kRadixTexts.size(); ++i) {
    if (static_cast<std::size_t>(kRadixTexts[i].radix) != i) return false;
  }
  return true;
}
// Stops the build when a row is out of the enum's order, since TextsOf indexes without comparing
// and would return another base's texts.
static_assert(InEnumOrder());

const RadixTexts& TextsOf(Radix radix) {
  return kRadixTexts[static_cast<std::size_t>(radix)];
}

}  // namespace

std::u16string_view RadixFileText(Radix radix) {
  return TextsOf(radix).fileText;
}

std::u16string_view RadixTitle(Radix radix) {
  return TextsOf(radix).title;
}

std::optional<Radix> RadixFromFileText(std::u16string_view text) {
  for (const RadixTexts& texts : kRadixTexts) {
    if (texts.fileText == text) return texts.radix;
  }
  return std::nullopt;
}

}  // namespace kalvoro
