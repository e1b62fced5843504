// Two complete settings files of about 20 KB that differ all through, for the test that kills a
// program in the middle of saving: whatever is on disk afterwards must be one of them, whole.
#pragma once

#include <array>
#include <sstream>
#include <string>

#include "calc/value.h"
#include "calc/value_text.h"
#include "state/mod_state.h"
#include "state/settings_file.h"

namespace kalvoro {

inline std::array<std::string, 2> SaveLoopTexts() {
  std::array<std::string, 2> texts;
  for (std::size_t which = 0; which < texts.size(); ++which) {
    auto table = modState::FirstRunTable();
    for (std::size_t i = modState::kFirstUserIndex; i < table.size(); ++i) {
      const std::u16string index = ToText(Value::Long(static_cast<std::int32_t>(i)));
      table[i].name = (which == 0 ? u"a" + std::u16string(50, u'q') : u"bb") + index;
      table[i].value = which == 0 ? Value::Double(1.0 / static_cast<double>(i))
                                  : Value::String(std::u16string(60, u'z') + index);
    }
    std::ostringstream out;
    WriteSettings(out, {2670, 2790, 1320 + static_cast<int>(which), 2265},
                  which == 0 ? Radix::Decimal : Radix::Hexadecimal, table);
    texts[which] = out.str();
  }
  return texts;
}

}  // namespace kalvoro
