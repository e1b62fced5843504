#include "state/mod_state.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <sstream>

#include "calc/value_ops.h"
#include "state/settings_file.h"
#include "state/settings_merge.h"

namespace kalvoro {
namespace {

bool IsLowerLetter(char16_t c) {
  return c >= u'a' && c <= u'z';
}

// Stored names never hold "0": an assignment may use the digits 1 to 9 only.
bool IsStorableNameChar(char16_t c) {
  return IsLowerLetter(c) || (c >= u'1' && c <= u'9');
}

// Reads accept "0" too, so a name such as x0 reads as an unknown name instead of failing.
bool IsReadableNameChar(char16_t c) {
  return IsLowerLetter(c) || (c >= u'0' && c <= u'9');
}

}  // namespace

double modState::PiConstant() {
  return std::bit_cast<double>(std::uint64_t{0x400921FB54524550});
}

Value modState::StoreVariable(std::u16string_view name, const Value& value) {
  // The character rule lets no upper case or space through, so a name is its own key. An empty
  // name would match every free entry.
  if (name.empty() || name == u"pi") return Value::Null();
  for (char16_t c : name) {
    if (!IsStorableNameChar(c)) return Value::Null();
  }

  for (std::size_t i = 0; i < kEntryCount; ++i) {
    if (i == kPiIndex) continue;  // entry 1 is pi's, whatever name it carries
    if (varTable[i].name == name) {
      varTable[i].value = value;
      MarkChanged();
      return Value::Empty();
    }
  }

  for (std::size_t i = kFirstUserIndex; i < kEntryCount; ++i) {
    if (!varTable[i].name.empty()) continue;
    // An unknown name already reads as 0, so a zero takes no entry.
    if (EqualsZero(value)) {
      varTable[i] = VarEntry{u"", Value::Integer(0)};
    } else {
      varTable[i] = VarEntry{std::u16string(name), value};
    }
    MarkChanged();
    return Value::Empty();
  }
  return Value::Null();
}

Value modState::LookupVariable(std::u16string_view name) const {
  for (char16_t c : name) {
    if (!IsReadableNameChar(c)) return Value::Null();
  }
  // Every accepted character is already lower case and no space, so the name is its own key.
  for (const VarEntry& entry : varTable) {
    if (entry.name == name) return entry.value;
  }
  return Value::Integer(0);
}

void modState::ClearVariables() {
  rewritten_.insert(varTable[kAnsIndex].name);
  rewritten_.insert(varTable[kPiIndex].name);
  varTable[kAnsIndex].value = Value::Integer(0);
  varTable[kPiIndex].value = Value::Double(PiConstant());
  FreeUserEntries();
}

void modState::FreeUserEntries() {
  // Every name this program read or wrote is cleared, not those another program added since.
  for (const auto* table : {&varTable, &syncedTable_, &fileTable_}) {
    for (std::size_t i = kFirstUserIndex; i < kEntryCount; ++i) {
      if (!(*table)[i].name.empty()) rewritten_.insert((*table)[i].name);
    }
  }
  for (std::size_t i = kFirstUserIndex; i < kEntryCount; ++i) {
    varTable[i] = VarEntry{u"", Value::Integer(0)};
  }
  MarkChanged();
}

std::array<VarEntry, modState::kEntryCount> modState::FirstRunTable() {
  std::array<VarEntry, kEntryCount> table;
  for (VarEntry& entry : table)
    entry.value = Value::Integer(0);
  table[kAnsIndex].name = u"ans";
  table[kPiIndex] = VarEntry{u"pi", Value::Double(PiConstant())};
  return table;
}

void modState::ResetToFirstRun() {
  varTable = FirstRunTable();
  MarkChanged();
}

std::string LoadedSettings::FirstRunNotice() const {
  if (status != SettingsReadStatus::Unreadable && status != SettingsReadStatus::Refused) return {};
  return "started as a first run: " + reason;
}

std::string LoadedSettings::DamageNotice() const {
  if (damage.empty()) return {};
  return "the settings file is damaged (" + damage +
         "): what could be read is used, and a copy is kept before a save replaces it";
}

void modState::InSyncWithFile() {
  syncedRadix_ = radixMode;
  syncedTable_ = varTable;
  fileRadix_ = radixMode;
  fileTable_ = varTable;
  fileIsThisTable_ = true;
  rewritten_.clear();
  leftOut_.clear();
}

LoadedSettings modState::LoadSettings(SettingsStore& store) {
  SettingsReadResult read = store.Read();
  if (read.status != SettingsReadStatus::Read) {
    ResetToFirstRun();
    radixMode = Radix::Decimal;
    InSyncWithFile();
    return {read.status, std::move(read.reason), {}, {}};
  }
  std::istringstream in(std::move(read.bytes));
  StoredSettings settings = ReadSettings(in);
  radixMode = settings.radixMode;
  varTable = std::move(settings.varTable);
  MarkChanged();
  InSyncWithFile();
  if (!settings.damage.empty()) {
    store.KeepAsideBeforeNextWrite();
    if (fileDamage_.empty()) fileDamage_ = settings.damage;
  }
  return {read.status, {}, settings.geometry, std::move(settings.damage)};
}

namespace {

std::string SettingsBytes(const WindowGeometry& geometry, const SettingsContents& contents) {
  std::ostringstream out;
  WriteSettings(out, geometry, contents.radixMode, contents.varTable);
  return out.str();
}

}  // namespace

SettingsWriteResult modState::SaveSettings(const WindowGeometry& geometry, SettingsStore& store) {
  const SettingsContents now{radixMode, varTable};
  const SettingsChanges changes = ChangesBetween({syncedRadix_, syncedTable_}, now, rewritten_);
  // After a merge the file holds more than this table, and only the changes go over it.
  const MergedSettings ours =
      fileIsThisTable_ ? MergedSettings{now, {}} : ApplyChanges(changes, {fileRadix_, fileTable_});
  std::optional<MergedSettings> merged;
  const SettingsMerge merge = [&](const std::string& theirs) {
    std::istringstream in(theirs);
    StoredSettings read = ReadSettings(in);
    merged = ApplyChanges(changes, {read.radixMode, std::move(read.varTable)});
    // Set before the write ends, so that whoever watches the store's writes sees it.
    leftOut_ = merged->leftOut;
    return SettingsBytes(geometry, merged->contents);
  };
  leftOut_ = ours.leftOut;
  SettingsWriteResult result = store.WriteMerging(SettingsBytes(geometry, ours.contents), merge);
  // A failed save keeps what it would have left out: the title shows both.
  if (!result.written) return result;
  const MergedSettings& written = result.merged && merged ? *merged : ours;
  leftOut_ = written.leftOut;
  syncedRadix_ = radixMode;
  syncedTable_ = varTable;
  fileRadix_ = written.contents.radixMode;
  fileTable_ = written.contents.varTable;
  fileIsThisTable_ = &written == &ours && fileIsThisTable_;
  rewritten_ = std::set<std::u16string>(leftOut_.begin(), leftOut_.end());
  return result;
}

}  // namespace kalvoro
