// A stream of keys, resizes and ticks into the calculator keeps the board whole: the last cell
// holds the line-end marker, a marker stands only in a last column, the cursor stays on the grid.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "debugwin/watch.h"
#include "fuzz/null_window_host.h"
#include "interpreter/calculator.h"
#include "screen/key_codes.h"

namespace {

constexpr std::array<std::int16_t, 4> kArrows = {kalvoro::kKeyLeft, kalvoro::kKeyUp,
                                                 kalvoro::kKeyRight, kalvoro::kKeyDown};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvoro::NullWindowHost host;
  kalvoro::NullDebugWindowHost debugHost;
  kalvoro::Calculator calc(host, debugHost);
  calc.Load();
  // Two bytes an event: what it is, and its argument.
  for (std::size_t i = 0; i + 1 < size && !calc.Ended(); i += 2) {
    const std::uint8_t kind = data[i] % 8;
    const std::uint8_t argument = data[i + 1];
    switch (kind) {
      case 0:
      case 1:
      case 2:
        calc.KeyPress(argument);  // every code, Backspace and Enter among them
        break;
      case 3:
        calc.KeyPress(static_cast<std::int16_t>(u"1+2*3-/%^().=ehobdxsinlcrtp"[argument % 27]));
        break;
      case 4:
        calc.KeyDown(kArrows[argument % kArrows.size()]);
        break;
      case 5:
        calc.KeyDown(argument % 2 == 0 ? kalvoro::kKeyInsert : kalvoro::kKeyDelete);
        break;
      case 6:
        calc.TimerTick();
        break;
      default:
        host.width = argument;
        host.height = data[i] / 2;
        calc.Resize();
        break;
    }
    if (calc.View().BoardInvariantViolation()) std::abort();
  }
  return 0;
}
