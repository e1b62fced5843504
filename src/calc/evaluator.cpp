#include "calc/evaluator.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/operator_search.h"
#include "calc/radix.h"
#include "calc/value_ops.h"
#include "calc/value_text.h"

namespace kalvoro {
namespace {

constexpr std::int32_t kMaxTextLength = std::numeric_limits<std::int16_t>::max();

// `length` characters from 1-based `position` of `text`.
TextSlice SubSlice(const TextSlice& text, std::int32_t position, std::int32_t length) {
  TextSlice part{text.source, text.offset, static_cast<std::uint32_t>(length), false};
  if (text.zeroPrefix) {
    if (position == 1) {
      if (length > 0) {
        part.zeroPrefix = true;
        part.length = static_cast<std::uint32_t>(length - 1);
      }
      return part;
    }
    part.offset += static_cast<std::uint32_t>(position - 2);
    return part;
  }
  part.offset += static_cast<std::uint32_t>(position - 1);
  return part;
}

TextSlice Tail(const TextSlice& text, std::int32_t position, std::int32_t textLength) {
  return SubSlice(text, position, textLength - position + 1);
}

std::int16_t NextDepth(std::int16_t depth) {
  if (depth == std::numeric_limits<std::int16_t>::max()) Raise(ErrorNumber::Overflow);
  return static_cast<std::int16_t>(depth + 1);
}

enum class Operation : std::uint8_t {
  PassThrough,  // unary signs, parentheses and radix literals hand on the operand's value
  Add,
  Subtract,
  Multiply,
  Divide,
  Remainder,
  Power,
  Abs,
  Atn,
  Cos,
  Exp,
  Fix,
  Int,
  Log,
  Sin,
  Sqr,
  Tan,
};

Operation BinaryOperation(char16_t c) {
  switch (c) {
    case u'+':
      return Operation::Add;
    case u'-':
      return Operation::Subtract;
    case u'*':
      return Operation::Multiply;
    case u'/':
      return Operation::Divide;
    case u'%':
      return Operation::Remainder;
    default:
      return Operation::Power;
  }
}

struct FunctionName {
  std::u16string_view name;
  Operation operation;
};

// In the order they are compared; "rnd" sits between "log" and "sin" and must be the whole text.
constexpr FunctionName kFunctionsBeforeRnd[] = {
    {u"abs", Operation::Abs}, {u"atn", Operation::Atn}, {u"cos", Operation::Cos},
    {u"exp", Operation::Exp}, {u"fix", Operation::Fix}, {u"int", Operation::Int},
    {u"log", Operation::Log},
};
constexpr FunctionName kFunctionsAfterRnd[] = {
    {u"sin", Operation::Sin},
    {u"sqr", Operation::Sqr},
    {u"tan", Operation::Tan},
};

Value Combine(Operation operation, const Value& left, const Value& right) {
  if (left.IsNull() || right.IsNull()) return Value::Null();
  switch (operation) {
    case Operation::Add:
      return Add(left, right);
    case Operation::Subtract:
      return Subtract(left, right);
    case Operation::Multiply:
      return Multiply(left, right);
    case Operation::Remainder:
      return Remainder(left, right);
    case Operation::Power:
      return Power(left, right);
    case Operation::Divide:
      // A zero divisor of any kind makes Divide raise, and the call's trap turns that into Null.
      return Divide(left, right);
    default:
      return Value::Null();
  }
}

Value ApplyFunction(Operation operation, const Value& argument) {
  switch (operation) {
    case Operation::PassThrough:
      return argument;
    case Operation::Abs:
      return argument.IsNull() ? argument : Abs(argument);
    case Operation::Fix:
      return argument.IsNull() ? argument : Fix(argument);
    case Operation::Int:
      return argument.IsNull() ? argument : Int(argument);
    // A Null argument cannot be taken as a Double: the conversion raises, and the call is Null.
    case Operation::Atn:
      return Atn(argument);
    case Operation::Cos:
      return Cos(argument);
    case Operation::Exp:
      return Exp(argument);
    case Operation::Log:
      return Log(argument);
    case Operation::Sin:
      return Sin(argument);
    case Operation::Sqr:
      return Sqr(argument);
    case Operation::Tan:
      return Tan(argument);
    default:
      return Value::Null();
  }
}

}  // namespace

bool IsFunctionName(std::u16string_view name) {
  const auto named = [name](const FunctionName& function) { return function.name == name; };
  return name == u"rnd" ||
         std::any_of(std::begin(kFunctionsBeforeRnd), std::end(kFunctionsBeforeRnd), named) ||
         std::any_of(std::begin(kFunctionsAfterRnd), std::end(kFunctionsAfterRnd), named);
}

// One pending call of Evaluate. The calls live on an explicit stack instead of the C++ stack, so
// nesting as deep as a 32,767-character text allows cannot overflow it.
struct modCalc::Frame {
  enum class Stage : std::uint8_t { Start, AwaitLeft, AwaitRight, AwaitOperand };

