// The window's mouse selection, copy, paste and context menu, on the offscreen platform.
#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qt/qt_calc_window.h"
#include "screen/selection.h"
#include "support/recording_settings_store.h"
#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

// Drives a real calculator window with synthetic key and mouse events, then reads the outcome from
// the calculator's view, the canvas and the clipboard. Construction types one sum, so each test
// starts with the expression on row 0, its result on row 1 and the cursor at cell 44, the start of
// row 2 of a 22-column grid. Events sent through the helpers are handled before the helper
// returns; a paste instead advances only while the event loop runs, so its results are read after
// FinishPaste(). The clipboard belongs to the whole process and outlives a test.
class QtCalcWindowSelectionTest : public ::testing::Test {
 protected:
  // Empties the clipboard first, because text copied by an earlier test would still be there and
  // would enable the menu's paste item.
  QtCalcWindowSelectionTest() {
    QGuiApplication::clipboard()->clear();
    Type(u"1234*5\r");  // " 6170" on row 1
  }

  CalculatorView View() { return window.GetCalculator().View(); }
  // sendEvent() delivers straight to the window, so it need not be shown or focused, and the key's
  // effect can be checked on the next line.
  void Key(int key, const QString& text = QString(),
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&window, &event);
  }
  void Type(std::u16string_view text) {
    for (const char16_t c : text) {
      // Qt's key codes for ASCII letters are those of the capitals, while the event's text keeps
      // the case: 'h' goes out as key 0x48 with the text "h".
      const QChar q(c);
      Key(c == u'\r' ? int{Qt::Key_Return} : q.toUpper().unicode(), QString(q));
    }
  }
  // A mouse event at the middle of a cell, `time` milliseconds into the test.
  void Mouse(QEvent::Type type, int row, int column, Qt::MouseButton button, int time, int dx = 4) {
    // Cells are 8 by 14 pixels: row 1, column 3 with dx 6 gives x = 30, y = 21. dx picks the spot
    // within the cell, 4 being its middle.
    const QPointF at(column * 8 + dx, row * 14 + 7);
    // As in Qt's own events, a release no longer counts its button as held, and a move names no
    // button of its own but reports the held one.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, window.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // The explicit timestamp makes click intervals independent of how fast the test runs.
    event.setTimestamp(static_cast<quint64>(time));
    QCoreApplication::sendEvent(&window, &event);
  }
  void Click(int row, int column, int time) {
    Mouse(QEvent::MouseButtonPress, row, column, Qt::LeftButton, time);
    Mouse(QEvent::MouseButtonRelease, row, column, Qt::LeftButton, time + 1);
  }
  std::optional<std::u16string> Selected() { return View().SelectionText(); }
  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
  // Runs the event loop until the paste is over.
  void FinishPaste() {
    // The bound turns a paste that never ends into a failure instead of a hang.
    for (int i = 0; i < 100000 && window.Pasting(); ++i)
      QCoreApplication::processEvents();
    ASSERT_FALSE(window.Pasting());
  }
  // The context menu's items by their text, for a menu opened at the window's top-left.
  QAction* Item(QMenu* menu, const QString& text) {
    // The text must match whole, mnemonic included, as in "コピー(&C)".
    for (QAction* action : menu->actions()) {
      if (action->text() == text) return action;
    }
    ADD_FAILURE() << text.toStdString();
    return nullptr;
  }

  // Declared before the window, which is built from it and so must be destroyed first.
  RecordingSettingsStore settings;
  QtCalcWindow window{settings};
};

TEST_F(QtCalcWindowSelectionTest, PressAndDragSelectsCellsAndAClickEndsIt) {
  const int cursor = View().Locate();
  Mouse(QEvent::MouseButtonPress, 1, 1, Qt::LeftButton, 1000, 1);
  EXPECT_EQ(Selected(), std::nullopt);  // no cell edge crossed yet
  Mouse(QEvent::MouseMove, 1, 3, Qt::LeftButton, 1010, 6);
  Mouse(QEvent::MouseMove, 1, 4, Qt::LeftButton, 1020, 6);
  Mouse(QEvent::MouseButtonRelease, 1, 4, Qt::LeftButton, 1030, 6);
  EXPECT_EQ(Selected(), u"6170");
  // Columns 1 to 4 of row 1: x from 1 * 8, y from 1 * 14, four cells of 8 pixels wide.
  EXPECT_EQ(window.Canvas().SelectionBlocks(), (std::vector<QRect>{QRect(8, 14, 32, 14)}));
  // The cursor stays where typing left it.
  EXPECT_EQ(View().Locate(), cursor);
  Click(5, 5, 5000);
  EXPECT_EQ(Selected(), std::nullopt);
  EXPECT_TRUE(window.Canvas().SelectionBlocks().empty());
}

