/*
 * Gives board cells as text to those who read the calculator: a whole row, the selection, or the
 * last result, with std::nullopt when there is no selection or no result row.
 */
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

std::optional<std::u16string> CalculatorView::SelectionText() const {
  if (!selection_) return std::nullopt;
  return SelectedText(board_, *selection_);
}

std::optional<std::u16string> CalculatorView::LastResultText() const {
  const std::optional<int> row = board_.ResultRow();
  if (!row) return std::nullopt;
  const int first = *row * board_.Columns();
  std::u16string text = SelectedText(board_, {first, LogicalLineAt(board_, first).last});
  // When the line holds only blanks the search gives npos, and erase(0, npos) leaves an empty
  // text.
  text.erase(0, text.find_first_not_of(u' '));
  return text;
}

}  // namespace kalvoro
