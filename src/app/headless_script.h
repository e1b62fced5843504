// The headless calculator's script runner: one command a line, answers on the output stream,
// errors on the error stream naming the line.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "calc/evaluator.h"
#include "state/mod_state.h"

namespace kalvoro {

class HeadlessScript {
 public:
  static constexpr int kExitOk = 0;
  static constexpr int kExitScriptError = 2;

  HeadlessScript(std::ostream& out, std::ostream& err);

  // Runs the script to its end or to its first bad line; the process exit status.
  int Run(std::istream& script);

 private:
  // False after a bad line, which has been reported.
  bool RunLine(std::string_view line, long lineNumber);
  void Fail(long lineNumber, std::string_view message);

  void WriteVars();
  void WriteTrace();
  void WriteEval(std::u16string_view text);

  std::ostream& out_;
  std::ostream& err_;
  modState state_;
  modCalc calc_;
};

}  // namespace kalvoro
