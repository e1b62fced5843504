// Rows of a screen written as short texts: the text, blanks to the last column, and the marker.
#pragma once

#include <string>
#include <string_view>

namespace kalvoro {

inline std::u16string Row(std::u16string_view text, std::size_t columns = 22) {
  std::u16string row(text);
  row.resize(columns - 1, u' ');
  return row + u"¶";
}

}  // namespace kalvoro
