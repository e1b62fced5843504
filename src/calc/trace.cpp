/*
 * Records evaluator calls as numbered lines and renders them as text, newest first. A line holds
 * only a slice into a stored source, so a text must go through AddSource before a slice naming its
 * index is traced.
 */
#include "calc/trace.h"

#include <limits>

#include "calc/decimal_text.h"
#include "calc/value.h"

namespace kalvoro {
namespace {

constexpr std::u16string_view kCrLf = u"\r\n";
constexpr std::u16string_view kFieldSeparator = u" : ";

}  // namespace

std::uint32_t EvaluationTrace::AddSource(std::u16string text) {
  sources_.push_back(std::move(text));
  return static_cast<std::uint32_t>(sources_.size() - 1);
}

void EvaluationTrace::TraceCall(const TextSlice& text, std::int16_t depth) {
  // The limit is tested before anything changes: with the count at 32,767 a further call raises
  // Overflow and adds no line.
  if (traceCount == std::numeric_limits<std::int16_t>::max()) Raise(ErrorNumber::Overflow);
  ++traceCount;
  lines_.push_back(Line{text, traceCount, depth});
}

void EvaluationTrace::TraceCall(std::u16string_view text, std::int16_t depth) {
  const auto length = static_cast<std::uint32_t>(text.size());
  // The characters are copied into a source of their own, so the caller's view need not outlive
  // the call.
  TraceCall(TextSlice{AddSource(std::u16string(text)), 0, length, false}, depth);
}

void EvaluationTrace::WriteSeparator() {
  lines_.push_back(Line{});
}

void EvaluationTrace::ForEachPiece(const std::function<void(std::u16string_view)>& sink) const {
  // Newest first. (A range-for over views::reverse would do, but clang 14 cannot compile it
  // against libstdc++ 12.)
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {  // NOLINT(modernize-loop-convert)
    // A count of 0 marks the empty Line of WriteSeparator, which prints as a bare line break.
    if (it->count != 0) {
      // The count and depth are never below 1, so their "##" and "###" patterns print plain
      // digits.
      sink(DecimalText(it->count));
      sink(kFieldSeparator);
      sink(DecimalText(it->depth));
      sink(kFieldSeparator);
      if (it->text.zeroPrefix) sink(u"0");
      sink(std::u16string_view(sources_[it->text.source]).substr(it->text.offset, it->text.length));
    }
    sink(kCrLf);
  }
}

std::u16string EvaluationTrace::Text() const {
  std::u16string text;
  ForEachPiece([&text](std::u16string_view piece) { text.append(piece); });
  return text;
}

}  // namespace kalvoro
