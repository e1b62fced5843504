// The key-down keys: arrows move the cursor anywhere on the grid, Insert opens a blank at the
// cursor and Delete removes the character under it, within the logical line.
#pragma once

#include <cstdint>

#include "screen/board.h"
#include "screen/board_grid.h"
#include "screen/cursor.h"
#include "screen/key_codes.h"
#include "screen/window_host.h"

namespace kalvoro {

class EditingKeys {
 public:
  EditingKeys(Board& screen, modBoard& board, modCursor& cursor)
      : screen_(screen), board_(board), cursor_(cursor) {}

  // Modifiers are not consulted: a key acts the same with Shift or Ctrl held.
  void KeyDown(std::int16_t keyCode);

 private:
  void MoveTo(int index);
  void InsertBlank();
  void DeleteCharacter();

  Board& screen_;
  modBoard& board_;
  modCursor& cursor_;
};

}  // namespace kalvoro
