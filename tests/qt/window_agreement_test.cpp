// The real window and the headless host run the same calculator: the same keys must leave the
// same board and the same picture in both.
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "debugwin/watch.h"
#include "interpreter/calculator.h"
#include "qt/headless_host.h"
#include "qt/qt_calc_window.h"
#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

// One key in two forms: the Qt key and text that make the window's event, and the direct call on
// the headless calculator.
struct KeyStroke {
  Qt::Key key;
  QString text;
  // What the headless script does for the same key.
  std::function<void(Calculator&)> headless;
};

// Qt names letter keys by their upper-case code, so 'x' (0x78) goes as key 0x58 while its text
// stays "x" and the headless calculator gets 0x78.
KeyStroke Character(char16_t c) {
  const QChar qc(c);
  return KeyStroke{static_cast<Qt::Key>(qc.toUpper().unicode()), QString(qc),
                   [c](Calculator& calc) { calc.KeyPress(static_cast<std::int16_t>(c)); }};
}

// The meaning of a code hangs on the route: 39 by KeyDown is the right arrow, while by KeyPress it
// would be an apostrophe.
KeyStroke Special(Qt::Key key, const QString& text, std::int16_t code, bool keyDown) {
  return KeyStroke{key, text, [code, keyDown](Calculator& calc) {
                     keyDown ? calc.KeyDown(code) : calc.KeyPress(code);
                   }};
}

// The characters that stand for special keys cannot be typed as themselves; the rest go through
// Character.
std::vector<KeyStroke> Strokes(std::u16string_view typed) {
  std::vector<KeyStroke> strokes;
  for (char16_t c : typed) {
    if (c == u'\r') {
      strokes.push_back(Special(Qt::Key_Return, QStringLiteral("\r"), 13, false));
    } else if (c == u'\b') {
      strokes.push_back(Special(Qt::Key_Backspace, QStringLiteral("\b"), 8, false));
    } else if (c == u'<') {
      strokes.push_back(Special(Qt::Key_Left, QString(), 37, true));
    } else if (c == u'^') {
      strokes.push_back(Special(Qt::Key_Up, QString(), 38, true));
    } else if (c == u'>') {
      strokes.push_back(Special(Qt::Key_Right, QString(), 39, true));
    } else if (c == u'v') {
      strokes.push_back(Special(Qt::Key_Down, QString(), 40, true));
    } else if (c == u'I') {
      strokes.push_back(Special(Qt::Key_Insert, QString(), 45, true));
    } else if (c == u'D') {
      strokes.push_back(Special(Qt::Key_Delete, QStringLiteral("\x7f"), 46, true));
    } else {
      strokes.push_back(Character(c));
    }
  }
  return strokes;
}

TEST(WindowAgreementTest, TheSameKeysLeaveTheSameBoardAndPicture) {
  // "<", "^", ">", "v" are the arrows, "I" Insert, "D" Delete.
  const std::u16string sessions[] = {
      u"1+2\r*4\r\rseth\r255\r+1\rsetb\r5\rseto\r8.9\rsetd\r",
      u"12345<<<D\r<<I9\r^^>>vv\b\b7\r",
      u"x=5\rx*x\r\r1/0\rpi=3\rsin=1\rx0=1\r2^10\r",
  };
  // A new window, store and headless calculator for each session, so no board or setting carries
  // over.
  for (const std::u16string& session : sessions) {
    MemorySettingsStore settings;
    QtCalcWindow window(settings);
    window.show();
    QCoreApplication::processEvents();
    // Sized from the window once it is shown and its events have run, as pictures of different
    // sizes could not be equal.
    HeadlessWindowHost host(window.ClientWidth(), window.ClientHeight());
    NullDebugWindowHost debugHost;
    Calculator headless(host, debugHost);
    headless.Load();

    for (const KeyStroke& stroke : Strokes(session)) {
      QKeyEvent event(QEvent::KeyPress, stroke.key, Qt::NoModifier, stroke.text);
      // sendEvent delivers before it returns, so the event can live on the stack and the window
      // gets each key before the headless calculator does.
      QCoreApplication::sendEvent(&window, &event);
      stroke.headless(headless);
    }
    // Lets events the keys left queued, such as repaints, run before the pictures are compared.
    QCoreApplication::processEvents();

    const CalculatorView shown = window.GetCalculator().View();
    const CalculatorView headlessView = headless.View();
    ASSERT_GT(shown.Trace().LineCount(), 0u) << "the keys must have reached the window";
    EXPECT_EQ(CellCodes(shown.Cells()), CellCodes(headlessView.Cells()));
    EXPECT_EQ(shown.Locate(), headlessView.Locate());
    EXPECT_EQ(shown.ResultShown(), headlessView.ResultShown());
    EXPECT_EQ(shown.RadixMode(), headlessView.RadixMode());
    EXPECT_EQ(window.Canvas().Image(), host.Canvas().Image());
    EXPECT_EQ(window.Canvas().CursorBlockRect(), host.Canvas().CursorBlockRect());
  }
}

}  // namespace
}  // namespace kalvoro
