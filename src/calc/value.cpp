/*
 * Supplies the parts of the value type that are not inline: wording for error numbers and kinds,
 * the throw behind Raise, and the strict comparison of two values. Raise only wraps its number in
 * a RuntimeError, so what() is resolved when a handler asks for it.
 */
#include "calc/value.h"

#include <bit>
#include <cstring>

namespace kalvoro {

const char* RuntimeError::what() const noexcept {
  switch (number_) {
    case ErrorNumber::InvalidCall:
      return "invalid procedure call";
    case ErrorNumber::Overflow:
      return "overflow";
    case ErrorNumber::SubscriptOutOfRange:
      return "subscript out of range";
    case ErrorNumber::DivisionByZero:
      return "division by zero";
    case ErrorNumber::TypeMismatch:
      return "type mismatch";
    case ErrorNumber::PathFileAccess:
      return "path/file access error";
    case ErrorNumber::InvalidUseOfNull:
      return "invalid use of Null";
  }
  return "runtime error";
}

void Raise(ErrorNumber number) {
  throw RuntimeError(number);
}

std::string_view KindName(VarKind kind) {
  switch (kind) {
    case VarKind::Empty:
      return "Empty";
    case VarKind::Null:
      return "Null";
    case VarKind::Integer:
      return "Integer";
    case VarKind::Long:
      return "Long";
    case VarKind::Single:
      return "Single";
    case VarKind::Double:
      return "Double";
    case VarKind::Currency:
      return "Currency";
    case VarKind::String:
      return "String";
    case VarKind::Boolean:
      return "Boolean";
  }
  return "Empty";
}

// Ordinary floating-point equality would call a NaN different from itself and both zeros the same,
// so Single and Double compare as bit patterns. Kinds are compared first, so Integer 1 and Long 1
// are not identical.
bool Identical(const Value& a, const Value& b) {
  if (a.Kind() != b.Kind()) return false;
  switch (a.Kind()) {
    case VarKind::Single:
      return std::bit_cast<std::uint32_t>(a.SingleValue()) ==
             std::bit_cast<std::uint32_t>(b.SingleValue());
    case VarKind::Double:
      return std::bit_cast<std::uint64_t>(a.DoubleValue()) ==
             std::bit_cast<std::uint64_t>(b.DoubleValue());
    default:
      return a.storage_ == b.storage_;
  }
}

}  // namespace kalvoro
