// Names for how a settings read went, as the read probe prints them and the tests show them.
#pragma once

#include <string_view>

#include "state/settings_store.h"

namespace kalvoro {

inline std::string_view SettingsReadStatusName(SettingsReadStatus status) {
  switch (status) {
    case SettingsReadStatus::NoFile:
      return "no file";
    case SettingsReadStatus::Read:
      return "read";
    case SettingsReadStatus::Unreadable:
      return "unreadable";
    case SettingsReadStatus::Refused:
      return "refused";
  }
  return "?";
}

}  // namespace kalvoro
