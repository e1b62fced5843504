#include "state/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvoro {
namespace {

// `width` hexadecimal digits of `value`.
std::string HexDigits(unsigned value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 4 * (width - 1); shift >= 0; shift -= 4)
    text += kDigits[(value >> shift) & 0xF];
  return text;
}

// Bytes and code units as hexadecimal, so that a failure shows what differs.
std::string Hex(std::string_view bytes) {
  std::string text;
  for (const char c : bytes)
    text += HexDigits(static_cast<unsigned char>(c), 2) + ' ';
  return text;
}

std::string Units(std::u16string_view text) {
  std::string units;
  for (const char16_t unit : text)
    units += HexDigits(unit, 4) + ' ';
  return units;
}

struct DecodeCase {
  std::string bytes;
  std::optional<std::u16string> strict;  // nothing: not well-formed
  std::u16string lenient;
};

// U+FFFD, `count` times.
std::u16string Bad(std::size_t count) {
  return std::u16string(count, u'\uFFFD');
}

// Well-formed text decodes the same both ways and encodes back to its bytes; in anything else
// the lenient decoder replaces each byte that belongs to no well-formed sequence. Each text is
// decoded as a view whose buffer goes on with a continuation byte, so a read past its end shows.
TEST(Utf8Test, DecodesWellFormedTextAndReplacesEachBadByte) {
  const std::vector<DecodeCase> cases = {
      {"", u"", u""},
      {std::string(1, '\0'), std::u16string(1, u'\0'), std::u16string(1, u'\0')},
      {"A\x7F", u"A\u007F", u"A\u007F"},
      {"\xC2\x80", u"\u0080", u"\u0080"},
      {"\xC2\xA9", u"\u00A9", u"\u00A9"},
      {"\xDF\xBF", u"\u07FF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800", u"\u0800"},
      {"\xE2\x82\xAC", u"\u20AC", u"\u20AC"},
      {"\xED\x9F\xBF", u"\uD7FF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000", u"\uE000"},
      {"\xEF\xBF\xBF", u"\uFFFF", u"\uFFFF"},
      {"\xF0\x90\x80\x80", u"\U00010000", u"\U00010000"},
      {"\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", u"\U0010FFFF"},
      {"x=\xE2\x82\xAC\xF0\x9F\x98\x80!", u"x=\u20AC\U0001F600!", u"x=\u20AC\U0001F600!"},
      // Overlong forms.
      {"\xC0\x80", std::nullopt, Bad(2)},
      {"\xC1\xBF", std::nullopt, Bad(2)},
      {"\xE0\x80\x80", std::nullopt, Bad(3)},
      {"\xE0\x9F\xBF", std::nullopt, Bad(3)},
      {"\xF0\x80\x80\x80", std::nullopt, Bad(4)},
      {"\xF0\x8F\xBF\xBF", std::nullopt, Bad(4)},
      // Surrogates are no code points of their own.
      {"\xED\xA0\x80", std::nullopt, Bad(3)},
      {"\xED\xBF\xBF", std::nullopt, Bad(3)},
      {"\xED\xA0\xBD\xED\xB8\x80", std::nullopt, Bad(6)},
      // Past U+10FFFF, and lead bytes of longer forms.
      {"\xF4\x90\x80\x80", std::nullopt, Bad(4)},
      {"\xF7\xBF\xBF\xBF", std::nullopt, Bad(4)},
      {"\xF8\x88\x80\x80\x80", std::nullopt, Bad(5)},
      {"\xF8\x90\x80\x80", std::nullopt, Bad(4)},  // would be U+10000
      {"\xFF", std::nullopt, Bad(1)},
      // Truncated at the end and in the middle: what follows is read afresh.
      {"A\xC2", std::nullopt, u"A\uFFFD"},
      {"\xE2\x82", std::nullopt, Bad(2)},
      {"\xF0\x9F\x98", std::nullopt, Bad(3)},
      {"\xE2\x82\x41", std::nullopt, u"\uFFFD\uFFFDA"},
      {"\xF0\x9F\xE2\x82\xAC", std::nullopt, u"\uFFFD\uFFFD\u20AC"},
      // Stray continuation bytes.
      {"\x80", std::nullopt, Bad(1)},
      {"A\xBF\x42", std::nullopt, u"A\uFFFDB"},
      {"\xC2\xA9\xA9", std::nullopt, u"\u00A9\uFFFD"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    const std::string buffer = c.bytes + "\x80";
    const std::string_view bytes(buffer.data(), c.bytes.size());
    const std::optional<std::u16string> strict = DecodeUtf8(bytes);
    ASSERT_EQ(strict.has_value(), c.strict.has_value());
    if (strict) {
      EXPECT_EQ(Units(*strict), Units(*c.strict));
      EXPECT_EQ(Hex(EncodeUtf8(*strict)), Hex(c.bytes));
    }
    EXPECT_EQ(Units(DecodeUtf8Lenient(bytes)), Units(c.lenient));
  }
}

// A surrogate without its partner encodes as U+FFFD; a pair as the one code point it makes.
TEST(Utf8Test, EncodesLoneSurrogatesAsTheReplacementCharacter) {
  const struct {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {std::u16string(1, u'\xD800'), "\xEF\xBF\xBD"},
      {std::u16string(1, u'\xDFFF'), "\xEF\xBF\xBD"},
      {u"\xD800\x41", "\xEF\xBF\xBD\x41"},
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Units(c.text));
    EXPECT_EQ(Hex(EncodeUtf8(c.text)), Hex(c.bytes));
  }
}

}  // namespace
}  // namespace kalvoro
