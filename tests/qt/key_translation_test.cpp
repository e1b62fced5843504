/*
 * Pins down how Qt key events become the two kinds of code the program reads: one virtual key code
 * for a key going down, and a list of character codes for what the key types. Two tables drive the
 * functions with a bare key, modifiers and text, so no event has to be built for each row. The
 * last tests cover the held modifiers and the overloads that take a QKeyEvent. The same key often
 * gives different numbers in the two tables: A without Shift is 65 as a key and 97 as a character.
 */
#include "qt/key_translation.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screen/key_codes.h"

namespace kalvoro {
namespace {

// One key going down and the code it must give. An empty code means that the key has none, which
// is a different answer from a code of 0.
struct KeyDownCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  std::optional<std::int16_t> code;
};

class KeyDownTable : public ::testing::TestWithParam<KeyDownCase> {};

// The row's name is printed on failure because the suite gives no name generator, and googletest
// then tells the rows apart only by their index.
TEST_P(KeyDownTable, GivesTheWindowsVirtualKeyCode) {
  const KeyDownCase& c = GetParam();
  EXPECT_EQ(VirtualKeyCode(c.key, c.modifiers), c.code) << c.name;
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

// The keypad flag matters for digits and not for arrows or Enter: Key_0 is 48 without it and 96
// with it, Key_9 is 57 and 105, but Key_Left gives kKeyLeft both ways. Qt reports Shift+Tab as a
// key of its own, Key_Backtab, so it needs its own row to come out as Tab's 9.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDownTable,
    ::testing::Values(
        // The keys the editor acts on.
        KeyDownCase{"left", Qt::Key_Left, kNone, kKeyLeft},
        KeyDownCase{"up", Qt::Key_Up, kNone, kKeyUp},
        KeyDownCase{"right", Qt::Key_Right, kNone, kKeyRight},
        KeyDownCase{"down", Qt::Key_Down, kNone, kKeyDown},
        KeyDownCase{"insert", Qt::Key_Insert, kNone, kKeyInsert},
        KeyDownCase{"delete", Qt::Key_Delete, kNone, kKeyDelete},
        // Modifiers do not change the code, and the keypad's arrows are the arrows.
        KeyDownCase{"shift right", Qt::Key_Right, Qt::ShiftModifier, kKeyRight},
        KeyDownCase{"keypad left", Qt::Key_Left, Qt::KeypadModifier, kKeyLeft},
        KeyDownCase{"ctrl a", Qt::Key_A, Qt::ControlModifier, 65},
        // Others with a code of their own.
        KeyDownCase{"a", Qt::Key_A, kNone, 65}, KeyDownCase{"z", Qt::Key_Z, kNone, 90},
        KeyDownCase{"0", Qt::Key_0, kNone, 48}, KeyDownCase{"9", Qt::Key_9, kNone, 57},
        KeyDownCase{"f1", Qt::Key_F1, kNone, 112}, KeyDownCase{"f12", Qt::Key_F12, kNone, 123},
        KeyDownCase{"backspace", Qt::Key_Backspace, kNone, kKeyBackspace},
        KeyDownCase{"tab", Qt::Key_Tab, kNone, 9},
        KeyDownCase{"shift tab", Qt::Key_Backtab, Qt::ShiftModifier, 9},
        KeyDownCase{"return", Qt::Key_Return, kNone, kKeyEnter},
        KeyDownCase{"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, kKeyEnter},
        KeyDownCase{"escape", Qt::Key_Escape, kNone, kKeyEscape},
        KeyDownCase{"space", Qt::Key_Space, kNone, 32},
        KeyDownCase{"page up", Qt::Key_PageUp, kNone, 33},
        KeyDownCase{"page down", Qt::Key_PageDown, kNone, 34},
        KeyDownCase{"end", Qt::Key_End, kNone, 35}, KeyDownCase{"home", Qt::Key_Home, kNone, 36},
        KeyDownCase{"shift", Qt::Key_Shift, Qt::ShiftModifier, 16},
        KeyDownCase{"control", Qt::Key_Control, Qt::ControlModifier, 17},
        KeyDownCase{"alt", Qt::Key_Alt, Qt::AltModifier, 18},
        KeyDownCase{"keypad 0", Qt::Key_0, Qt::KeypadModifier, 96},
        KeyDownCase{"keypad 9", Qt::Key_9, Qt::KeypadModifier, 105},
        KeyDownCase{"keypad *", Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        KeyDownCase{"keypad /", Qt::Key_Slash, Qt::KeypadModifier, 111},
        // Nothing for keys without a code.
        KeyDownCase{"exclamation mark", Qt::Key_Exclam, Qt::ShiftModifier, std::nullopt},
        KeyDownCase{"unknown", Qt::Key_unknown, kNone, std::nullopt},
        KeyDownCase{"no key", 0, kNone, std::nullopt}));

// One key press with the text the platform attaches to it. The result is a list because a press
// may type nothing, one code or two: U+1F600 lies beyond 16 bits and arrives as a surrogate pair.
struct KeyPressCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  std::u16string text;
  std::vector<std::int16_t> codes;
};

class KeyPressTable : public ::testing::TestWithParam<KeyPressCase> {};

TEST_P(KeyPressTable, GivesTheCharacterCodes) {
  const KeyPressCase& c = GetParam();
  EXPECT_EQ(CharacterCodes(c.key, c.modifiers, QString::fromStdU16String(c.text)), c.codes)
      << c.name;
}

using Codes = std::vector<std::int16_t>;

// Neither the key nor the text settles the result alone. Ctrl+Z without text must still give 26, Z
// being the 26th letter, and Ctrl+Return gives 10 although its text is the same as plain Return's.
// Delete brings the text 0x7f and types nothing, while Ctrl+Backspace brings none and types 127.
// The surrogates are cast because they exceed the largest int16_t, 32767: 0xd83d is held as
// -10179, and without the cast the braces would reject it as a narrowing conversion.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPressTable,
    ::testing::Values(
        // Characters are the text's code units.
        KeyPressCase{"a", Qt::Key_A, kNone, u"a", Codes{97}},
        KeyPressCase{"shift a", Qt::Key_A, Qt::ShiftModifier, u"A", Codes{65}},
        KeyPressCase{"plus", Qt::Key_Plus, Qt::ShiftModifier, u"+", Codes{43}},
        KeyPressCase{"space", Qt::Key_Space, kNone, u" ", Codes{32}},
        KeyPressCase{"keypad 5", Qt::Key_5, Qt::KeypadModifier, u"5", Codes{53}},
        KeyPressCase{"kana", 0x30a2, kNone, u"ア", Codes{0x30a2}},
        KeyPressCase{"beyond 16 bits", Qt::Key_unknown, kNone, u"\U0001F600",
                     Codes{static_cast<std::int16_t>(0xd83d), static_cast<std::int16_t>(0xde00)}},
        // These type their control character whether or not the platform gives text.
        KeyPressCase{"backspace", Qt::Key_Backspace, kNone, u"\b", Codes{kBackspaceChar}},
        KeyPressCase{"backspace, no text", Qt::Key_Backspace, kNone, u"", Codes{kBackspaceChar}},
        KeyPressCase{"return", Qt::Key_Return, kNone, u"\r", Codes{kEnterChar}},
        KeyPressCase{"return, no text", Qt::Key_Return, kNone, u"", Codes{kEnterChar}},
        KeyPressCase{"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r", Codes{kEnterChar}},
        KeyPressCase{"escape", Qt::Key_Escape, kNone, u"", Codes{kEscapeChar}},
        KeyPressCase{"tab", Qt::Key_Tab, kNone, u"", Codes{9}},
        KeyPressCase{"shift tab", Qt::Key_Backtab, Qt::ShiftModifier, u"", Codes{9}},
        // Ctrl gives control codes, as Windows' character events do.
        KeyPressCase{"ctrl a", Qt::Key_A, Qt::ControlModifier, u"\x01", Codes{1}},
        KeyPressCase{"ctrl z, no text", Qt::Key_Z, Qt::ControlModifier, u"", Codes{26}},
        KeyPressCase{"ctrl shift c", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, u"\x03",
                     Codes{3}},
        KeyPressCase{"ctrl [", Qt::Key_BracketLeft, Qt::ControlModifier, u"\x1b",
                     Codes{kEscapeChar}},
        KeyPressCase{"ctrl return", Qt::Key_Return, Qt::ControlModifier, u"\r", Codes{10}},
        KeyPressCase{"ctrl backspace", Qt::Key_Backspace, Qt::ControlModifier, u"", Codes{127}},
        KeyPressCase{"ctrl 1", Qt::Key_1, Qt::ControlModifier, u"1", Codes{}},
        // Alt with a key is a shortcut; Ctrl+Alt is AltGr and types.
        KeyPressCase{"alt a", Qt::Key_A, Qt::AltModifier, u"a", Codes{}},
        KeyPressCase{"altgr e", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, u"€",
                     Codes{0x20ac}},
        // Keys that move or edit type nothing, whatever text the platform attaches.
        KeyPressCase{"delete", Qt::Key_Delete, kNone, u"\x7f", Codes{}},
        KeyPressCase{"insert", Qt::Key_Insert, kNone, u"", Codes{}},
        KeyPressCase{"left", Qt::Key_Left, kNone, u"", Codes{}},
        KeyPressCase{"keypad up", Qt::Key_Up, Qt::KeypadModifier, u"", Codes{}},
        KeyPressCase{"home", Qt::Key_Home, kNone, u"", Codes{}},
        KeyPressCase{"end", Qt::Key_End, kNone, u"", Codes{}},
        KeyPressCase{"page up", Qt::Key_PageUp, kNone, u"", Codes{}},
        KeyPressCase{"page down", Qt::Key_PageDown, kNone, u"", Codes{}},
        KeyPressCase{"f1", Qt::Key_F1, kNone, u"", Codes{}},
        KeyPressCase{"shift alone", Qt::Key_Shift, Qt::ShiftModifier, u"", Codes{}},
        KeyPressCase{"control alone", Qt::Key_Control, Qt::ControlModifier, u"", Codes{}},
        KeyPressCase{"stray control text", Qt::Key_unknown, kNone, u"\x01", Codes{}}));

// Whole KeyModifiers values are compared, so a flag set by mistake fails a row just as a missing
// one does. That is how the keypad rows show that the keypad flag leaves no trace, alone or beside
// Shift.
TEST(KeyTranslationTest, HeldModifiersCountAltGrAsAltAndIgnoreTheKeypad) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers held;
    KeyModifiers expected;
  };
  // Each row names only the flags it expects to be set. Ctrl with AltGr must report both control
  // and alt, since dropping alt would make it look the same as Ctrl alone.
  const Case cases[] = {
      {"none", kNone, {}},
      {"shift", Qt::ShiftModifier, {.shift = true}},
      {"ctrl", Qt::ControlModifier, {.control = true}},
      {"alt", Qt::AltModifier, {.alt = true}},
      {"meta", Qt::MetaModifier, {.windows = true}},
      // Ctrl+AltGr+C is no plain Ctrl+C: it must not copy over a selection.
      {"altgr", Qt::GroupSwitchModifier, {.alt = true}},
      {"ctrl with altgr",
       Qt::ControlModifier | Qt::GroupSwitchModifier,
       {.control = true, .alt = true}},
      {"keypad alone", Qt::KeypadModifier, {}},
      {"keypad with shift", Qt::KeypadModifier | Qt::ShiftModifier, {.shift = true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeldModifiers(c.held), c.expected) << c.name;
}

// The overloads that take an event must pass on its key, modifiers and text; the tables above call
// the versions with separate arguments and would not notice a mix-up here.
TEST(KeyTranslationTest, ReadsKeyEvents) {
  const QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(VirtualKeyCode(right), kKeyRight);
  EXPECT_TRUE(CharacterCodes(right).empty());

  // The two answers agree only because Shift is held. The virtual key code of Q is 81 with or
  // without it, but the character code follows the text, and a small q would be 113.
  const QKeyEvent letter(QEvent::KeyPress, Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("Q"));
  EXPECT_EQ(VirtualKeyCode(letter), 81);
  EXPECT_EQ(CharacterCodes(letter), Codes{81});
}

}  // namespace
}  // namespace kalvoro
