// The calculator's value: a closed tagged union of the nine kinds the arithmetic knows, and the
// one exception type that carries a runtime error number.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <variant>

namespace kalvoro {

// Runtime error numbers, as the error traps see them.
enum class ErrorNumber : int {
  InvalidCall = 5,
  Overflow = 6,
  SubscriptOutOfRange = 9,
  DivisionByZero = 11,
  TypeMismatch = 13,
  PathFileAccess = 75,
  InvalidUseOfNull = 94,
};

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(ErrorNumber number) : number_(number) {}
  ErrorNumber Number() const { return number_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
};

[[noreturn]] void Raise(ErrorNumber number);

// The order matches the alternatives of Value::Storage, so a kind is its storage index.
enum class VarKind : std::uint8_t {
  Empty,
  Null,
  Integer,
  Long,
  Single,
  Double,
  Currency,
  String,
  Boolean,
};

std::string_view KindName(VarKind kind);

// A 64-bit integer scaled by 10,000: four decimal places, no rounding in storage.
struct Currency {
  static constexpr std::int64_t kScale = 10000;
  std::int64_t scaled = 0;
  friend bool operator==(Currency, Currency) = default;
};

class Value {
 public:
  Value() = default;  // Empty

  static Value Empty() { return Value(); }
  static Value Null() { return Value(NullTag{}); }
  static Value Integer(std::int16_t v) { return Value(v); }
  static Value Long(std::int32_t v) { return Value(v); }
  static Value Single(float v) { return Value(v); }
  static Value Double(double v) { return Value(v); }
  static Value FromCurrency(Currency v) { return Value(v); }
  static Value String(std::u16string v) { return Value(std::move(v)); }
  static Value Boolean(bool v) { return Value(v); }

  VarKind Kind() const { return static_cast<VarKind>(storage_.index()); }
  bool IsNull() const { return Kind() == VarKind::Null; }
  bool IsEmpty() const { return Kind() == VarKind::Empty; }

  // Raw accessors; each requires the matching kind.
  std::int16_t IntegerValue() const { return std::get<std::int16_t>(storage_); }
  std::int32_t LongValue() const { return std::get<std::int32_t>(storage_); }
  float SingleValue() const { return std::get<float>(storage_); }
  double DoubleValue() const { return std::get<double>(storage_); }
  Currency CurrencyValue() const { return std::get<Currency>(storage_); }
  const std::u16string& StringValue() const { return std::get<std::u16string>(storage_); }
  bool BooleanValue() const { return std::get<bool>(storage_); }

  // Same kind and same stored bits (a Double 0 and a negative zero differ).
  friend bool Identical(const Value& a, const Value& b);

 private:
  struct EmptyTag {
    friend bool operator==(EmptyTag, EmptyTag) = default;
  };
  struct NullTag {
    friend bool operator==(NullTag, NullTag) = default;
  };
  using Storage = std::variant<EmptyTag, NullTag, std::int16_t, std::int32_t, float, double,
                               Currency, std::u16string, bool>;

  template <typename T>
  explicit Value(T v) : storage_(std::move(v)) {}

  Storage storage_;
};

}  // namespace kalvoro
