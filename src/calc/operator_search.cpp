#include "calc/operator_search.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "calc/value.h"

namespace kalvoro {
namespace {

constexpr std::u16string_view kLevels[] = {u"+-", u"*/%", u"^"};
constexpr std::int32_t kCounterLimit = std::numeric_limits<std::int16_t>::max();

// Reading right to left, ")" opens a group and "(" closes it.
std::int32_t BalanceStep(char16_t c) {
  return c == u')' ? 1 : c == u'(' ? -1 : 0;
}

void CountParenthesis(char16_t c, std::int16_t& nesting) {
  const std::int32_t next = nesting + BalanceStep(c);
  if (next > std::numeric_limits<std::int16_t>::max() ||
      next < std::numeric_limits<std::int16_t>::min()) {
    Raise(ErrorNumber::Overflow);
  }
  nesting = static_cast<std::int16_t>(next);
}

}  // namespace

bool SliceView::StartsWith(std::u16string_view prefix) const {
  if (Length() < static_cast<std::int32_t>(prefix.size())) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (At(static_cast<std::int32_t>(i) + 1) != prefix[i]) return false;
  }
  return true;
}

std::u16string SliceView::Materialize() const {
  std::u16string text;
  if (zeroPrefix_) text.push_back(u'0');
  text.append(Rest());
  return text;
}

std::optional<OperatorMatch> ScanForOperator(const SliceView& text) {
  const std::int32_t length = text.Length();
  std::int16_t nesting = 0;
  for (std::u16string_view level : kLevels) {
    for (std::int32_t p = length; p >= 1; --p) {
      const char16_t c = text.At(p);
      CountParenthesis(c, nesting);
      if (nesting != 0 || level.find(c) == std::u16string_view::npos) continue;
      if (c == u'+') {
        if (p == 1) return OperatorMatch{OperatorMatch::Kind::UnaryPlus, p, c};
        if (text.At(p - 1) == u'e') continue;  // the sign of an exponent, as in 1e+5
      } else if (c == u'-' && p == 1) {
        return OperatorMatch{OperatorMatch::Kind::UnaryMinus, p, c};
      }
      return OperatorMatch{OperatorMatch::Kind::Binary, p, c};
    }
  }
  return std::nullopt;
}

OperatorIndex::OperatorIndex(std::u16string_view source)
    : source_(source), suffixBalance_(source.size() + 1, 0) {
  for (std::size_t i = source.size(); i-- > 0;) {
    suffixBalance_[i] = suffixBalance_[i + 1] + BalanceStep(source[i]);
  }
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char16_t c = source[i];
    for (int level = 0; level < 3; ++level) {
      if (kLevels[level].find(c) == std::u16string_view::npos) continue;
      // The exponent rule looks at the character before; a slice's first character has none,
      // which Find handles on its own.
      if (c == u'+' && i > 0 && source[i - 1] == u'e') continue;
      levels_[level].push_back(Candidate{suffixBalance_[i], static_cast<std::uint32_t>(i)});
    }
  }
  for (std::vector<Candidate>& candidates : levels_)
    std::sort(candidates.begin(), candidates.end());
}

std::optional<std::uint32_t> OperatorIndex::Rightmost(int level, std::int32_t balance,
                                                      std::uint32_t first,
                                                      std::uint32_t last) const {
  if (first > last) return std::nullopt;
  const std::vector<Candidate>& candidates = levels_[level];
  auto it = std::upper_bound(candidates.begin(), candidates.end(), Candidate{balance, last});
  if (it == candidates.begin()) return std::nullopt;
  --it;
  if (it->balance != balance || it->index < first) return std::nullopt;
  return it->index;
}

std::optional<OperatorMatch> OperatorIndex::Find(const TextSlice& slice) const {
  const std::int32_t prefix = slice.zeroPrefix ? 1 : 0;
  const std::int32_t length = static_cast<std::int32_t>(slice.length) + prefix;
  if (slice.length == 0) return std::nullopt;  // "" or "0": no operator at all

  const std::uint32_t first = slice.offset;
  const std::uint32_t last = slice.offset + slice.length - 1;
  const std::int32_t endBalance = suffixBalance_[last + 1];
  auto positionOf = [&](std::uint32_t index) {
    return static_cast<std::int32_t>(index - first) + 1 + prefix;
  };

  // Scan 1 sees the counter at each position as the suffix balance within the slice; it cannot
  // leave the 16-bit range, since a slice holds at most 32,767 parentheses.
  if (auto index = Rightmost(0, endBalance, first + 1, last)) {
    return OperatorMatch{OperatorMatch::Kind::Binary, positionOf(*index), source_[*index]};
  }
  const char16_t head = source_[first];
  if ((head == u'+' || head == u'-') && suffixBalance_[first] == endBalance) {
    // After the "0" a sign is an operator like any other: 0-5.
    if (prefix == 1) return OperatorMatch{OperatorMatch::Kind::Binary, 2, head};
    return OperatorMatch{
        head == u'+' ? OperatorMatch::Kind::UnaryPlus : OperatorMatch::Kind::UnaryMinus, 1, head};
  }

  // Scans 2 and 3 start from the whole slice's balance, once and twice over.
  const std::int32_t offset = suffixBalance_[first] - endBalance;
  for (int level = 1; level < 3; ++level) {
    // Where the carried counter could leave the 16-bit range, only the scan itself can tell
    // where it overflows.
    if (level * std::abs(offset) + length > kCounterLimit) {
      std::u16string_view whole = source_;
      return ScanForOperator(SliceView(whole, slice));
    }
    if (auto index = Rightmost(level, endBalance - level * offset, first, last)) {
      return OperatorMatch{OperatorMatch::Kind::Binary, positionOf(*index), source_[*index]};
    }
  }
  return std::nullopt;
}

}  // namespace kalvoro