TEST_F(QtCalcWindowSelectionTest, TwoClicksSelectAWordThreeALineAFourthStartsAgain) {
  Type(u"&h00FF+1E+15");
  Click(2, 3, 1000);
  // Qt reports the second press of a quick pair as a double-click event in place of a press, so
  // this stands for the whole second press.
  Mouse(QEvent::MouseButtonDblClick, 2, 3, Qt::LeftButton, 1100);
  Mouse(QEvent::MouseButtonRelease, 2, 3, Qt::LeftButton, 1101);
  EXPECT_EQ(Selected(), u"&h00FF");
  Click(2, 3, 1200);
  EXPECT_EQ(Selected(), u"&h00FF+1E+15");
  // The line is selected to its last column, 2 * 22 = 44 to 44 + 21 = 65, though the text above
  // ends at the last character typed.
  EXPECT_EQ(View().Selection(), (CellRange{44, 65}));
  Click(2, 3, 1300);
  EXPECT_EQ(Selected(), std::nullopt);
  // Clicks too far apart in time are each a first click.
  Click(2, 9, 5000);
  Click(2, 9, 6000);
  EXPECT_EQ(Selected(), std::nullopt);
}

// Sends only plain presses, no double-click event, so the window itself has to count the clicks
// from their time and distance. Both limits are inclusive: a gap of 100 ms at an interval of 100
// still counts, and so do columns 3 and 5, 16 pixels apart, at a distance of 16.
TEST_F(QtCalcWindowSelectionTest, ThePlatformsClickLimitsDecideTheClicksInARow) {
  Type(u"&h00FF+1E+15");
  QStyleHints* hints = QGuiApplication::styleHints();
  // The hints are shared by the whole application, so both values are kept here and put back at
  // the end for the tests that follow.
  const int interval = hints->mouseDoubleClickInterval();
  const int distance = hints->startDragDistance();
  struct Case {
    const char* name;
    int intervalMs;
    int distance;
    // From the first press to the second.
    int gapMs;
    int secondColumn;  // the first click is at column 3 of the word in columns 0 to 5
    bool word;
  };
  const Case cases[] = {
      {"within a long interval", 1000, 10, 900, 3, true},
      {"past a short interval", 100, 10, 150, 3, false},
      {"at the interval", 100, 10, 100, 3, true},
      {"within a wide distance", 500, 16, 50, 5, true},
      {"past a narrow distance", 500, 2, 50, 4, false},
  };
  int time = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hints->setMouseDoubleClickInterval(c.intervalMs);
    hints->setStartDragDistance(c.distance);
    time += 10000;  // each case starts with a first click
    Click(2, 3, time);
    Click(2, c.secondColumn, time + c.gapMs);
    EXPECT_EQ(Selected(), c.word ? std::optional<std::u16string>(u"&h00FF") : std::nullopt);
  }
  hints->setMouseDoubleClickInterval(interval);
  hints->setStartDragDistance(distance);
}

