// Any bytes read as a settings file give settings: what could be read, defaults for the rest.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "state/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const kalvoro::StoredSettings settings = kalvoro::ReadSettings(in);
  // What was read must write out again as a whole file.
  std::ostringstream out;
  kalvoro::WriteSettings(out, {1, 2, 3, 4}, settings.radixMode, settings.varTable);
  return 0;
}