  Frame(TextSlice callText, std::int16_t callDepth) : text(callText), depth(callDepth) {}

  TextSlice text;
  std::int16_t depth;
  Stage stage = Stage::Start;
  Operation operation = Operation::PassThrough;
  TextSlice right;  // the right side of a binary operation, evaluated after the left
  Value left;
};

// What the start of a call decided: a value at once, or a nested call to make first.
class modCalc::Step {
 public:
  static Step Finished(Value value) { return Step(std::move(value)); }
  static Step Nested(TextSlice child) { return Step(child); }

  bool IsFinished() const { return !child_.has_value(); }
  Value& Result() { return value_; }
  const TextSlice& Child() const { return *child_; }

 private:
  explicit Step(Value value) : value_(std::move(value)) {}
  explicit Step(TextSlice child) : child_(child) {}

  Value value_;
  std::optional<TextSlice> child_;
};

// Decides what a call does once it has traced itself: a value at once, or a nested call first.
// It sets the frame's stage and operation for the value the nested call will deliver.
modCalc::Step modCalc::StartCall(Frame& frame) {
  trace.TraceCall(frame.text, frame.depth);
  const SliceView view(trace.Source(frame.text.source), frame.text);
  const std::int32_t length = view.Length();
  // Positions are 16-bit: a longer text cannot be searched.
  if (length > kMaxTextLength) Raise(ErrorNumber::Overflow);

  frame.stage = Frame::Stage::AwaitOperand;
  frame.operation = Operation::PassThrough;

  if (const std::optional<OperatorMatch> match = FindOperator(frame.text, view)) {
    switch (match->kind) {
      case OperatorMatch::Kind::UnaryPlus:
        return Step::Nested(Tail(frame.text, 2, length));
      case OperatorMatch::Kind::UnaryMinus: {
        // -5 becomes 0-5.
        TextSlice negated = frame.text;
        negated.zeroPrefix = true;
        return Step::Nested(negated);
      }
      case OperatorMatch::Kind::Binary:
        frame.stage = Frame::Stage::AwaitLeft;
        frame.operation = BinaryOperation(match->symbol);
        frame.right = Tail(frame.text, match->position + 1, length);
        return Step::Nested(SubSlice(frame.text, 1, match->position - 1));
    }
  }

  // One pair per call, and the two need not belong together: (1)(2) becomes 1)(2.
  if (length >= 2 && view.At(1) == u'(' && view.At(length) == u')') {
    return Step::Nested(SubSlice(frame.text, 2, length - 2));
  }

  // Nothing is required after a function's name: sin2 is the sine of 2, sinx that of x.
  for (const FunctionName& function : kFunctionsBeforeRnd) {
    if (view.StartsWith(function.name)) {
      frame.operation = function.operation;
      return Step::Nested(Tail(frame.text, 4, length));
    }
  }
  if (view.Equals(u"rnd")) return Step::Finished(Value::Single(random.Next()));
  for (const FunctionName& function : kFunctionsAfterRnd) {
    if (view.StartsWith(function.name)) {
      frame.operation = function.operation;
      return Step::Nested(Tail(frame.text, 4, length));
    }
  }

  switch (frame.text.zeroPrefix ? RadixPrefix::None : LeafRadix(view.Rest())) {
    case RadixPrefix::Decimal:
      // "&d" only marks the base: the rest is a whole expression of its own.
      return Step::Nested(Tail(frame.text, 3, length));
    case RadixPrefix::Hexadecimal:
    case RadixPrefix::Octal:
    case RadixPrefix::Binary: {
      std::u16string decimal = RadixLiteralText(view.Rest());
      const auto decimalLength = static_cast<std::uint32_t>(decimal.size());
      return Step::Nested(TextSlice{trace.AddSource(std::move(decimal)), 0, decimalLength, false});
    }
    case RadixPrefix::None:
      break;
  }

  // An empty text has no first character to look at.
  if (length == 0) Raise(ErrorNumber::InvalidCall);
  const char16_t first = view.At(1);
  if (first >= u'0' && first <= u'9') {
    return Step::Finished(Value::Double(ParseNumber(view.Materialize())));
  }
  return Step::Finished(variables_.LookupVariable(view.Rest()));
}

// Short texts are scanned directly; a long one gets an index, built once for all its slices.
std::optional<OperatorMatch> modCalc::FindOperator(const TextSlice& slice, const SliceView& view) {
  constexpr std::int32_t kIndexThreshold = 64;
  if (view.Length() <= kIndexThreshold) return ScanForOperator(view);
  auto it = operatorIndexes_.find(slice.source);
  if (it == operatorIndexes_.end()) {
    it = operatorIndexes_.try_emplace(slice.source, trace.Source(slice.source)).first;
  }
  return it->second.Find(slice);
}

Value modCalc::Evaluate(std::u16string_view text, std::int16_t depth) {
  Value result;
  try {
    result = EvaluateOnStack(text, depth);
  } catch (const std::bad_alloc&) {
    // Out of memory is a failed evaluation like any other: the caller gets Null.
    result = Value::Null();
  }
  operatorIndexes_.clear();
  return result;
}

Value modCalc::EvaluateOnStack(std::u16string_view text, std::int16_t depth) {
  const std::uint32_t source = trace.AddSource(std::u16string(text));
  std::vector<Frame> stack;
  stack.emplace_back(TextSlice{source, 0, static_cast<std::uint32_t>(text.size()), false}, depth);

  Value delivered;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    std::optional<TextSlice> child;
    std::int16_t childDepth = 0;
    bool finished = false;
    try {
      switch (frame.stage) {
        case Frame::Stage::Start: {
          Step step = StartCall(frame);
          if (step.IsFinished()) {
            delivered = std::move(step.Result());
            finished = true;
          } else {
            child = step.Child();
          }
          break;
        }
        case Frame::Stage::AwaitLeft:
          // Both sides are always evaluated, left first, even when the left one failed.
          frame.left = std::exchange(delivered, Value());
          frame.stage = Frame::Stage::AwaitRight;
          child = frame.right;
          break;
        case Frame::Stage::AwaitRight:
          delivered = Combine(frame.operation, frame.left, delivered);
          finished = true;
          break;
        case Frame::Stage::AwaitOperand:
          delivered = ApplyFunction(frame.operation, delivered);
          finished = true;
          break;
      }
      if (child) childDepth = NextDepth(frame.depth);
    } catch (const RuntimeError&) {
      delivered = Value::Null();
      finished = true;
    }

    if (finished) {
      stack.pop_back();
    } else {
      stack.emplace_back(*child, childDepth);
    }
  }
  return delivered;
}

}  // namespace kalvoro