TEST_F(QtCalcWindowSelectionTest, CtrlCCopiesASelectionAndOtherwiseTypesItsCode) {
  Key(Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
  // With nothing selected, the key's own text, code 3, goes into the cell at the cursor.
  EXPECT_EQ(View().Cells()[44], 3);
  EXPECT_EQ(Clipboard(), QString());

  window.GetCalculator().Select(CellRange{22, 26});
  // Pressing Ctrl comes as a key of its own before the C; it must not end the selection, or there
  // would be nothing left to copy.
  Key(Qt::Key_Control, QString(), Qt::ControlModifier);
  Key(Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), QStringLiteral(" 6170"));
  // The first Ctrl+C moved the cursor to cell 45, where a second code would have landed.
  EXPECT_EQ(View().Cells()[45], kBlank);  // nothing typed
  EXPECT_TRUE(Selected().has_value());
  // Any other key ends it, and Ctrl+C types again.
  Key(Qt::Key_Left);
  Key(Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
  EXPECT_EQ(View().Cells()[44], 3);
}

TEST_F(QtCalcWindowSelectionTest, APasteIsTypedSliceBySliceWithTypedKeysBehindIt) {
  // The "\r\n" counts as one Enter and the tab is dropped; otherwise "4+5" would not start row 4
  // right below the result " 6".
  window.Paste(QStringLiteral("2*3\r\n\t4+5\n"));
  EXPECT_TRUE(window.Pasting());
  EXPECT_EQ(View().Cells()[44], kBlank);  // nothing before the event loop runs
  // Typed meanwhile: after the paste, in their order ("8" over "7").
  Type(u"7");
  Key(Qt::Key_Left);
  Type(u"8");
  FinishPaste();
  EXPECT_EQ(View().RowText(2).substr(0, 3), u"2*3");
  EXPECT_EQ(View().RowText(3).substr(0, 2), u" 6");
  EXPECT_EQ(View().RowText(4).substr(0, 3), u"4+5");
  EXPECT_EQ(View().RowText(5).substr(0, 2), u" 9");
  // The waiting Left was replayed between the two digits, so "8" replaced "7"; run ahead of the
  // paste or out of order, the keys would leave something else here.
  EXPECT_EQ(View().RowText(6).substr(0, 2), u"8 ");
  // Keys typed after it are handled at once again.
  Type(u"1");
  EXPECT_EQ(View().RowText(6).substr(0, 2), u"81");
}

TEST_F(QtCalcWindowSelectionTest, ClosingEndsAPaste) {
  QString text;
  for (int i = 0; i < 2000; ++i)
    text += QStringLiteral("1+1\n");
  window.Paste(text);
  // Fires from the event loop that FinishPaste() runs, so the close arrives between slices of the
  // long text.
  QTimer::singleShot(0, &window, [this] { window.close(); });
  FinishPaste();
  EXPECT_TRUE(window.GetCalculator().Ended());
  // The close saves once, however many lines had been typed.
  EXPECT_EQ(settings.writes, 1);
}

TEST_F(QtCalcWindowSelectionTest, TheMenuOffersWhatCanActAndItsItemsAct) {
  QMenu* menu = window.OpenContextMenu(window.mapToGlobal(QPoint(0, 0)));
  ASSERT_NE(menu, nullptr);
  const QString copy = QStringLiteral("コピー(&C)");
  const QString result = QStringLiteral("結果をコピー(&R)");
  const QString paste = QStringLiteral("貼り付け(&P)");
  const QString all = QStringLiteral("すべて選択(&A)");
  EXPECT_FALSE(Item(menu, copy)->isEnabled());
  EXPECT_TRUE(Item(menu, result)->isEnabled());
  EXPECT_FALSE(Item(menu, paste)->isEnabled());  // the clipboard is empty
  Item(menu, result)->trigger();
  // Without the leading blank that the result has on the screen.
  EXPECT_EQ(Clipboard(), QStringLiteral("6170"));

  menu = window.OpenContextMenu(QPoint(0, 0));
  EXPECT_TRUE(Item(menu, paste)->isEnabled());
  Item(menu, all)->trigger();
  // The range includes its last cell: 22 * 13 - 1 = 285.
  EXPECT_EQ(View().Selection(), (CellRange{0, 22 * 13 - 1}));
  menu = window.OpenContextMenu(QPoint(0, 0));
  Item(menu, copy)->trigger();
  // Every row is a line, the blank ones too.
  EXPECT_EQ(Clipboard(), QStringLiteral("1234*5\n 6170") + QString(11, u'\n'));

  QGuiApplication::clipboard()->setText(QStringLiteral("2+2\n"));
  menu = window.OpenContextMenu(QPoint(0, 0));
  Item(menu, paste)->trigger();
  FinishPaste();
  // The paste began at row 2, where the cursor still was: selecting all does not move it.
  EXPECT_EQ(View().RowText(3).substr(0, 2), u" 4");
  // Control codes alone cannot be pasted.
  QGuiApplication::clipboard()->setText(QStringLiteral("\t\x1b"));
  menu = window.OpenContextMenu(QPoint(0, 0));
  EXPECT_FALSE(Item(menu, paste)->isEnabled());
  menu->close();
}

TEST_F(QtCalcWindowSelectionTest, TheMenuKeysOpenTheMenuAndTypeNothing) {
  const std::vector<std::int16_t> before = CellCodes(View().Cells());
  window.GetCalculator().Select(CellRange{0, 3});
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    Key(key, QString(), modifiers);
    auto* menu = window.findChild<QMenu*>(QStringLiteral("ContextMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    QCoreApplication::processEvents();
    // processEvents() alone does not carry out deferred deletions outside a running event loop.
    // With the closed menu gone, the next round's findChild() can only find a newly opened one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(CellCodes(View().Cells()), before);
  // Neither opening the menu by key nor closing it ends the selection, so its copy item still has
  // something to act on.
  EXPECT_TRUE(Selected().has_value());
  // F10 alone is a key of the calculator's as before: it ends the selection.
  Key(Qt::Key_F10);
  EXPECT_FALSE(Selected().has_value());
}

}  // namespace
}  // namespace kalvoro
