/*
 * Works out what changed between two settings contents and replays only that on a third, whose
 * other entries stay as they are. ChangesBetween reduces both tables to their named entries and
 * yields a list in which a variable without a value is one to free. ApplyChanges works through
 * that list on a copy of the target, and hands back the names that found no entry for
 * LeftOutNotice to put into words.
 */
#include "state/settings_merge.h"

#include <algorithm>
#include <map>

#include "calc/value_ops.h"
#include "state/settings_file.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

// Each held name with the value of its first entry, and the names in the order of the table.
struct NamedValues {
  // These point into the table given to NamesOf, which must outlive them and stay unchanged.
  std::map<std::u16string, const Value*> values;
  std::vector<std::u16string> order;
};

NamedValues NamesOf(const VariableTable& table) {
  NamedValues named;
  for (const VarEntry& entry : table) {
    if (entry.name.empty()) continue;
    if (named.values.emplace(entry.name, &entry.value).second) named.order.push_back(entry.name);
  }
  return named;
}

}  // namespace

SettingsChanges ChangesBetween(const SettingsContents& before, const SettingsContents& after,
                               const std::set<std::u16string>& rewritten) {
  SettingsChanges changes;
  if (after.radixMode != before.radixMode) changes.radixMode = after.radixMode;
  const NamedValues was = NamesOf(before.varTable);
  const NamedValues is = NamesOf(after.varTable);
  std::set<std::u16string> freed(rewritten);
  for (const std::u16string& name : was.order)
    freed.insert(name);
  // Removals go into the list first: ApplyChanges keeps its order, so in a full table the entry of
  // a removed variable can take a new one.
  for (const std::u16string& name : freed) {
    if (!is.values.contains(name)) changes.variables.push_back({name, std::nullopt});
  }
  for (const std::u16string& name : is.order) {
    const Value& value = *is.values.at(name);
    const auto old = was.values.find(name);
    // A rewritten name counts as changed even when its value is equal, so that it replaces
    // whatever the target holds by then.
    const bool changed = rewritten.contains(name) || old == was.values.end() ||
                         SettingsValueText(*old->second) != SettingsValueText(value);
    if (changed) changes.variables.push_back({name, value});
  }
  return changes;
}

MergedSettings ApplyChanges(const SettingsChanges& changes, const SettingsContents& onto) {
  MergedSettings merged{onto, {}};
  VariableTable& table = merged.contents.varTable;
  if (changes.radixMode) merged.contents.radixMode = *changes.radixMode;
  for (const VariableChange& change : changes.variables) {
    if (change.value) {
      const auto held = std::find_if(table.begin(), table.end(), [&](const VarEntry& entry) {
        return entry.name == change.name;
      });
      if (held != table.end()) {
        held->value = *change.value;
        continue;
      }
      // A zero for a name the target lacks takes no entry and is not reported as left out.
      if (EqualsZero(*change.value)) continue;
      const auto free = std::find_if(table.begin() + modState::kFirstUserIndex, table.end(),
                                     [](const VarEntry& entry) { return entry.name.empty(); });
      if (free == table.end()) {
        merged.leftOut.push_back(change.name);
      } else {
        *free = VarEntry{change.name, *change.value};
      }
    } else {
      // ans and pi keep their entries: a table always has them.
      for (std::size_t i = modState::kFirstUserIndex; i < table.size(); ++i) {
        // The loop runs on after a match, so a name held twice is freed in both entries; the empty
        // name marks them free for later changes.
        if (table[i].name == change.name) table[i] = VarEntry{u"", Value::Integer(0)};
      }
    }
  }
  return merged;
}

std::string LeftOutNotice(const std::vector<std::u16string>& names) {
  std::string notice = "variables left out of the settings file, whose " +
                       std::to_string(modState::kEntryCount) + " entries are taken:";
  for (std::size_t i = 0; i < names.size(); ++i) {
    notice += (i == 0 ? " " : ", ") + EncodeUtf8(names[i]);
  }
  return notice;
}

}  // namespace kalvoro
