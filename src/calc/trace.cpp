#include "calc/trace.h"

#include <charconv>
#include <limits>

#include "calc/value.h"

namespace kalvoro {
namespace {

constexpr std::u16string_view kCrLf = u"\r\n";
constexpr std::u16string_view kFieldSeparator = u" : ";

// The count and depth are never below 1, so their "##" and "###" patterns print plain digits.
std::u16string Digits(std::int16_t number) {
  char buffer[8];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  (void)error;
  return std::u16string(buffer, end);
}

}  // namespace

std::uint32_t EvaluationTrace::AddSource(std::u16string text) {
  sources_.push_back(std::move(text));
  return static_cast<std::uint32_t>(sources_.size() - 1);
}

void EvaluationTrace::TraceCall(const TextSlice& text, std::int16_t depth) {
  if (traceCount == std::numeric_limits<std::int16_t>::max()) Raise(ErrorNumber::Overflow);
  ++traceCount;
  lines_.push_back(Line{text, traceCount, depth});
}

void EvaluationTrace::TraceCall(std::u16string_view text, std::int16_t depth) {
  const auto length = static_cast<std::uint32_t>(text.size());
  TraceCall(TextSlice{AddSource(std::u16string(text)), 0, length, false}, depth);
}

void EvaluationTrace::WriteSeparator() {
  lines_.push_back(Line{});
}

void EvaluationTrace::ForEachPiece(const std::function<void(std::u16string_view)>& sink) const {
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    if (it->count != 0) {
      sink(Digits(it->count));
      sink(kFieldSeparator);
      sink(Digits(it->depth));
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
