// Arithmetic on values with OLE Automation result kinds. Every operation either returns a value
// or raises a RuntimeError; Null operands give Null wherever the arithmetic lets Null win.
#pragma once

#include "calc/value.h"

namespace kalvoro {

Value Add(const Value& left, const Value& right);
Value Subtract(const Value& left, const Value& right);
Value Multiply(const Value& left, const Value& right);
Value Divide(const Value& left, const Value& right);
Value Remainder(const Value& left, const Value& right);
Value Power(const Value& left, const Value& right);

// Abs, Fix and Int keep the argument's kind (Empty and Boolean become Integer, String Double).
Value Abs(const Value& v);
Value Fix(const Value& v);
Value Int(const Value& v);

// The float functions take their argument as a Double and give a Double.
Value Atn(const Value& v);
Value Cos(const Value& v);
Value Exp(const Value& v);
Value Log(const Value& v);
Value Sin(const Value& v);
Value Sqr(const Value& v);
Value Tan(const Value& v);

// Numeric comparisons with the Integer 0. A String or Null is neither equal to 0 nor below it.
bool EqualsZero(const Value& v);
bool LessThanZero(const Value& v);

// Conversions: Null raises InvalidUseOfNull, a String goes through ParseNumber.
double ToDouble(const Value& v);
Currency ToCurrency(const Value& v);  // ties to even at the fourth decimal; out of range: Overflow
std::int32_t ToLong(const Value& v);  // ties to even; out of range: Overflow

// Whole-number rounding with ties to even (2.5 gives 2, -2.5 gives -2).
double RoundHalfEven(double x);

}  // namespace kalvoro
