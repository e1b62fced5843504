// Any bytes read as a settings file give settings: what could be read, defaults for the rest.
// What the program writes must read back as the same table, so a second save of what the first
// one wrote gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "state/settings_file.h"

namespace {

std::string Resave(const std::string& bytes) {
  std::istringstream in(bytes);
  const kalvoro::StoredSettings settings = kalvoro::ReadSettings(in);
  std::ostringstream out;
  kalvoro::WriteSettings(out, {1, 2, 3, 4}, settings.radixMode, settings.varTable);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string saved = Resave(std::string(reinterpret_cast<const char*>(data), size));
  if (Resave(saved) != saved) {
    std::fputs("a saved settings file reads back as another table\n", stderr);
    std::abort();
  }
  return 0;
}
