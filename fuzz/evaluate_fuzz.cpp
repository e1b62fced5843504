// Any text given to the evaluator gives a value or Null: no crash, no hang, no exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/evaluator.h"
#include "state/mod_state.h"
#include "state/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text =
      kalvoro::DecodeUtf8Lenient(std::string_view(reinterpret_cast<const char*>(data), size));
  kalvoro::modState state;
  state.ResetToFirstRun();
  // A fresh table takes both names; anything else is a fault of its own.
  if (!state.StoreVariable(u"x", kalvoro::Value::Double(2.5)).IsEmpty()) std::abort();
  if (!state.StoreVariable(u"s", kalvoro::Value::String(u"12")).IsEmpty()) std::abort();
  kalvoro::modCalc calc(state);
  const kalvoro::Value result = calc.Evaluate(text, 1);
  (void)result;
  return 0;
}
