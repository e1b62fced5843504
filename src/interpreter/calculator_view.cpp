#include "interpreter/calculator_view.h"

namespace kalvoro {

std::u16string CalculatorView::RowText(int row) const {
  const auto first = board_.Cells().begin() + std::ptrdiff_t{row} * board_.Columns();
  std::u16string text;
  text.reserve(static_cast<std::size_t>(board_.Columns()));
  for (auto cell = first; cell != first + board_.Columns(); ++cell)
    text.push_back(static_cast<char16_t>(*cell));
  return text;
}

}  // namespace kalvoro
