// UTF-8 at the program's edges: the settings file, scripts and output of the headless runner.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvoro {

// The halves of a UTF-16 surrogate pair; either alone is no character.
inline bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// C0 controls, DEL and C1 controls: codes with nothing to show, copy or type.
inline bool IsControlCode(char16_t unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// Decodes UTF-8 into UTF-16; nothing when the bytes are not well-formed UTF-8.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

// Decodes UTF-8 into UTF-16, each byte that is not part of well-formed UTF-8 becoming U+FFFD.
std::u16string DecodeUtf8Lenient(std::string_view bytes);

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kalvoro
