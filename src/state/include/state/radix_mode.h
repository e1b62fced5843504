// The output base results print in, with the letter the settings file stores for it and the
// window title that names it.
#pragma once

#include <optional>
#include <string_view>

namespace kalvoro {

enum class Radix { Decimal, Hexadecimal, Octal, Binary };

// "d", "h", "o" or "b": what the settings file holds and the headless runner's state shows.
std::u16string_view RadixFileText(Radix radix);
// The window title while the base is in use.
std::u16string_view RadixTitle(Radix radix);
// The base a stored letter names, matched case-sensitively; nothing for any other text.
[[nodiscard]] std::optional<Radix> RadixFromFileText(std::u16string_view text);

}  // namespace kalvoro
