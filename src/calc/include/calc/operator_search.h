// Where the evaluator splits a text: the rightmost operator of the loosest level that stands
// outside parentheses. Three right-to-left scans, "+" and "-" first, then "*", "/" and "%", then
// "^", with one nesting counter carried from each scan into the next.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/trace.h"

namespace kalvoro {

// Read access by 1-based position to a slice of a kept text, the unary minus's "0" included.
class SliceView {
 public:
  SliceView(std::u16string_view source, const TextSlice& slice)
      : rest_(source.data() + slice.offset),
        restLength_(static_cast<std::int32_t>(slice.length)),
        zeroPrefix_(slice.zeroPrefix) {}

  std::int32_t Length() const { return restLength_ + (zeroPrefix_ ? 1 : 0); }

  char16_t At(std::int32_t position) const {
    if (!zeroPrefix_) return rest_[position - 1];
    return position == 1 ? u'0' : rest_[position - 2];
  }

  bool StartsWith(std::u16string_view prefix) const;
  bool Equals(std::u16string_view other) const {
    return Length() == static_cast<std::int32_t>(other.size()) && StartsWith(other);
  }

  // The slice without the "0" in front, which needs no copy.
  std::u16string_view Rest() const {
    return std::u16string_view(rest_, static_cast<std::size_t>(restLength_));
  }
  std::u16string Materialize() const;

 private:
  const char16_t* rest_;
  std::int32_t restLength_;
  bool zeroPrefix_;
};

struct OperatorMatch {
  enum class Kind { Binary, UnaryPlus, UnaryMinus };
  Kind kind;
  std::int32_t position;  // 1-based, in the slice as the view reads it
  char16_t symbol;
};

// The scans themselves, character by character. A counter that leaves the 16-bit range raises
// Overflow, as it does when scan 2 or 3 starts from an unbalanced offset.
[[nodiscard]] std::optional<OperatorMatch> ScanForOperator(const SliceView& text);

// The same answers for any slice of one text in logarithmic time, so that a long statement,
// whose nested calls each search a slice of it, costs O(n log n) instead of O(n^2).
class OperatorIndex {
 public:
  explicit OperatorIndex(std::u16string_view source);

  [[nodiscard]] std::optional<OperatorMatch> Find(const TextSlice& slice) const;

 private:
  struct Candidate {
    std::int32_t balance;  // suffix balance at the candidate
    std::uint32_t index;
    // clang-tidy 14 takes the 0 that a defaulted comparison compares with for a null pointer.
    friend auto operator<=>(const Candidate&,
                            const Candidate&) = default;  // NOLINT(modernize-use-nullptr)
  };

  // The rightmost candidate of a level within [first, last] whose suffix balance is `balance`.
  [[nodiscard]] std::optional<std::uint32_t> Rightmost(int level, std::int32_t balance,
                                                       std::uint32_t first,
                                                       std::uint32_t last) const;

  std::u16string_view source_;
  // suffixBalance_[i]: ")" minus "(" from index i to the end; one more entry for the end.
  std::vector<std::int32_t> suffixBalance_;
  std::array<std::vector<Candidate>, 3> levels_;
};

}  // namespace kalvoro
