// UTF-8 at the program's edges: the settings file, scripts and output of the headless runner.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvoro {

// Decodes UTF-8 into UTF-16; nothing when the bytes are not well-formed UTF-8.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

// Decodes UTF-8 into UTF-16, each byte that is not part of well-formed UTF-8 becoming U+FFFD.
std::u16string DecodeUtf8Lenient(std::string_view bytes);

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kalvoro
