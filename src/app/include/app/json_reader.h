// Reads the JSON strings the headless runner takes as arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvoro {

// Decodes one JSON string (its quotes included, nothing around it but spaces) from UTF-8;
// nothing when the text is not one. A \u escape may give a lone surrogate, as JSON allows.
[[nodiscard]] std::optional<std::u16string> ParseJsonString(std::string_view text);

}  // namespace kalvoro
