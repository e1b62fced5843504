/*
 * Checks that text comes out as a quoted JSON string in UTF-8 with the needed escapes, and that
 * cutting the text into pieces does not change the result. The table sends each text through the
 * one-shot JsonString and, by way of Written, through a JsonStringWriter, and expects the same
 * bytes from both. A high surrogate that ends one piece has to be held until the next character,
 * or the end of the string, shows whether it has a partner.
 */
#include "app/json_writer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

namespace kalvoro {
namespace {

// One JSON string written from the given pieces.
std::string Written(std::initializer_list<std::u16string_view> pieces) {
  std::ostringstream out;
  {
    // The closing quote goes out when the writer is destroyed, so this scope must end before the
    // stream is read.
    JsonStringWriter writer(out);
    for (std::u16string_view piece : pieces)
      writer.Append(piece);
  }
  return out.str();
}

TEST(JsonWriterTest, EscapesWhatAStringCannotHoldAndWritesTheRestAsUtf8) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string json;
  };
  const Case cases[] = {
      {"nothing", u"", R"("")"},
      {"plain ASCII", u"1 : 1 : 1+2", R"("1 : 1 : 1+2")"},
      {"quote and backslash", u"a\"b\\c", R"("a\"b\\c")"},
      {"the slash stays", u"1/2", R"("1/2")"},
      {"CR, LF and tab by name", u"\r\n\t", R"("\r\n\t")"},
      {"other control codes in hex", std::u16string(u"\x00\x01\x08\x0c\x1f", 5),
       R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"DEL is no control code here", u"\x7f", "\"\x7f\""},
      {"two-byte UTF-8", u"é×", "\"\xC3\xA9\xC3\x97\""},
      {"three-byte UTF-8", u"進\xFFFF", "\"\xE9\x80\xB2\xEF\xBF\xBF\""},
      {"a surrogate pair is one character", u"\xD83D\xDE00", "\"\xF0\x9F\x98\x80\""},
      {"the first pair", u"\xD800\xDC00", "\"\xF0\x90\x80\x80\""},
      {"the last pair", u"\xDBFF\xDFFF", "\"\xF4\x8F\xBF\xBF\""},
      {"a lone high surrogate at the end", u"a\xD83D", R"("a\ud83d")"},
      {"a lone high surrogate before a character", u"\xD83Dx", R"("\ud83dx")"},
      {"a lone low surrogate", u"\xDE00x", R"("\ude00x")"},
      {"two high surrogates", u"\xD800\xDBFF", R"("\ud800\udbff")"},
      {"a low surrogate before a high one", u"\xDC00\xD800", R"("\udc00\ud800")"},
      {"a high surrogate before an escape", u"\xD83D\"", R"("\ud83d\"")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonString(c.text), c.json);
    EXPECT_EQ(Written({c.text}), c.json);
  }
}

TEST(JsonWriterTest, APairSplitAcrossPiecesIsStillOneCharacter) {
  EXPECT_EQ(Written({u"a\xD83D", u"\xDE00z"}), "\"a\xF0\x9F\x98\x80z\"");
  // An empty piece between the two halves must neither release the held surrogate nor drop it.
  EXPECT_EQ(Written({u"\xD83D", u"", u"\xDE00"}), "\"\xF0\x9F\x98\x80\"");
  EXPECT_EQ(Written({u"\xD83D", u"x"}), R"("\ud83dx")");
  EXPECT_EQ(Written({}), R"("")");
}

// A long string goes out while it is written, not only at its end, and a pair split at that
// point survives.
TEST(JsonWriterTest, ALongStringReachesTheStreamBeforeItEnds) {
  std::ostringstream out;
  const std::u16string longPiece = std::u16string(70000, u'a') + u'\xD83D';
  {
    JsonStringWriter writer(out);
    writer.Append(longPiece);
    // The opening quote and the 70,000 letters are already out; the trailing high surrogate is
    // held back, and no closing quote is there while the writer lives.
    EXPECT_EQ(out.str(), "\"" + std::string(70000, 'a'));
    writer.Append(u"\xDE00");
  }
  EXPECT_EQ(out.str(), "\"" + std::string(70000, 'a') + "\xF0\x9F\x98\x80\"");
}

}  // namespace
}  // namespace kalvoro
