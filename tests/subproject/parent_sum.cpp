// Evaluates 1+2 through the core from a project that sets no C++ standard: the core's headers
// need C++20, which its libraries ask for on behalf of whoever links them.
#include <cstdio>

#include "calc/evaluator.h"
#include "state/mod_state.h"

int main() {
  kalvoro::modState state;
  state.ResetToFirstRun();
  kalvoro::modCalc calc(state);
  const kalvoro::Value sum = calc.Evaluate(u"1+2", 1);
  if (sum.Kind() != kalvoro::VarKind::Double || sum.DoubleValue() != 3.0) {
    std::fprintf(stderr, "1+2 did not evaluate to the Double 3\n");
    return 1;
  }
  std::puts("1+2 = 3");
  return 0;
}
