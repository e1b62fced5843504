// The variable table: 256 named values, the last answer in entry 0 and pi in entry 1.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "calc/value.h"

namespace kalvoro {

struct VarEntry {
  std::u16string name;  // "" marks a free entry
  Value value;
};

class modState {
 public:
  static constexpr std::size_t kEntryCount = 256;
  static constexpr std::size_t kAnsIndex = 0;
  static constexpr std::size_t kPiIndex = 1;
  static constexpr std::size_t kFirstUserIndex = 2;

  // The double nearest to 3.141592654 (bit pattern 0x400921FB54524550), not the one nearest to pi.
  static double PiConstant();

  // Gives a name a value: Empty on success, Null when the name is refused or the table is full.
  Value StoreVariable(std::u16string_view name, const Value& value);
  // A copy of the named value; the Integer 0 for an unknown name; Null for a bad character.
  Value LookupVariable(std::u16string_view name) const;
  void ClearVariables();

  // The table as a fresh start leaves it when there is no settings file: cleared, with the names
  // "ans" and "pi" in their entries.
  void ResetToFirstRun();

  std::array<VarEntry, kEntryCount> varTable;
  // The output base: "d", "h", "o" or "b".
  std::u16string radixMode = u"d";
};

}  // namespace kalvoro
