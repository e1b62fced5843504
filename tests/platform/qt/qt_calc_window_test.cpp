/*
 * Runs the calculator inside its real Qt window and checks the wiring both ways: Qt events must
 * reach the calculator, and its drawing must reach the canvas. The tests send events straight to
 * the window, or write into the screen state and call the drawing methods, and then compare cells
 * or pixels. Image is the canvas as drawn, and Picture adds the cursor block while it is visible.
 * Where Qt posts its work, as for showing, resizing and repainting, Settle has to run before the
 * outcome is read.
 */
#include "platform/qt/qt_calc_window.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvoro {
namespace {

bool IsBlack(QRgb pixel) {
  // The mask drops the alpha byte, so just the colour counts.
  return (pixel & 0x00ffffffu) == 0;
}
bool IsBorderGrey(QRgb pixel) {
  return QColor(pixel) == ClientCanvas::BorderLineColor();
}

// Walks the size of a, so b must be at least as large.
std::vector<QPoint> Differences(const QImage& a, const QImage& b) {
  std::vector<QPoint> points;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) points.emplace_back(x, y);
    }
  }
  return points;
}

class QtCalcWindowTest : public ::testing::Test {
 protected:
  Calculator& Calc() { return window.GetCalculator(); }
  // Gives the tests the live state, so they can set cells and locate without typing. Such a write
  // draws nothing by itself.
  ScreenState& Screen() { return Calc().screen; }

  void Key(int key, const QString& text = QString(),
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    // sendEvent delivers at once and straight to the window, so the key needs neither focus nor a
    // visible window, and its effect can be checked on the next line.
    QCoreApplication::sendEvent(&window, &event);
  }
  void Type(const QString& text) {
    // Qt's key codes for letters are those of the capitals, so a is sent as key A with the text a.
    for (QChar c : text)
      Key(c.toUpper().unicode(), QString(c));
  }
  void ShowAndSettle() {
    window.show();
    Settle();
  }
  static void Settle() {
    // One event can post another, such as a resize that leads to a repaint, so the queue is run
    // several times.
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

  QtCalcWindow window;
};

TEST_F(QtCalcWindowTest, LoadsIntoTheDesignSizeWindow) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvoro v1.00 (10進数)"));
  EXPECT_EQ(window.size(), QSize(178, 186));
  EXPECT_EQ(window.pos(), QPoint(88, 151));  // 1320, 2265 twips
  // With cells of 8 x 14 pixels, 178 / 8 gives 22 columns and 186 / 14 gives 13 rows, both rounded
  // down.
  EXPECT_EQ(Screen().bWidth, 22);
  EXPECT_EQ(Screen().bHeight, 13);
  EXPECT_EQ(window.Canvas().Width(), 178);
  EXPECT_EQ(window.Canvas().Height(), 186);
  EXPECT_TRUE(window.TimerEnabled());
  EXPECT_FALSE(window.isVisible());

  // Sizable with a minimise button and no maximise button; keeps the keyboard to itself.
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_NE(window.minimumSize(), window.maximumSize());
  EXPECT_EQ(window.focusPolicy(), Qt::StrongFocus);
  EXPECT_TRUE(window.testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(QtCalcWindowTest, BorderLinesMarkTheGridsEdges) {
  // A visible cursor block would turn its cell white and fail the check for black.
  window.SetCursorBlockVisible(false);
  const QImage picture = window.Canvas().Picture();
  ASSERT_EQ(picture.size(), QSize(178, 186));
  for (int y = 0; y < 186; ++y) {
    for (int x = 0; x < 178; ++x) {
      // The grid ends at 22 * 8 = 176 and 13 * 14 = 182, and the two lines share the corner pixel
      // there.
      const bool onLine = (x == 176 && y <= 182) || (y == 182 && x <= 176);
      ASSERT_EQ(IsBorderGrey(picture.pixel(x, y)), onLine) << x << "," << y;
      if (!onLine) {
        ASSERT_TRUE(IsBlack(picture.pixel(x, y))) << x << "," << y;
      }
    }
  }
}

TEST_F(QtCalcWindowTest, DrawCellPaintsExactlyItsBox) {
  // Every cell holds a character, so that erasing one shows where its box lies.
  for (int i = 0; i < Screen().CellCount(); ++i)
    Screen().board[static_cast<std::size_t>(i)] = u'M';
  // The cells were written directly into the state, so the board has to be drawn before the
  // picture is taken.
  Calc().board.RedrawBoard();
  window.SetCursorBlockVisible(false);
  const QImage full = window.Canvas().Picture();

  Screen().board[23] = u' ';
  Calc().board.DrawCell(23);
  const QImage erased = window.Canvas().Picture();
  // Cell 23 is column 1 of row 1, so its box starts at 8, 14.
  const QRect box(8, 14, 8, 14);
  for (const QPoint& p : Differences(full, erased))
    EXPECT_TRUE(box.contains(p)) << p.x() << "," << p.y();
  // QRect's right and bottom are the last pixels inside, 15 and 27 here, hence the inclusive ends.
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x)
      EXPECT_TRUE(IsBlack(erased.pixel(x, y)));
  }

