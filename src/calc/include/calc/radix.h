// Number literals in four bases ("&d", "&h", "&o", "&b") and binary digit text. A literal is not
// turned into a value directly: it is rewritten as a decimal text that the evaluator reads again.
#pragma once

#include <string>
#include <string_view>

#include "calc/value.h"

namespace kalvoro {

enum class RadixPrefix { None, Decimal, Hexadecimal, Octal, Binary };

// The prefix that the first two characters of a leaf name, matched case-sensitively.
RadixPrefix LeafRadix(std::u16string_view leaf);

// The decimal text that a "&h", "&o" or "&b" leaf stands for. The digits end before the first
// "."; a fraction is dropped. "&d" needs no rewriting: its text is the leaf after the prefix.
std::u16string RadixLiteralText(std::u16string_view leaf);

// Reads binary digits into a whole Currency value. Digits above 1 add their face value; any other
// character is TypeMismatch, a value beyond the Currency range Overflow.
Currency BinaryTextToValue(std::u16string_view text);

// The base-2 digits of a whole, non-negative Currency value ("0" for zero). From 2^31 up the
// 32-bit conversion overflows.
std::u16string ToBinaryText(Currency value);

}  // namespace kalvoro
