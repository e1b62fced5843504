// The variable table: 256 named values, the last answer in entry 0 and pi in entry 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calc/value.h"
#include "calc/variable_reader.h"
#include "state/radix_mode.h"
#include "state/settings_store.h"
#include "state/window_geometry.h"

namespace kalvoro {

// What LoadSettings found. Anything but a file that was read starts as a first run; the status
// and reason stay for the caller to report.
struct [[nodiscard]] LoadedSettings {
  // One line saying why a file that is there was not used; empty when it was read or there is
  // none.
  std::string FirstRunNotice() const;
  // One line saying the file read is damaged and how; empty when it is not.
  std::string DamageNotice() const;

  SettingsReadStatus status = SettingsReadStatus::NoFile;
  std::string reason;       // for Unreadable and Refused
  StoredGeometry geometry;  // as the file stored it; nothing on a first run
  std::string damage;       // why the file read is damaged; empty when it is not
};

struct VarEntry {
  std::u16string name;  // "" marks a free entry
  Value value;
};

class modState : public VariableReader {
 public:
  static constexpr std::size_t kEntryCount = 256;
  static constexpr std::size_t kAnsIndex = 0;
  static constexpr std::size_t kPiIndex = 1;
  static constexpr std::size_t kFirstUserIndex = 2;

  // The double nearest to 3.141592654 (bit pattern 0x400921FB54524550), not the one nearest to pi.
  static double PiConstant();

  // Gives a name a value: Empty on success, Null when the name is refused or the table is full.
  [[nodiscard]] Value StoreVariable(std::u16string_view name, const Value& value);
  // A copy of the named value; the Integer 0 for an unknown name; Null for a bad character.
  Value LookupVariable(std::u16string_view name) const override;
  void ClearVariables();
  // Entries 2 to 255 become free; ans and pi stay.
  void FreeUserEntries();

  // The table as a fresh start leaves it when there is no settings file: cleared, with the names
  // "ans" and "pi" in their entries.
  static std::array<VarEntry, kEntryCount> FirstRunTable();
  void ResetToFirstRun();

  // Reads the settings file and applies the output base and the table; without a file that
  // could be read, a first run's. The window's stored geometry is handed back for the caller to
  // apply. A damaged file is used as far as it reads, and the store keeps it aside before it is
  // replaced.
  LoadedSettings LoadSettings(SettingsStore& store);
  // Writes the whole file with the window's live geometry. When another program wrote the file
  // since this one last read or wrote it, the base and the variables this program changed since
  // then go over what the file holds now, and the rest of it stays.
  SettingsWriteResult SaveSettings(const WindowGeometry& geometry, SettingsStore& store);

  // Why a settings file a load found was damaged, from the first such load; empty while none was.
  const std::string& SettingsFileDamage() const { return fileDamage_; }
  // The variables the last save, written or not, found no room for in the file, which another
  // program had filled; they are still in this table, and every save tries them again.
  const std::vector<std::u16string>& VariablesLeftOut() const { return leftOut_; }

  // Counts every change to what the settings file holds, so a caller can tell one happened.
  std::uint64_t Revision() const { return revision_; }
  void MarkChanged() { ++revision_; }

  std::array<VarEntry, kEntryCount> varTable;
  // The output base results print in.
  Radix radixMode = Radix::Decimal;

 private:
  // The file is now what this program last read or wrote.
  void InSyncWithFile();

  std::uint64_t revision_ = 0;
  // The base and table as of the last read or write, to tell what changed since.
  Radix syncedRadix_ = Radix::Decimal;
  std::array<VarEntry, kEntryCount> syncedTable_ = FirstRunTable();
  // What that read or write left in the file: this table, unless the write was a merge.
  Radix fileRadix_ = Radix::Decimal;
  std::array<VarEntry, kEntryCount> fileTable_ = FirstRunTable();
  bool fileIsThisTable_ = true;
  // Names that count as changed since then whatever they hold: a clear rewrote them, or the
  // last save found no room for them and the next tries again.
  std::set<std::u16string> rewritten_;
  std::string fileDamage_;
  std::vector<std::u16string> leftOut_;
};

}  // namespace kalvoro
