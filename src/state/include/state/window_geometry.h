// The outer window's size and place as the settings file keeps them, in twips.
#pragma once

#include <array>
#include <optional>

namespace kalvoro {

// Width, height, left and top, in the file's order.
using WindowGeometry = std::array<int, 4>;

// Each geometry field that was read; a missing or unreadable one leaves the window as it is.
using StoredGeometry = std::array<std::optional<int>, 4>;

}  // namespace kalvoro
