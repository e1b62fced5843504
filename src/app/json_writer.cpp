/*
 * Streams UTF-16 text out as a quoted JSON string. The constructor puts the opening quote in a
 * buffer, Append adds escaped or UTF-8 text and passes the buffer on once it is large, and the
 * destructor adds the closing quote and writes the rest. The output is therefore complete only
 * after the writer is destroyed.
 */
#include "app/json_writer.h"

#include <sstream>
#include <string_view>

#include "state/utf8.h"

namespace kalvoro {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

void AppendEscape(std::string& out, char16_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out.push_back(kHex[(unit >> shift) & 0xF]);
}

// The escapes JSON names; empty for every other unit.
std::string_view NamedEscape(char16_t unit) {
  switch (unit) {
    case u'"':
      return "\\\"";
    case u'\\':
      return "\\\\";
    case u'\r':
      return "\\r";
    case u'\n':
      return "\\n";
    case u'\t':
      return "\\t";
    default:
      return {};
  }
}

}  // namespace

JsonStringWriter::JsonStringWriter(std::ostream& out) : out_(out) {
  buffer_.push_back('"');
}

JsonStringWriter::~JsonStringWriter() {
  FlushPendingSurrogate();
  buffer_.push_back('"');
  out_ << buffer_;
}

void JsonStringWriter::FlushPendingSurrogate() {
  if (pendingHigh_ != 0) AppendEscape(buffer_, pendingHigh_);
  pendingHigh_ = 0;
}

void JsonStringWriter::Append(std::u16string_view piece) {
  for (char16_t unit : piece) {
    if (IsLowSurrogate(unit) && pendingHigh_ != 0) {
      // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(buffer_, 0x10000 + ((char32_t{pendingHigh_} - 0xD800) << 10) + (unit - 0xDC00));
      pendingHigh_ = 0;
      continue;
    }
    // No pair was completed, so a high surrogate still waiting is alone and must go out before
    // this unit to keep the order.
    FlushPendingSurrogate();
    const bool loneLowSurrogate = IsLowSurrogate(unit);
    if (IsHighSurrogate(unit)) {
      pendingHigh_ = unit;
    } else if (const std::string_view named = NamedEscape(unit); !named.empty()) {
      buffer_ += named;
    } else if (loneLowSurrogate || unit < 0x20) {
      AppendEscape(buffer_, unit);
    } else {
      AppendUtf8(buffer_, unit);
    }
  }
  if (buffer_.size() >= kFlushSize) {
    out_ << buffer_;
    buffer_.clear();
  }
}

std::string JsonString(std::u16string_view text) {
  std::ostringstream out;
  {
    // The inner scope destroys the writer before out.str() is read; otherwise the buffered text
    // and closing quote would be missing.
    JsonStringWriter writer(out);
    writer.Append(text);
  }
  return out.str();
}

}  // namespace kalvoro
