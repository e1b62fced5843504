// The headless calculator's script runner: one command a line, answers on the output stream,
// errors on the error stream naming the line. A script error ends it with status 2; output that
// cannot be written, or a close, exit or termination that cannot write the settings file, with
// status 3.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "debugwin/watch.h"
#include "frontend/save_failure.h"
#include "interpreter/calculator.h"
#include "qt/headless_host.h"
#include "state/observed_settings_store.h"
#include "state/settings_store.h"

namespace kalvoro {

// The most characters of a script's or a command line's text that a message quotes.
inline constexpr std::size_t kMaxQuotedCharacters = 80;

// `input` in single quotes for a message: its first kMaxQuotedCharacters characters and then
// "…" when there are more, so that a long line cannot bury the message. A well-formed UTF-8
// sequence is never cut; a byte outside one counts as a character.
std::string QuoteInput(std::string_view input);

class HeadlessScript {
 public:
  static constexpr int kExitOk = 0;
  static constexpr int kExitScriptError = 2;
  static constexpr int kExitWriteFailed = 3;
  static constexpr int kInitialClientWidth = 178;
  static constexpr int kInitialClientHeight = 186;
  static constexpr int kMaxClientSide = HeadlessWindowHost::kMaxClientSide;

  // `settings` is the file read at load and written on close and exit; without one the
  // settings live in memory only. `devicePixelRatio` is the screen's the pictures are for.
  // `availableArea` is the part of a screen the window may lie on: a stored place is brought
  // within it, and a stored size larger than it fitted to it, as the window does on its screen.
  HeadlessScript(std::ostream& out, std::ostream& err, SettingsStore* settings = nullptr,
                 qreal devicePixelRatio = 1.0,
                 std::optional<PixelRect> availableArea = std::nullopt);

  // Runs the script to its end, to its first bad line or to the first output or settings file
  // that could not be written; the process exit status.
  int Run(std::istream& script);
  // The same a line at a time, for a script read piece by piece: runs the next line, its line
  // end taken off, and gives the exit status when the script ends there.
  [[nodiscard]] std::optional<int> RunLine(std::string_view text);
  // The script's input has ended: the exit status.
  [[nodiscard]] int Finish();
  // The program is asked to end before the script has: the settings are saved as a close saves
  // them, a failure reported. The exit status.
  [[nodiscard]] int Terminate();
  // The lines run so far.
  long LinesRun() const { return lineNumber_; }
  // How reading the settings file went at load.
  const LoadedSettings& SettingsLoad() const { return calc_.LastSettingsLoad(); }

 private:
  struct Line;

  // False after a bad line, which has been reported.
  bool RunOneLine(std::string_view text, long lineNumber);
  bool RunCommand(const Line& line);
  bool Fail(const Line& line, std::string_view message);
  void Report(long lineNumber, std::string_view message);
  // The output could not be written: the settings are saved as a close saves them, then the
  // script ends. The exit status.
  int OutputFailed(long lineNumber);
  void SettingsWritten(const SettingsWriteResult& result);
  // A stored size larger than `availableArea` is cut to it, as the window cuts it to its
  // screen's, and the window placed inside.
  void FitStoredSize(const PixelRect& availableArea);

  void Type(std::u16string_view text);
  void WriteState();
  void WriteScreen();
  void WriteVars();
  void WriteTrace();
  void WriteEval(std::u16string_view text);

  std::ostream& out_;
  std::ostream& err_;
  long lineNumber_ = 0;
  MemorySettingsStore memorySettings_;
  ObservedSettingsStore settings_;
  // Why the last write of the settings file failed, until the runner has dealt with it.
  std::optional<std::string> failedSave_;
  SaveFailure saveFailure_;
  HeadlessWindowHost host_;
  NullDebugWindowHost debugHost_;
  Calculator calc_;
};

}  // namespace kalvoro
