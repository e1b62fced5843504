// kalvoro-headless [SCRIPT]: runs the calculator from a key script (standard input without one).
#include <fstream>
#include <iostream>
#include <string_view>

#include "app/headless_script.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc > 2 || (argc == 2 && std::string_view(argv[1]).starts_with("-"))) {
    std::cerr << "usage: kalvoro-headless [SCRIPT]\n";
    return kalvoro::HeadlessScript::kExitScriptError;
  }
  kalvoro::HeadlessScript script(std::cout, std::cerr);
  if (argc == 1) return script.Run(std::cin);

  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "kalvoro-headless: cannot open script '" << argv[1] << "'\n";
    return kalvoro::HeadlessScript::kExitScriptError;
  }
  return script.Run(file);
}
