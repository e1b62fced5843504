// The keys the differential drawing tests feed a calculator and a reference alike: random
// streams of characters, editing keys, moves, ticks and whole statements, and steps that leave
// ink over rows already drawn.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "interpreter/calculator.h"
#include "screen/key_codes.h"

namespace kalvoro {

// Digits and operators for statements, a letter or two for commands, a partly covered glyph and
// wide characters whose glyphs spill over into the next cell.
inline constexpr std::u16string_view kStreamTyped = u"1+2*3-/^().=9ehxsinlc %\u6F22\uFF37\u3042";
// Glyphs whose ink leaves their cell: into the row below (g j p q y |, and brackets, the comma
// and the underscore at 1.5 in the real font), the row above (A with a ring), the cell to the
// left (a combining arrow) and the next cells (wide characters), with enough of a statement to
// print results.
inline constexpr std::u16string_view kStreamSpilling =
    u"gjpqy|gjpqy|sqr(16)+2,[_]; \u00C5\u20D0\u6F22\uFF37\u3042";

inline void TypeText(Calculator& calc, std::u16string_view text) {
  for (const char16_t unit : text)
    calc.KeyPress(static_cast<std::int16_t>(unit));
}

// One random key: a character of `typed` most often, then Backspace, Enter, moves, the blink,
// any code at all, and now and then `statement` or cls. `both(event)` gives the event, a
// callable on a Calculator, to every calculator under test.
template <typename Both>
void RandomKey(std::mt19937& random, std::u16string_view typed, std::u16string_view statement,
               Both&& both) {
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  constexpr std::array<std::int16_t, 6> kMoves = {kKeyLeft, kKeyUp,     kKeyRight,
                                                  kKeyDown, kKeyInsert, kKeyDelete};
  const int kind = pick(100);
  if (kind < 55) {
    const auto code = static_cast<std::int16_t>(
        typed[static_cast<std::size_t>(pick(static_cast<int>(typed.size())))]);
    both([code](Calculator& c) { c.KeyPress(code); });
  } else if (kind < 68) {
    both([](Calculator& c) { c.KeyPress(kBackspaceChar); });
  } else if (kind < 76) {
    both([](Calculator& c) { c.KeyPress(kEnterChar); });
  } else if (kind < 94) {
    const std::int16_t move = kMoves[static_cast<std::size_t>(pick(kMoves.size()))];
    both([move](Calculator& c) { c.KeyDown(move); });
  } else if (kind < 97) {
    both([](Calculator& c) { c.TimerTick(); });
  } else if (kind < 99) {
    // Any code at all, control codes and unpaired surrogates included.
    const auto code = static_cast<std::int16_t>(random());
    both([code](Calculator& c) { c.KeyPress(code); });
  } else {
    const std::u16string_view text = pick(4) == 0 ? u"cls\r" : statement;
    both([text](Calculator& c) { TypeText(c, text); });
  }
}

// Ink over rows already drawn stays until something draws over it, as it does when every cell
// is drawn: typed into the row above a drawn row, from below into a row a redraw passed, from a
// wide glyph into the cell after it, from a combining mark into the cell before it.
struct InkStep {
  std::u16string_view typed;
  std::int16_t keyDown = 0;
};
struct InkCase {
  const char* name;
  std::vector<InkStep> steps;
};
inline std::vector<InkCase> InkOverDrawnRowsCases() {
  const InkStep up{u"", kKeyUp};
  const InkStep left{u"", kKeyLeft};
  return {
      {"descenders typed above drawn rows",
       {{u"1111\r2222\r3333\r"}, up, up, {u"gyq|"}, {u"g"}, {u"\b"}, {u"\r"}}},
      {"ink above its cell under a row that changes",
       {{u"1111\r"}, {u"\u00C5\u00C5\u00C5"}, up, {u"9"}, {u"\b"}, {u"\r"}}},
      {"a wide glyph's next cell typed over",
       {{u"\u6F22\u6F22\u3042"}, left, left, {u"1"}, {u"\u6F22"}, {u"\b\b"}, {u"\r"}}},
      {"a combining arrow over the cell before it", {{u"12\u20D034"}, left, {u"\b"}, {u"\r"}}},
      {"descenders typed over themselves after a redraw wiped their ink",
       {{u"gjpqx\b"}, left, left, left, left, {u"gjpq"}, {u"\r\r\r\r\r"}}},
  };
}

// Steps an InkCase, each given to every calculator under test, checking after each.
template <typename Both, typename Check>
void RunInkCase(const InkCase& c, Both&& both, Check&& check) {
  both([](Calculator& calc) { TypeText(calc, u"cls\r"); });
  for (const InkStep& step : c.steps) {
    both([&step](Calculator& calc) {
      if (step.keyDown != 0) calc.KeyDown(step.keyDown);
      TypeText(calc, step.typed);
    });
    if (!check()) return;
  }
}

}  // namespace kalvoro
