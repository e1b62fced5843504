// The codes of the keys the calculator acts on: what a key press delivers for the control keys,
// and the virtual-key codes a key-down delivers.
#pragma once

#include <cstdint>

namespace kalvoro {

// Key-press characters. Every other code a key press delivers is typed onto the board as it is.
constexpr std::int16_t kBackspaceChar = 8;
constexpr std::int16_t kEnterChar = 13;
constexpr std::int16_t kEscapeChar = 27;

// Virtual-key codes; the window passes others through, which the calculator ignores.
enum VirtualKey : std::int16_t {
  kKeyBackspace = 8,
  kKeyEnter = 13,
  kKeyShift = 16,
  kKeyControl = 17,
  kKeyAlt = 18,
  kKeyEscape = 27,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyInsert = 45,
  kKeyDelete = 46,
  kKeyLeftWindows = 91,
  kKeyRightWindows = 92,
  kKeyApplications = 93,  // the Menu key
};

}  // namespace kalvoro
