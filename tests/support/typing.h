// Types key-press sequences into a calculator: "\r" is Enter, "\b" Backspace.
#pragma once

#include <string_view>

#include "interpreter/calculator.h"
#include "screen/key_codes.h"

namespace kalvoro {

inline void Type(Calculator& calc, std::u16string_view keys) {
  for (char16_t key : keys) {
    calc.KeyPress(static_cast<std::int16_t>(key == u'\r'   ? kEnterChar
                                            : key == u'\b' ? kBackspaceChar
                                                           : key));
  }
}

}  // namespace kalvoro
