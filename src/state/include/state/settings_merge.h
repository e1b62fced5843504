// Two programs on one settings file: what this one changed since it last read or wrote the file,
// and those changes laid over what is in the file now. Names are the keys, not entries.
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calc/value.h"
#include "state/mod_state.h"
#include "state/radix_mode.h"

namespace kalvoro {

using VariableTable = std::array<VarEntry, modState::kEntryCount>;

// What the settings file holds besides the window's geometry.
struct SettingsContents {
  Radix radixMode = Radix::Decimal;
  VariableTable varTable = modState::FirstRunTable();
};

struct VariableChange {
  std::u16string name;
  std::optional<Value> value;  // nothing: the name was freed
};

struct SettingsChanges {
  std::optional<Radix> radixMode;  // the base, when it changed
  // Freed names first, since they make room, then the names set in the order of the table.
  std::vector<VariableChange> variables;
};

// A name changed when it is held or freed now and was not then, or its value would be written
// otherwise; every name in `rewritten` counts as changed whatever it holds (a clear rewrites
// them all). A name's first entry is the one that counts, as a lookup finds it.
[[nodiscard]] SettingsChanges ChangesBetween(const SettingsContents& before,
                                             const SettingsContents& after,
                                             const std::set<std::u16string>& rewritten);

struct MergedSettings {
  SettingsContents contents;
  // Names that had a value to go in but found no free entry, in the order they came.
  std::vector<std::u16string> leftOut;
};

// Lays the changes over `onto`: a name set takes its entry there, or the lowest free one; a name
// freed frees every entry that holds it; a zero for a name that is not there takes no entry, as
// an assignment's does. Everything else of `onto` stays where it is.
[[nodiscard]] MergedSettings ApplyChanges(const SettingsChanges& changes,
                                          const SettingsContents& onto);

// One line for the hosts to report variables that did not fit in the file.
[[nodiscard]] std::string LeftOutNotice(const std::vector<std::u16string>& names);

}  // namespace kalvoro
