/*
 * Feeds hand-made input method events to InputMethodComposition and checks the key codes it hands
 * on and the status it reports during and after each event. The first test sends a series of
 * events through one object, so their order matters. The second asks the static query function
 * about a fixed cursor rectangle.
 */
#include "qt/input_method_composition.h"

#include <QInputMethodEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kalvoro {
namespace {

TEST(InputMethodCompositionTest, ItsTextIsComposingUntilTheCommitsKeysAreHandedOn) {
  struct Step {
    const char* name;
    QString preedit;
    QString commit;
    std::vector<std::int16_t> keys;
    InputMethodStatus after;
  };
  const Step steps[] = {
      {"composing", QStringLiteral("か"), {}, {}, InputMethodStatus::Composing},
      {"committed", {}, QStringLiteral("漢字"), {0x6F22, 0x5B57}, InputMethodStatus::Off},
      {"committed with more to compose",
       QStringLiteral("な"),
       QStringLiteral("a"),
       {'a'},
       InputMethodStatus::Composing},
      {"composition given up", {}, {}, {}, InputMethodStatus::Off},
  };
  // Each step starts from the status the last one left. The third therefore starts from Off, and
  // its key must still find the status at Composing.
  InputMethodComposition composition;
  EXPECT_EQ(composition.Status(), InputMethodStatus::Off);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    QInputMethodEvent event(step.preedit, {});
    event.setCommitString(step.commit);
    std::vector<std::int16_t> keys;
    composition.Take(event, [&](std::int16_t code) {
      keys.push_back(code);
      // The calculator reads the status for each key: a commit is never typed a second time.
      EXPECT_EQ(composition.Status(), InputMethodStatus::Composing);
    });
    // This also proves that the check inside the callback ran, once for each code and in the
    // text's order.
    EXPECT_EQ(keys, step.keys);
    EXPECT_EQ(composition.Status(), step.after);
  }
}

TEST(InputMethodCompositionTest, TheInputMethodsWindowOpensAtTheCursorBlock) {
  const QRect cursorBlock(16, 28, 8, 14);
  EXPECT_EQ(InputMethodComposition::Answer(Qt::ImEnabled, cursorBlock), QVariant(true));
  EXPECT_EQ(InputMethodComposition::Answer(Qt::ImCursorRectangle, cursorBlock),
            QVariant(cursorBlock));
  EXPECT_EQ(InputMethodComposition::Answer(Qt::ImFont, cursorBlock), std::nullopt);
}

}  // namespace
}  // namespace kalvoro