  // Drawn again, the character comes back as it was.
  Screen().board[23] = u'M';
  Calc().board.DrawCell(23);
  EXPECT_TRUE(Differences(full, window.Canvas().Picture()).empty());
}

TEST_F(QtCalcWindowTest, CursorBlockInvertsItsCellUntilHidden) {
  Type("a");
  // Typing moved the cursor on to cell 1; it is put back over the a so that there is ink to
  // invert.
  Calc().cursor.MoveCursor(0);
  ASSERT_TRUE(window.CursorBlockVisible());
  // Copied, so that the last check can tell whether hiding the block wrote to the canvas itself.
  const QImage image = window.Canvas().Image().copy();
  const QImage shown = window.Canvas().Picture();
  window.SetCursorBlockVisible(false);
  const QImage hidden = window.Canvas().Picture();

  const QRect block(0, 0, 8, 14);
  bool anyInk = false;
  for (int y = 0; y < 186; ++y) {
    for (int x = 0; x < 178; ++x) {
      if (!block.contains(x, y)) {
        ASSERT_EQ(shown.pixel(x, y), hidden.pixel(x, y)) << x << "," << y;
        continue;
      }
      // The glyph's white turns black and the black box white; hidden, the cell is as drawn.
      ASSERT_EQ(shown.pixel(x, y), image.pixel(x, y) ^ 0x00ffffffu) << x << "," << y;
      ASSERT_EQ(hidden.pixel(x, y), image.pixel(x, y)) << x << "," << y;
      // In a cell without ink the comparison would hold too, but say nothing about the glyph.
      anyInk |= !IsBlack(image.pixel(x, y));
    }
  }
  EXPECT_TRUE(anyInk);
  EXPECT_TRUE(Differences(window.Canvas().Image(), image).empty());
}

TEST_F(QtCalcWindowTest, TypingRepaintsOnlyTheCellAndTheCursor) {
  ShowAndSettle();
  // The drawn cursor and the cell where the next key is written are kept apart, so both are set.
  Calc().cursor.MoveCursor(25);
  Screen().locate = 25;
  // Repaints still pending from the move go through first, so the request read below belongs to
  // the key.
  Settle();
  const QRect oldCursor = window.Canvas().CursorBlockRect();

  Type("7");
  Settle();
  EXPECT_EQ(Screen().board[25], u'7');
  // Cell 25 is column 3 of row 1, so its box starts at 24, 14. The cursor's old and new places may
  // be repainted too.
  const QRegion allowed =
      QRegion(QRect(24, 14, 8, 14)) + oldCursor + window.Canvas().CursorBlockRect();
  const QRegion requested = window.LastRepaintRequest();
  EXPECT_FALSE(requested.isEmpty());
  EXPECT_TRUE((requested - allowed).isEmpty());
}

TEST_F(QtCalcWindowTest, KeysReachTheCalculator) {
  Type("ab");
  EXPECT_EQ(Screen().board[0], u'a');
  EXPECT_EQ(Screen().board[1], u'b');
  EXPECT_EQ(Screen().locate, 2);

  // The cursor goes from 2 to 1 and then to 0. Delete there pulls the b into cell 0, and Insert
  // pushes it back to cell 1 and leaves a blank at the cursor.
  Key(Qt::Key_Left);
  EXPECT_EQ(Screen().locate, 1);
  Key(Qt::Key_Left);
  Key(Qt::Key_Delete, QStringLiteral("\x7f"));  // edits, and types no DEL
  EXPECT_EQ(Screen().board[0], u'b');
  EXPECT_EQ(Screen().board[1], u' ');
  Key(Qt::Key_Insert);
  EXPECT_EQ(Screen().board[0], u' ');
  EXPECT_EQ(Screen().board[1], u'b');
  EXPECT_EQ(Screen().locate, 0);

  // Tab is a character here, not a move to another control.
  Key(Qt::Key_Tab);
  EXPECT_EQ(Screen().board[0], 9);
}

