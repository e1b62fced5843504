// Values as text and text as numbers: the text form, the numeric parse, the "&h"/"&o" prefix
// parse, and hexadecimal and octal digit text. The decimal separator is always ".".
#pragma once

#include <string>
#include <string_view>

#include "calc/value.h"

namespace kalvoro {

// The text form: Double with 15 significant digits, Single with 7, Currency plain decimal,
// Integer and Long plain, Empty "", Boolean "True"/"False", a String itself. Null raises
// InvalidUseOfNull.
std::u16string ToText(const Value& v);

// Significant-digit formatting behind the text form of Double (15) and Single (7).
std::u16string FormatSignificant(double v, int digits);

// Parses a whole text as a Double: TypeMismatch when it is no number, Overflow beyond the range.
double ParseNumber(std::u16string_view text);

// Reads the digits after "&h" or "&o" (either case) up to the first one that does not fit; 0 when
// there are none. A value that fits in 16 bits is a 16-bit signed pattern, one that fits in 32
// bits a 32-bit signed pattern; more is Overflow. A text without either prefix gives 0.
double PrefixParse(std::u16string_view text);

// The value of `c` as a digit of `base` (up to 16, letters in either case), or -1 when it is none.
// Every reader of hexadecimal digits in the program uses this one.
int DigitValue(char16_t c, int base);

// Upper-case digits of the value rounded to a whole number, two's complement for a negative
// value (16 bits for Integer and Boolean, 32 for every other kind). Empty gives "0".
std::u16string HexText(const Value& v);
std::u16string OctText(const Value& v);

}  // namespace kalvoro
