// The settings file's format: 516 lines with CR LF ends. The window's outer width, then its
// height and left on one line with a comma between, its top, the output base in double quotes,
// then for each of the 256 variable entries its name in double quotes and its value.
#pragma once

#include <array>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "state/mod_state.h"
#include "state/radix_mode.h"
#include "state/window_geometry.h"

namespace kalvoro {

struct StoredSettings {
  StoredGeometry geometry;
  Radix radixMode = Radix::Decimal;
  // What could not be read stays as a first run has it.
  std::array<VarEntry, modState::kEntryCount> varTable = modState::FirstRunTable();
  // Why the file is not one a save writes, the first fault found; empty when it is. Fewer lines
  // than the format's are no damage: they are read as far as they go.
  std::string damage;
};

constexpr int kSettingsLineCount = 516;

// A value's line as a save writes it: two values the file cannot tell apart give the same text.
[[nodiscard]] std::string SettingsValueText(const Value& value);

void WriteSettings(std::ostream& out, const WindowGeometry& geometry, Radix radixMode,
                   const std::array<VarEntry, modState::kEntryCount>& varTable);

// Reads whatever of the file can be read: fewer lines, junk or a field that is no number leave
// their settings at the first-run defaults, and entries 0 and 1 are always ans and pi. Never
// fails. Damage is more lines than the format's, a line that is not what a save writes there, a
// byte-order mark of UTF-16 or a NUL byte.
[[nodiscard]] StoredSettings ReadSettings(std::istream& in);

}  // namespace kalvoro
