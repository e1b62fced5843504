// The evaluation trace: one line for every evaluator call, newest first, with an empty line
// closing each statement. Lines refer to the texts they were given instead of copying them, so
// adding a line costs the same however long the trace already is; only reading the whole text
// costs its size.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace kalvoro {

// A piece of a kept text: `length` code units of source `source` from `offset`, with
// the "0" that the unary minus puts in front when `zeroPrefix` is set.
struct TextSlice {
  std::uint32_t source = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  bool zeroPrefix = false;
};

class EvaluationTrace {
 public:
  // Keeps a text for later lines to refer to by the returned index. A kept text never moves, so
  // views into it stay valid for the trace's lifetime.
  std::uint32_t AddSource(std::u16string text);
  const std::u16string& Source(std::uint32_t index) const { return sources_[index]; }

  // Counts the call and writes its line. At a count of 32,767 it raises Overflow and writes
  // nothing.
  void TraceCall(const TextSlice& text, std::int16_t depth);
  // The same for a text the trace does not hold yet.
  void TraceCall(std::u16string_view text, std::int16_t depth);

  // The empty line that ends a statement.
  void WriteSeparator();
  // Closes a statement's trace: the empty line, and the count back to 0 for the next one.
  void EndStatement() {
    WriteSeparator();
    traceCount = 0;
  }

  // The whole text, newest line first, lines ended by CR LF.
  std::u16string Text() const;
  // The same text in pieces, in order, without building it whole.
  void ForEachPiece(const std::function<void(std::u16string_view)>& sink) const;

  std::size_t LineCount() const { return lines_.size(); }

  std::int16_t traceCount = 0;

 private:
  struct Line {
    TextSlice text;
    std::int16_t count = 0;  // 0 marks the empty separator line
    std::int16_t depth = 0;
  };

  std::deque<std::u16string> sources_;
  std::deque<Line> lines_;
};

}  // namespace kalvoro
