/*
 * Checks which keys a front end keeps for its context menu and for copying a selection, and which
 * go on to the calculator. A table first checks the routing function alone. A fixture then acts on
 * its answer against a real calculator: a key kept back opens the menu or copies, and any other is
 * delivered as a key-down followed by its character, if it has one. The selection must be read
 * before delivery, since a delivered key may end it.
 */
#include "frontend/selection_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "screen/key_codes.h"
#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

// The key's code, 67, which differs from the character Ctrl+C types, 3.
constexpr std::int16_t kKeyC = 'C';
constexpr std::int16_t kKeyF10 = 121;
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.control = true};

TEST(SelectionKeysTest, TheMenuKeysAlwaysAndCtrlCOverASelectionStayWithTheFrontEnd) {
  using enum SelectionKeyAction;
  struct Case {
    const char* what;
    std::int16_t key;
    KeyModifiers modifiers;
    bool selectionShown;
    SelectionKeyAction action;
  };
  // Modifiers must match exactly: Shift+F10 opens the menu, but adding Ctrl sends the same key to
  // the calculator.
  const Case cases[] = {
      {"Menu", kKeyApplications, kNone, false, OpenContextMenu},
      {"Menu over a selection", kKeyApplications, kNone, true, OpenContextMenu},
      {"Shift+Menu", kKeyApplications, kShift, true, ToCalculator},
      {"Shift+F10", kKeyF10, kShift, false, OpenContextMenu},
      {"F10", kKeyF10, kNone, true, ToCalculator},
      {"Ctrl+Shift+F10", kKeyF10, {.shift = true, .control = true}, true, ToCalculator},
      {"Ctrl+C over a selection", kKeyC, kCtrl, true, CopySelection},
      {"Ctrl+C without one", kKeyC, kCtrl, false, ToCalculator},
      {"Ctrl+Shift+C", kKeyC, {.shift = true, .control = true}, true, ToCalculator},
      {"Ctrl+AltGr+C", kKeyC, {.control = true, .alt = true}, true, ToCalculator},
      {"Ctrl+Windows+C", kKeyC, {.control = true, .windows = true}, true, ToCalculator},
      {"C", kKeyC, kNone, true, ToCalculator},
      {"Ctrl+V", 'V', kCtrl, true, ToCalculator},
      {"Ctrl", kKeyControl, kCtrl, true, ToCalculator},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouteSelectionKey(c.key, c.modifiers, c.selectionShown), c.action) << c.what;
  }
}

// A calculator with " 6170" selected, and keys that go where a front end sends them.
class SelectionKeysOnACalculatorTest : public ::testing::Test {
 protected:
  SelectionKeysOnACalculatorTest() : f(22, 13) {
    Type(f.calc, u"1234*5\r");
    // 1234*5 gives 6170 on the second row. With 22 cells a row that row starts at cell 22, so 22
    // to 26, both ends included, covers the leading space and four digits.
    f.calc.Select(CellRange{22, 26});
  }

  // The key-down, and the character it types when it reaches the calculator.
  void Key(std::int16_t key, KeyModifiers modifiers, std::optional<std::int16_t> character) {
    const CalculatorView view = f.calc.View();
    switch (RouteSelectionKey(key, modifiers, view.Selection().has_value())) {
      case SelectionKeyAction::OpenContextMenu:
        ++menus;
        return;
      case SelectionKeyAction::CopySelection:
        copied = view.SelectionText();
        return;
      case SelectionKeyAction::ToCalculator:
        break;
    }
    // Reached only for ToCalculator; the returns above also drop the character of a key kept back.
    f.calc.KeyDown(key);
    if (character) f.calc.KeyPress(*character);
  }
  bool Selected() const { return f.calc.View().Selection().has_value(); }

  ScreenFixture f;
  int menus = 0;
  // Stays empty until a copy happens, so a test can tell that none did.
  std::optional<std::u16string> copied;
};

TEST_F(SelectionKeysOnACalculatorTest, ModifiersMenuKeysAndCtrlCLeaveItAndTypeNothing) {
  const Rows before = f.BoardRows();
  Key(kKeyShift, kShift, std::nullopt);
  Key(kKeyControl, kCtrl, std::nullopt);
  Key(kKeyAlt, {.alt = true}, std::nullopt);
  Key(kKeyLeftWindows, {.windows = true}, std::nullopt);
  Key(kKeyApplications, kNone, std::nullopt);
  Key(kKeyF10, kShift, std::nullopt);
  Key(kKeyC, kCtrl, 3);
  EXPECT_TRUE(Selected());
  // One from the Menu key and one from Shift+F10.
  EXPECT_EQ(menus, 2);
  EXPECT_EQ(copied, u" 6170");
  EXPECT_EQ(f.BoardRows(), before);
}

TEST_F(SelectionKeysOnACalculatorTest, AnyOtherKeyEndsItAndCtrlCThenTypesCodeThree) {
  struct Case {
    const char* what;
    std::int16_t key;
    KeyModifiers modifiers;
    std::optional<std::int16_t> character;
  };
  const Case cases[] = {
      {"a letter", 'A', kNone, u'a'},
      {"F10 alone", kKeyF10, kNone, std::nullopt},
      {"Ctrl+Shift+C", kKeyC, {.shift = true, .control = true}, 3},
      {"an arrow", kKeyLeft, kNone, std::nullopt},
  };
  for (const Case& c : cases) {
    // Selected anew for each case, because the key before it ended the selection.
    f.calc.Select(CellRange{22, 26});
    Key(c.key, c.modifiers, c.character);
    EXPECT_FALSE(Selected()) << c.what;
  }
  // With nothing selected, the same Ctrl+C is routed to the calculator and its character 3 lands
  // on the board.
  Key(kKeyC, kCtrl, 3);
  EXPECT_EQ(copied, std::nullopt);
  EXPECT_EQ(f.calc.View().Cells()[f.calc.View().Locate() - 1], 3);
}

}  // namespace
}  // namespace kalvoro