TEST_F(QtCalcWindowTest, TheInputMethodsTextIsNotTyped) {
  // 2 is the status in which typed keys get through.
  EXPECT_EQ(window.InputMethodStatus(), 2);
  {
    QInputMethodEvent composing(QStringLiteral("か"), {});
    QCoreApplication::sendEvent(&window, &composing);
  }
  EXPECT_NE(window.InputMethodStatus(), 2);
  Type("x");  // a key while composing is dropped too
  {
    QInputMethodEvent committed;
    // The event's empty preedit text ends the composing, and its committed text reaches no cell.
    committed.setCommitString(QStringLiteral("漢字"));
    QCoreApplication::sendEvent(&window, &committed);
  }
  EXPECT_EQ(window.InputMethodStatus(), 2);
  EXPECT_EQ(Screen().board[0], u' ');
  EXPECT_EQ(Screen().locate, 0);

  Type("y");
  EXPECT_EQ(Screen().board[0], u'y');
}

TEST_F(QtCalcWindowTest, TheTimerBlinksTheCursorWhileEnabled) {
  window.SetTimerEnabled(false);
  EXPECT_FALSE(window.TimerEnabled());
  window.SetTimerEnabled(true);
  EXPECT_TRUE(window.TimerEnabled());

  auto* timer1 = window.findChild<QTimer*>(QStringLiteral("Timer1"));
  ASSERT_NE(timer1, nullptr);
  EXPECT_EQ(timer1->interval(), 700);
  EXPECT_FALSE(timer1->isSingleShot());
  const bool before = window.CursorBlockVisible();
  // Raises the signal at once instead of waiting out the 700 ms.
  QMetaObject::invokeMethod(timer1, "timeout", Qt::DirectConnection);
  EXPECT_NE(window.CursorBlockVisible(), before);
}

TEST_F(QtCalcWindowTest, ResizingRebuildsTheGridWhenTheCellCountChanges) {
  ShowAndSettle();
  Type("q");
  // 183 / 8 still gives 22, so the board is kept. Below, 184 / 8 = 23 and 200 / 14 = 14 rebuild
  // the grid, which blanks the q.
  window.resize(183, 186);  // still 22 columns
  Settle();
  EXPECT_EQ(Screen().board[0], u'q');

  window.resize(184, 200);
  Settle();
  EXPECT_EQ(window.Canvas().Width(), 184);
  EXPECT_EQ(Screen().bWidth, 23);
  EXPECT_EQ(Screen().bHeight, 14);
  EXPECT_EQ(Screen().board[0], u' ');
  QCoreApplication::processEvents();
  // The debug window's fields follow the grid even though the window has not been shown.
  EXPECT_EQ(window.DebugWindow().TxtbWidth()->text(), QStringLiteral("23"));
  EXPECT_EQ(window.DebugWindow().TxtbHeight()->text(), QStringLiteral("14"));
  EXPECT_FALSE(window.DebugWindow().EverShown());
}

TEST_F(QtCalcWindowTest, MinimisingAndRestoringKeepsTheBoard) {
  ShowAndSettle();
  Type("m");
  window.SetWindowState(WindowState::Minimized);
  Settle();
  EXPECT_EQ(window.GetWindowState(), WindowState::Minimized);
  window.SetWindowState(WindowState::Normal);
  Settle();
  EXPECT_EQ(window.GetWindowState(), WindowState::Normal);
  // A grid rebuilt for the minimised window would have lost the m.
  EXPECT_EQ(Screen().board[0], u'm');
  EXPECT_EQ(Screen().bWidth, 22);
}

TEST_F(QtCalcWindowTest, ClosingEndsTheProgram) {
  ShowAndSettle();
  // Queued to run once exec has started, because asking a loop that is not yet running to exit has
  // no effect.
  QTimer::singleShot(0, &window, [this] { window.close(); });
  // Should the window fail to end the loop, this ends it with a failure instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  // 0 means that closing the window ended the loop; the guard would give 1 after ten seconds.
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(Calc().Ended());
  EXPECT_TRUE(window.ExitRequested());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.TimerEnabled());

  // Later events reach nothing.
  Type("z");
  EXPECT_NE(Screen().board[0], u'z');
  EXPECT_FALSE(window.DebugWindow().EverShown());
}

}  // namespace
}  // namespace kalvoro
