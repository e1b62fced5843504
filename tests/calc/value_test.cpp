/*
 * Checks the number and text of raised errors, and the kind, content and identity of Value
 * objects. Tables list inputs beside expected results, and a loop runs each row under a
 * SCOPED_TRACE, so a failure names its row. Errors leave Raise as exceptions and are examined
 * first as std::exception, then as RuntimeError. The tests share no state and can run in any
 * order.
 */
#include "calc/value.h"

#include <gtest/gtest.h>

#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

namespace kalvoro {
namespace {

TEST(RuntimeErrorTest, CarriesItsNumberAndNamesIt) {
  struct Case {
    ErrorNumber number;
    int code;
    // A std::string on one side makes EXPECT_EQ compare characters; with two char pointers it
    // would compare addresses, since what() returns one.
    std::string what;
  };
  const Case cases[] = {
      {ErrorNumber::InvalidCall, 5, "invalid procedure call"},
      {ErrorNumber::Overflow, 6, "overflow"},
      {ErrorNumber::SubscriptOutOfRange, 9, "subscript out of range"},
      {ErrorNumber::DivisionByZero, 11, "division by zero"},
      {ErrorNumber::TypeMismatch, 13, "type mismatch"},
      {ErrorNumber::PathFileAccess, 75, "path/file access error"},
      {ErrorNumber::InvalidUseOfNull, 94, "invalid use of Null"},
      // A number the program never raises still has a text.
      {static_cast<ErrorNumber>(3), 3, "runtime error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(static_cast<int>(c.number), c.code);
    try {
      Raise(c.number);
      ADD_FAILURE() << "Raise returned";
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), c.what);
      const auto* runtime = dynamic_cast<const RuntimeError*>(&error);
      // Fatal, because the next line dereferences the pointer; it leaves the whole test, so later
      // rows do not run.
      ASSERT_NE(runtime, nullptr);
      EXPECT_EQ(runtime->Number(), c.number);
    }
  }
}

TEST(ValueTest, EachFactoryMakesItsKindAndHoldsWhatItWasGiven) {
  struct Case {
    Value value;
    VarKind kind;
    std::string_view name;
  };
  const Case cases[] = {
      {Value(), VarKind::Empty, "Empty"},
      {Value::Empty(), VarKind::Empty, "Empty"},
      {Value::Null(), VarKind::Null, "Null"},
      {Value::Integer(-32768), VarKind::Integer, "Integer"},
      {Value::Long(2147483647), VarKind::Long, "Long"},
      {Value::Single(1.5f), VarKind::Single, "Single"},
      {Value::Double(-0.25), VarKind::Double, "Double"},
      {Value::FromCurrency({-12345}), VarKind::Currency, "Currency"},
      {Value::String(u"ab"), VarKind::String, "String"},
      {Value::Boolean(true), VarKind::Boolean, "Boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.Kind(), c.kind);
    EXPECT_EQ(KindName(c.value.Kind()), c.name);
    EXPECT_EQ(c.value.IsNull(), c.kind == VarKind::Null);
    EXPECT_EQ(c.value.IsEmpty(), c.kind == VarKind::Empty);
  }
  // The accessors return different types, so their results are checked outside the loop. 1.5 and
  // -0.25 are exact in binary, which makes plain equality correct here.
  EXPECT_EQ(Value::Integer(-32768).IntegerValue(), -32768);
  EXPECT_EQ(Value::Long(2147483647).LongValue(), 2147483647);
  EXPECT_EQ(Value::Single(1.5f).SingleValue(), 1.5f);
  EXPECT_EQ(Value::Double(-0.25).DoubleValue(), -0.25);
  EXPECT_EQ(Value::FromCurrency({-12345}).CurrencyValue(), Currency{-12345});
  EXPECT_EQ(Value::String(u"ab").StringValue(), u"ab");
  EXPECT_TRUE(Value::Boolean(true).BooleanValue());
  // A number with no row in the table still gets a name, "Empty", rather than an error.
  EXPECT_EQ(KindName(static_cast<VarKind>(200)), "Empty");
}

TEST(ValueTest, AnAccessorOfAnotherKindThrows) {
  // Accessors do not convert: even an Integer 1, which would fit a Long, throws when read as one.
  EXPECT_THROW((void)Value::Integer(1).LongValue(), std::bad_variant_access);
  EXPECT_THROW((void)Value::Null().DoubleValue(), std::bad_variant_access);
}

// Identical compares kinds and stored bits, not numbers.
TEST(ValueTest, IdenticalMeansTheSameKindAndTheSameBits) {
  // NaN is unequal to itself under ==, so its rows tell a comparison of bits from a numeric one.
  // 0.0 and -0.0 do the reverse: equal as numbers, different in the sign bit.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Value a;
    Value b;
    bool identical;
  };
  const Case cases[] = {
      {"equal doubles", Value::Double(2), Value::Double(2), true},
      {"zero and negative zero", Value::Double(0.0), Value::Double(-0.0), false},
      {"single zero and negative zero", Value::Single(0.0f), Value::Single(-0.0f), false},
      {"a NaN and itself", Value::Double(nan), Value::Double(nan), true},
      {"a NaN and its negation", Value::Double(nan), Value::Double(-nan), false},
      {"Integer and Long", Value::Integer(1), Value::Long(1), false},
      {"Double and Single", Value::Double(1.5), Value::Single(1.5f), false},
      {"two Empty", Value(), Value::Empty(), true},
      {"Empty and Null", Value(), Value::Null(), false},
      {"two Null", Value::Null(), Value::Null(), true},
      {"equal strings", Value::String(u"a"), Value::String(u"a"), true},
      {"different strings", Value::String(u"a"), Value::String(u"A"), false},
      {"currencies", Value::FromCurrency({10000}), Value::FromCurrency({10001}), false},
      {"booleans", Value::Boolean(false), Value::Boolean(false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Identical(c.a, c.b), c.identical);
    // The swapped call checks symmetry, which matters for rows of mixed kinds such as Integer and
    // Long.
    EXPECT_EQ(Identical(c.b, c.a), c.identical);
  }
}

}  // namespace
}  // namespace kalvoro
