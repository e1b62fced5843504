// Minimal JSON output for the headless runner's one-line answers.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace kalvoro {

// Writes one JSON string, possibly in several pieces, as UTF-8. A surrogate pair split across
// pieces still comes out as one character; a lone surrogate is written as a \u escape.
class JsonStringWriter {
 public:
  explicit JsonStringWriter(std::ostream& out);
  ~JsonStringWriter();
  JsonStringWriter(const JsonStringWriter&) = delete;
  JsonStringWriter& operator=(const JsonStringWriter&) = delete;

  void Append(std::u16string_view piece);

 private:
  void FlushPendingSurrogate();

  std::ostream& out_;
  std::string buffer_;
  char16_t pendingHigh_ = 0;
};

std::string JsonString(std::u16string_view text);

}  // namespace kalvoro
