// Qt key events in the calculator's terms: the virtual-key code of a key-down, the character
// codes of a key-press and the modifiers held, as a Windows keyboard delivers them.
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>
#include <vector>

#include "frontend/selection_keys.h"

class QKeyEvent;

namespace kalvoro {

// The virtual-key code of a key, or nothing for a key without one.
[[nodiscard]] std::optional<std::int16_t> VirtualKeyCode(int key, Qt::KeyboardModifiers modifiers);
[[nodiscard]] std::optional<std::int16_t> VirtualKeyCode(const QKeyEvent& event);

// The character codes a key-press delivers, in order; none for keys that type nothing (arrows,
// Insert, Delete, Home, End, page keys, function keys and modifiers alone).
std::vector<std::int16_t> CharacterCodes(int key, Qt::KeyboardModifiers modifiers,
                                         const QString& text);
std::vector<std::int16_t> CharacterCodes(const QKeyEvent& event);

// The modifiers held with a key. The keypad's flag says where a key is, not what is held with
// it; AltGr (Qt's group switch) counts as alt.
[[nodiscard]] KeyModifiers HeldModifiers(Qt::KeyboardModifiers modifiers);

}  // namespace kalvoro
