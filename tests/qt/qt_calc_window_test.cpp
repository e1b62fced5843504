#include "qt/qt_calc_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "qt/pixels.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "debugwin/watch.h"
#include "qt/app_icon.h"
#include "qt/frame_tracker.h"
#include "screen/board.h"
#include "screen/board_grid.h"
#include "screen/cursor.h"
#include "state/settings_file.h"
#include "support/recording_settings_store.h"

namespace kalvoro {
namespace {

class QtCalcWindowTest : public ::testing::Test {
 protected:
  Calculator& Calc() { return window.GetCalculator(); }
  CalculatorView View() { return Calc().View(); }

  void Key(int key, const QString& text = QString(),
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&window, &event);
  }
  // "\r" is Enter.
  void Type(const QString& text) {
    for (QChar c : text)
      Key(c == u'\r' ? int{Qt::Key_Return} : c.toUpper().unicode(), QString(c));
  }
  // Closes the window from its own event loop, as a click on the close button would, and
  // returns once the close is over.
  void CloseInTheEventLoop() {
    QTimer::singleShot(0, &window, [this] {
      window.close();
      if (!Calc().Ended()) QCoreApplication::exit(0);
    });
    // Should the loop not end, this ends it with a failure instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
  }
  void ShowAndSettle() {
    window.show();
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

  RecordingSettingsStore settings;
  QtCalcWindow window{settings};
};

// Where the window's pixels, as Qt's backing store holds them, differ from the canvas's picture:
// nowhere, an empty text.
std::string ShownDifferences(const QtCalcWindow& window) {
  const QImage shown =
      window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage picture = window.Canvas().Picture().convertToFormat(QImage::Format_RGB32);
  if (shown.size() != picture.size()) return "another size";
  const std::vector<QPoint> differences = Differences(shown, picture);
  if (differences.empty()) return "";
  return std::to_string(differences.size()) + " pixels, the first at " +
         std::to_string(differences[0].x()) + "," + std::to_string(differences[0].y());
}

// A settings file as a save writes it, with the given geometry and the first run's variables.
std::string SettingsText(const WindowGeometry& geometry, Radix radixMode = Radix::Decimal) {
  std::ostringstream out;
  WriteSettings(out, geometry, radixMode, modState::FirstRunTable());
  return out.str();
}

// Logical dpi 96 on the offscreen platform: fifteen twips a pixel.
constexpr int kTwipsPerPixel = 15;

WindowGeometry OuterTwips(const QtCalcWindow& window) {
  return {window.OuterWidthTwips(), window.OuterHeightTwips(), window.LeftTwips(),
          window.TopTwips()};
}

WindowGeometry SavedGeometry(const RecordingSettingsStore& settings) {
  std::istringstream file(settings.file.value_or(""));
  const StoredGeometry stored = ReadSettings(file).geometry;
  return {stored[0].value_or(-1), stored[1].value_or(-1), stored[2].value_or(-1),
          stored[3].value_or(-1)};
}

// Calls `seen` with every size the window is given, before the window itself hears of it.
class ResizeSpy : public QObject {
 public:
  ResizeSpy(QWidget& widget, std::function<void(QSize)> seen) : seen_(std::move(seen)) {
    widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) seen_(static_cast<QResizeEvent*>(event)->size());
    return false;
  }

 private:
  std::function<void(QSize)> seen_;
};

// A large state as the window system may bring it: the state first and the size after, as X11
// window managers do, or the size first, as the offscreen platform does.
struct LargeRequest {
  const char* name;
  bool stateFirst;
  std::function<void(QtCalcWindow&)> ask;
};

// What a window manager does after telling the state: the large size, then, once the window has
// asked to be normal again, the size and place it had.
void SizeAsAWindowManager(QtCalcWindow& window, const QRect& normalClient) {
  window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  window.setGeometry(normalClient);
}

const LargeRequest kLargeRequests[] = {
    {"maximised, the state first", true,
     [](QtCalcWindow& w) { w.setWindowState(Qt::WindowMaximized); }},
    {"full screen, the state first", true,
     [](QtCalcWindow& w) { w.setWindowState(Qt::WindowFullScreen); }},
    {"maximised, the size first", false,
     [](QtCalcWindow& w) { w.windowHandle()->setWindowStates(Qt::WindowMaximized); }},
    {"full screen, the size first", false,
     [](QtCalcWindow& w) { w.windowHandle()->setWindowStates(Qt::WindowFullScreen); }},
    {"maximised by the calculator", true,
     [](QtCalcWindow& w) { w.SetWindowState(WindowState::Maximized); }},
    {"full screen by the calculator", true,
     [](QtCalcWindow& w) { w.SetWindowState(WindowState::FullScreen); }},
};

TEST_F(QtCalcWindowTest, LoadsIntoTheDesignSizeWindow) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvoro v1.00 (10進数)"));
  EXPECT_EQ(window.size(), QSize(178, 186));
  EXPECT_EQ(window.pos(), QPoint(88, 151));  // 1320, 2265 twips
  EXPECT_EQ(View().Columns(), 22);
  EXPECT_EQ(View().Rows(), 13);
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
  window.SetCursorBlockVisible(false);
  const QImage picture = window.Canvas().Picture();
  ASSERT_EQ(picture.size(), QSize(178, 186));
  for (int y = 0; y < 186; ++y) {
    for (int x = 0; x < 178; ++x) {
      const bool onLine = (x == 176 && y <= 182) || (y == 182 && x <= 176);
      ASSERT_EQ(IsBorderGrey(picture.pixel(x, y)), onLine) << x << "," << y;
      if (!onLine) {
        ASSERT_TRUE(IsBlack(picture.pixel(x, y))) << x << "," << y;
      }
    }
  }
}

TEST_F(QtCalcWindowTest, DrawCellPaintsExactlyItsBox) {
  // A board of the window's own size drawn into it, every cell a character, so that erasing
  // one shows where its box lies.
  Board board;
  board.SetCellGeometry(8, 14, 0, 1);
  board.Allocate(View().Columns(), View().Rows());
  NullDebugWindowHost debugHost;
  watch debugWindow(debugHost);
  modCursor cursor(board, window);
  modBoard drawing(board, window, debugWindow, cursor);
  for (int i = 0; i < board.CellCount(); ++i)
    board.SetCell(i, u'M');
  drawing.RedrawBoard();
  window.SetCursorBlockVisible(false);
  const QImage full = window.Canvas().Picture();

  board.SetCell(23, u' ');
  drawing.DrawCell(23);
  const QImage erased = window.Canvas().Picture();
  const QRect box(8, 14, 8, 14);
  for (const QPoint& p : Differences(full, erased))
    EXPECT_TRUE(box.contains(p)) << p.x() << "," << p.y();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x)
      EXPECT_TRUE(IsBlack(erased.pixel(x, y)));
  }

  // Drawn again, the character comes back as it was.
  board.SetCell(23, u'M');
  drawing.DrawCell(23);
  EXPECT_TRUE(Differences(full, window.Canvas().Picture()).empty());
}

TEST_F(QtCalcWindowTest, CursorBlockInvertsItsCellUntilHidden) {
  Type("a");
  Key(Qt::Key_Left);  // the block back over the "a"
  ASSERT_TRUE(window.CursorBlockVisible());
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
      anyInk |= !IsBlack(image.pixel(x, y));
    }
  }
  EXPECT_TRUE(anyInk);
  EXPECT_TRUE(Differences(window.Canvas().Image(), image).empty());
}

TEST_F(QtCalcWindowTest, TypingRepaintsOnlyTheCellAndTheCursor) {
  ShowAndSettle();
  Key(Qt::Key_Down);
  for (int i = 0; i < 3; ++i)
    Key(Qt::Key_Right);
  ASSERT_EQ(View().Locate(), 25);
  Settle();
  const QRect oldCursor = window.Canvas().CursorBlockRect();

  Type("7");
  Settle();
  EXPECT_EQ(View().Cells()[25], u'7');
  const QRegion allowed =
      QRegion(QRect(24, 14, 8, 14)) + oldCursor + window.Canvas().CursorBlockRect();
  const QRegion requested = window.LastRepaintRequest();
  EXPECT_FALSE(requested.isEmpty());
  EXPECT_TRUE((requested - allowed).isEmpty());
}

// An edit in a short line asks to repaint the cells it changed and the cursor's old and new
// cell (when the blink shows it), not the rest of the grid.
TEST_F(QtCalcWindowTest, EditingKeysRepaintOnlyTheCellsTheyChange) {
  struct Case {
    const char* name;
    int moveLeft;  // Left presses after typing "123"
    int key;
    QString text;
    QRect changed;  // cells of row 0, at x = 8 * cell
  };
  const Case cases[] = {
      {"a typed character", 0, Qt::Key_7, QStringLiteral("7"), QRect(24, 0, 8, 14)},
      {"Backspace at the end", 0, Qt::Key_Backspace, QStringLiteral("\b"), QRect(16, 0, 8, 14)},
      {"Delete in the middle", 2, Qt::Key_Delete, QStringLiteral("\x7f"), QRect(8, 0, 16, 14)},
      {"Insert at the start", 3, Qt::Key_Insert, QString(), QRect(0, 0, 32, 14)},
  };
  ShowAndSettle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(QStringLiteral("cls\r123"));
    for (int i = 0; i < c.moveLeft; ++i)
      Key(Qt::Key_Left);
    Settle();
    // No blink in between: the request read is the key's.
    Calc().WindowForTesting().SetTimerEnabled(false);
    const QRect oldCursor = window.Canvas().CursorBlockRect();
    Key(c.key, c.text);
    Settle();
    const QRegion requested = window.LastRepaintRequest();
    EXPECT_TRUE((QRegion(c.changed) - requested).isEmpty());
    EXPECT_TRUE((requested - c.changed - oldCursor - window.Canvas().CursorBlockRect()).isEmpty());
    Type(QStringLiteral("\r"));
  }
}

// Once the screen is full, Enter scrolls: the window moves the grid's pixels up a row and
// repaints only what the move does not bring: the row it leaves behind at the bottom, and the
// cursor block where it is and where its moved pixels went.
TEST_F(QtCalcWindowTest, AScrollMovesTheGridAndRepaintsOnlyTheChangedCells) {
  ShowAndSettle();
  for (int i = 0; i < 20; ++i)
    Type(QStringLiteral("1\r"));
  Settle();
  Calc().WindowForTesting().SetTimerEnabled(false);
  const QRect oldCursor = window.Canvas().CursorBlockRect();
  Type(QStringLiteral("\r"));
  Settle();
  const QRect grid(0, 0, 176, 182);
  EXPECT_EQ(window.LastMove().area, grid);
  EXPECT_EQ(window.LastMove().shift, 14);
  const QRect newCursor = window.Canvas().CursorBlockRect();
  const QRect bottomRow(0, 168, 176, 14);
  const QRegion requested = window.LastRepaintRequest();
  EXPECT_TRUE((QRegion(bottomRow) - requested).isEmpty());
  EXPECT_TRUE((requested - bottomRow - oldCursor.translated(0, -14) - newCursor -
               newCursor.translated(0, -14))
                  .isEmpty());
}

// What the window shows after moves is what the canvas paints, pixel for pixel: the cursor
// block in either phase, a selection shown while Enter scrolls, the border lines beside a
// margin, and many moves in one event, which are one move.
TEST_F(QtCalcWindowTest, ScrolledPixelsAreTheCanvasPicture) {
  struct Case {
    const char* name;
    QSize client;
    bool cursorShown;
    bool selectResult;  // the last result row selected before the Enter
    QString keys;
    QString pasted;  // typed as one paste, slice by slice, after the keys
  };
  const Case cases[] = {
      {"Enter on a full screen", {176, 182}, true, false, QStringLiteral("1\r2\r3\r"), {}},
      {"the cursor block hidden", {176, 182}, false, false, QStringLiteral("4+5\r"), {}},
      {"a selection shown", {176, 182}, true, true, QStringLiteral("\r"), {}},
      {"margins and their border lines", {181, 187}, true, true, QStringLiteral("6*7\r"), {}},
      {"a paste of many lines",
       {181, 187},
       true,
       true,
       {},
       QStringLiteral("1\n2\n3\n4\n5\n6\n7\n")},
  };
  ShowAndSettle();
  bool moved = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.resize(c.client);
    Settle();
    for (int i = 0; i < 8; ++i)
      Type(QStringLiteral("12+34\r"));
    Settle();
    if (View().CursorVisible() != c.cursorShown) Calc().TimerTick();
    Calc().WindowForTesting().SetTimerEnabled(false);
    if (c.selectResult) {
      const int columns = View().Columns();
      const int row = View().Locate() / columns - 1;
      Calc().Select(CellRange{row * columns, row * columns + columns - 1});
    }
    Settle();
    for (int round = 0; round < 3; ++round) {
      Type(c.keys);
      if (!c.pasted.isEmpty()) window.Paste(c.pasted);
      for (int i = 0; i < 200 && window.Pasting(); ++i)
        Settle();
      Settle();
      moved = moved || window.LastMove().shift != 0;
      ASSERT_EQ(ShownDifferences(window), "");
    }
  }
  EXPECT_TRUE(moved);
}

// The overlays stay where they are while the rows under them move, whatever the calculator does
// with them meanwhile: a cursor block and a selection left in place, border lines across the
// grid.
TEST_F(QtCalcWindowTest, OverlaysStayWhileTheRowsUnderThemMove) {
  ShowAndSettle();
  for (int i = 0; i < 8; ++i)
    Type(QStringLiteral("12+34\r"));
  Settle();
  Calc().WindowForTesting().SetTimerEnabled(false);
  WindowHost& host = window;
  host.SetCursorBlockVisible(true);
  host.MoveCursorBlock(40, 70);
  const PixelRect blocks[] = {{8, 28, 48, 14}, {0, 42, 24, 14}};
  host.SetSelectionBlocks(blocks);
  host.SetBorderLines({{100, 0, 100, 181}, {0, 120, 175, 120}});
  Settle();
  ASSERT_EQ(ShownDifferences(window), "");
  const GridSize grid{View().Columns(), View().Rows()};
  for (const int moves : {1, 2, 5}) {
    SCOPED_TRACE(moves);
    for (int i = 0; i < moves; ++i)
      host.MoveRowsUp(grid, 1);
    Settle();
    EXPECT_EQ(window.LastMove().shift, 14 * moves);
    EXPECT_EQ(ShownDifferences(window), "");
  }
}

// Moves of two areas in one event do not add up: the first goes to the screen before the second
// starts, each by its own shift.
TEST_F(QtCalcWindowTest, MovesOfTwoAreasInOneEventGoOneAfterTheOther) {
  ShowAndSettle();
  for (int i = 0; i < 8; ++i)
    Type(QStringLiteral("12+34\r"));
  Settle();
  Calc().WindowForTesting().SetTimerEnabled(false);
  Settle();
  ASSERT_EQ(ShownDifferences(window), "");
  WindowHost& host = window;
  host.MoveRowsUp(GridSize{View().Columns(), View().Rows()}, 1);
  // Cells 12 high make a grid of 15 rows, 180 pixels: another area.
  host.SetCellGeometry({8, 12, 0, 1});
  host.MoveRowsUp(GridSize{22, 15}, 1);
  Settle();
  EXPECT_EQ(window.LastMove().area, QRect(0, 0, 176, 180));
  EXPECT_EQ(window.LastMove().shift, 12);
  EXPECT_EQ(ShownDifferences(window), "");
}

TEST_F(QtCalcWindowTest, KeysReachTheCalculator) {
  Type("ab");
  EXPECT_EQ(View().Cells()[0], u'a');
  EXPECT_EQ(View().Cells()[1], u'b');
  EXPECT_EQ(View().Locate(), 2);

  Key(Qt::Key_Left);
  EXPECT_EQ(View().Locate(), 1);
  Key(Qt::Key_Left);
  Key(Qt::Key_Delete, QStringLiteral("\x7f"));  // edits, and types no DEL
  EXPECT_EQ(View().Cells()[0], u'b');
  EXPECT_EQ(View().Cells()[1], u' ');
  Key(Qt::Key_Insert);
  EXPECT_EQ(View().Cells()[0], u' ');
  EXPECT_EQ(View().Cells()[1], u'b');
  EXPECT_EQ(View().Locate(), 0);

  // Tab is a character here, not a move to another control.
  Key(Qt::Key_Tab);
  EXPECT_EQ(View().Cells()[0], 9);
}

TEST_F(QtCalcWindowTest, TheInputMethodsTextIsNotTyped) {
  EXPECT_EQ(window.GetInputMethodStatus(), InputMethodStatus::Off);
  {
    QInputMethodEvent composing(QStringLiteral("か"), {});
    QCoreApplication::sendEvent(&window, &composing);
  }
  EXPECT_NE(window.GetInputMethodStatus(), InputMethodStatus::Off);
  Type("x");  // a key while composing is dropped too
  {
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("漢字"));
    QCoreApplication::sendEvent(&window, &committed);
  }
  EXPECT_EQ(window.GetInputMethodStatus(), InputMethodStatus::Off);
  EXPECT_EQ(View().Cells()[0], u' ');
  EXPECT_EQ(View().Locate(), 0);

  Type("y");
  EXPECT_EQ(View().Cells()[0], u'y');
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
  QMetaObject::invokeMethod(timer1, "timeout", Qt::DirectConnection);
  EXPECT_NE(window.CursorBlockVisible(), before);
}

// The calculator enables the running timer after every key; that must not put the next blink off,
// or typing would hold the cursor block still.
TEST_F(QtCalcWindowTest, EnablingTheRunningTimerKeepsItsPhase) {
  auto* timer1 = window.findChild<QTimer*>(QStringLiteral("Timer1"));
  ASSERT_NE(timer1, nullptr);
  window.SetTimerEnabled(false);
  window.SetTimerEnabled(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  window.SetTimerEnabled(true);
  EXPECT_TRUE(timer1->isActive());
  EXPECT_LT(timer1->remainingTime(), 600);
}

TEST_F(QtCalcWindowTest, ResizingRebuildsTheGridWhenTheCellCountChanges) {
  ShowAndSettle();
  Type("q");
  window.resize(183, 186);  // still 22 columns
  Settle();
  EXPECT_EQ(View().Cells()[0], u'q');

  window.resize(184, 200);
  Settle();
  EXPECT_EQ(window.Canvas().Width(), 184);
  EXPECT_EQ(View().Columns(), 23);
  EXPECT_EQ(View().Rows(), 14);
  EXPECT_EQ(View().Cells()[0], u' ');
  QCoreApplication::processEvents();
  EXPECT_EQ(window.DebugWindow().TxtbWidth()->text(), QStringLiteral("23"));
  EXPECT_EQ(window.DebugWindow().TxtbHeight()->text(), QStringLiteral("14"));
  EXPECT_FALSE(window.DebugWindow().EverShown());
}

// The running program never asks for the debug window, so starting and typing build none of
// it; asked for later, it shows what the core wrote meanwhile.
TEST_F(QtCalcWindowTest, TheDebugWindowIsBuiltOnlyWhenAskedFor) {
  ShowAndSettle();
  Type("1+2\r");
  Settle();
  QtDebugWindow& debug = window.DebugWindow();
  EXPECT_TRUE(View().DebugWindow().Created());
  EXPECT_FALSE(debug.Created());
  const watch& contents = View().DebugWindow();
  EXPECT_EQ(debug.LabLocate()->text(), QString::fromStdU16String(contents.LabLocate()));
  EXPECT_EQ(debug.TxtbWidth()->text(), QString::fromStdU16String(contents.TxtbWidth()));
  EXPECT_EQ(debug.TxtbHeight()->text(), QString::fromStdU16String(contents.TxtbHeight()));
  EXPECT_FALSE(debug.EverShown());
}

TEST_F(QtCalcWindowTest, TheFontIsLoadedOnlyOnceTheWindowIsUp) {
  // The first screen is blanks: nothing at start-up waits for the font database.
  EXPECT_FALSE(window.Canvas().GlyphsPrepared());
  ShowAndSettle();
  EXPECT_TRUE(window.Canvas().GlyphsPrepared());
}

// The window system maps the window with its icon at the sizes bars and switchers draw; the two
// larger sizes follow once the window is up. Every size is the drawing at that size.
TEST_F(QtCalcWindowTest, TheIconIsThereWhenTheWindowIsShown) {
  const auto sizes = [](const QIcon& icon) {
    std::vector<int> sides;
    for (const QSize& size : icon.availableSizes())
      sides.push_back(size.width());
    std::sort(sides.begin(), sides.end());
    return sides;
  };
  EXPECT_EQ(sizes(window.windowIcon()), (std::vector<int>{16, 22, 24, 32, 48, 64}));
  window.show();
  ASSERT_NE(window.windowHandle(), nullptr);
  EXPECT_EQ(sizes(window.windowHandle()->icon()), (std::vector<int>{16, 22, 24, 32, 48, 64}));
  Settle();
  const QIcon icon = window.windowHandle()->icon();
  EXPECT_EQ(sizes(icon), std::vector<int>(kAppIconSizes.begin(), kAppIconSizes.end()));
  for (const int size : kAppIconSizes) {
    EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32),
              AppIconPicture(size))
        << size;
  }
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
  EXPECT_EQ(View().Cells()[0], u'm');
  EXPECT_EQ(View().Columns(), 22);
}

TEST_F(QtCalcWindowTest, AMaximiseOrFullScreenIsTurnedBackToTheNormalWindow) {
  ShowAndSettle();
  Type("m");
  const QRect client = window.geometry();
  const QRect frame = window.frameGeometry();
  const WindowGeometry normal = OuterTwips(window);
  const std::u16string columnsLabel = View().DebugWindow().TxtbWidth();
  for (const LargeRequest& request : kLargeRequests) {
    SCOPED_TRACE(request.name);
    int largeSizes = 0;
    ResizeSpy spy(window, [&](QSize size) {
      if (size.width() <= client.width()) return;
      ++largeSizes;
      // Once the window knows the state, the geometry read is the normal window's.
      if (request.stateFirst) {
        EXPECT_EQ(OuterTwips(window), normal);
      }
    });
    request.ask(window);
    if (request.stateFirst) SizeAsAWindowManager(window, client);
    Settle();
    EXPECT_GT(largeSizes, 0) << "the window never had the large size";
    EXPECT_EQ(window.GetWindowState(), WindowState::Normal);
    EXPECT_FALSE(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    EXPECT_EQ(window.geometry(), client);
    EXPECT_EQ(window.frameGeometry(), frame);
    EXPECT_EQ(OuterTwips(window), normal);
    // The calculator never had the large size: a new grid would have cleared the board.
    EXPECT_EQ(View().Cells()[0], u'm');
    EXPECT_EQ(View().Columns(), 22);
    EXPECT_EQ(View().DebugWindow().TxtbWidth(), columnsLabel);
    EXPECT_EQ(window.Canvas().Width(), client.width());
  }

  // Sized by hand afterwards, the window follows as before.
  window.resize(184, 200);
  Settle();
  EXPECT_EQ(View().Columns(), 23);
}

TEST(QtCalcWindowCloseTest, ClosedWhileTheLargeSizeShowsItSavesTheNormalGeometry) {
  for (const LargeRequest& request : kLargeRequests) {
    if (!request.stateFirst) continue;  // the window cannot know a size is a maximise before
    SCOPED_TRACE(request.name);
    RecordingSettingsStore settings;
    QtCalcWindow window(settings);
    window.show();
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
    const QSize client = window.size();
    const WindowGeometry normal = OuterTwips(window);
    bool closed = false;
    ResizeSpy spy(window, [&](QSize size) {
      if (closed || size.width() <= client.width()) return;
      closed = true;
      window.close();
    });
    request.ask(window);
    SizeAsAWindowManager(window, window.geometry());
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(window.GetCalculator().Ended());
    EXPECT_EQ(SavedGeometry(settings), normal);
  }
}

TEST_F(QtCalcWindowTest, ClosingEndsTheProgram) {
  ShowAndSettle();
  QTimer::singleShot(0, &window, [this] { window.close(); });
  // Should the window fail to end the loop, this ends it with a failure instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  Type("v=9\r");
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(Calc().Ended());
  // Closing saved the settings, pending change and all.
  EXPECT_EQ(settings.writes, 1);
  ASSERT_TRUE(settings.file);
  EXPECT_NE(settings.file->find("\"v\"\r\n9\r\n"), std::string::npos);
  EXPECT_FALSE(window.SettingsSavePending());
  EXPECT_TRUE(window.ExitRequested());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.TimerEnabled());

  // Later events reach nothing.
  Type("z");
  EXPECT_NE(View().Cells()[0], u'z');
  EXPECT_FALSE(window.DebugWindow().EverShown());
}

TEST_F(QtCalcWindowTest, OuterGeometryInTwipsRoundTrips) {
  struct Geometry {
    int width, height, left, top;
  };
  // Multiples of fifteen come back exactly; others to the nearest pixel.
  const Geometry cases[] = {
      {3000, 3600, 1500, 2250},
      {2671, 2789, 1321, 2266},
      {6000, 4500, 0, 0},
      {1200, 900, 9000, 6000},
  };
  // Never shown, the window has no frame yet; shown, the offscreen platform gives it one; hidden
  // again, it keeps the frame it last had.
  for (const char* phase : {"never shown", "shown", "hidden again"}) {
    if (phase[0] == 's') {
      ShowAndSettle();
      ASSERT_GT(window.frameGeometry().width(), window.width());
    } else if (phase[0] == 'h') {
      window.hide();
    }
    for (const Geometry& g : cases) {
      SCOPED_TRACE(testing::Message() << phase << ": " << g.width << "x" << g.height << " at "
                                      << g.left << "," << g.top);
      window.SetOuterWidthTwips(g.width);
      window.SetOuterHeightTwips(g.height);
      window.SetLeftTwips(g.left);
      window.SetTopTwips(g.top);
      Settle();
      EXPECT_NEAR(window.OuterWidthTwips(), g.width, kTwipsPerPixel / 2.0);
      EXPECT_NEAR(window.OuterHeightTwips(), g.height, kTwipsPerPixel / 2.0);
      EXPECT_NEAR(window.LeftTwips(), g.left, kTwipsPerPixel / 2.0);
      EXPECT_NEAR(window.TopTwips(), g.top, kTwipsPerPixel / 2.0);
      EXPECT_EQ(window.Canvas().Width(), window.ClientWidth());
      EXPECT_EQ(window.Canvas().Height(), window.ClientHeight());
    }
  }
}

TEST_F(QtCalcWindowTest, TheFrameFoundWhenShownKeepsTheOuterSizeAskedForBefore) {
  window.SetOuterWidthTwips(3000);
  window.SetOuterHeightTwips(3600);
  window.SetLeftTwips(1500);
  window.SetTopTwips(2250);
  EXPECT_EQ(window.size(), QSize(200, 240));  // no frame is known yet
  ShowAndSettle();
  const QRect frame = window.frameGeometry();
  ASSERT_NE(frame.size(), window.size());
  EXPECT_EQ(frame, QRect(100, 150, 200, 240));
  EXPECT_EQ(window.OuterWidthTwips(), 3000);
  EXPECT_EQ(window.OuterHeightTwips(), 3600);
  EXPECT_EQ(window.Canvas().Width(), window.width());
  EXPECT_EQ(View().Columns(), window.width() / 8);
  EXPECT_EQ(View().Rows(), window.height() / 14);
}

TEST_F(QtCalcWindowTest, ThePlaceIsBroughtWhollyOntoTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(QGuiApplication::screens().size(), 1);
  const QSize frame = window.frameGeometry().size();
  const int right = area.right() + 1 - frame.width();
  const int bottom = area.bottom() + 1 - frame.height();
  struct Case {
    int left, top;  // twips
    QPoint expected;
  };
  const Case cases[] = {
      {1'000'000, 2250, {right, 150}},  // beyond the 16-bit range, far to the right
      {-200'000, -90'000, {area.left(), area.top()}},
      {3000, 400'000, {200, bottom}},
      // Partly on the screen, the title bar above it included: wholly onto it.
      {-50 * kTwipsPerPixel, 100 * kTwipsPerPixel, {area.left(), 100}},
      {(area.right() - 10) * kTwipsPerPixel, 0, {right, 0}},
      {1500, -15 * kTwipsPerPixel, {100, area.top()}},
      {1500, 2250, {100, 150}},  // on the screen: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
    window.SetLeftTwips(c.left);
    window.SetTopTwips(c.top);
    Settle();
    EXPECT_EQ(window.frameGeometry().topLeft(), c.expected);
  }

  // Wider than the screen: it goes to the screen's left; the top, where it fits, stays.
  window.SetOuterWidthTwips((area.width() + 100) * kTwipsPerPixel);
  window.SetLeftTwips(-100'000);
  window.SetTopTwips(500 * kTwipsPerPixel);
  Settle();
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(area.left(), std::min(500, bottom)));
}

TEST_F(QtCalcWindowTest, ShowingCorrectsAnOffScreenPlaceBeforeTheFirstEvent) {
  window.SetLeftTwips(-1'000'000);
  window.SetTopTwips(-1'000'000);
  window.show();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(area.intersects(window.frameGeometry()));
  // Once framed, the frame lies wholly on the screen.
  Settle();
  EXPECT_TRUE(area.contains(window.frameGeometry()));
  EXPECT_EQ(window.frameGeometry().topLeft(), area.topLeft());
}

TEST(QtCalcWindowPlaceTest, AFrameGoesWithinTheNearestArea) {
  const QRect screen(0, 0, 1000, 700);
  const QRect left(-800, 100, 800, 600);  // a second screen, left of the first and lower
  const QSize frame(200, 150);
  struct Case {
    const char* name;
    std::vector<QRect> areas;
    QPoint at;
    QPoint expected;
  };
  const Case cases[] = {
      {"inside: kept", {screen}, {300, 200}, {300, 200}},
      {"over the left edge", {screen}, {-20, 200}, {0, 200}},
      {"title bar above the top", {screen}, {300, -20}, {300, 0}},
      {"over the bottom-right corner", {screen}, {900, 650}, {800, 550}},
      {"far off to the top-left", {screen}, {-5000, -5000}, {0, 0}},
      {"far off to the right", {screen}, {5000, 300}, {800, 300}},
      {"the area it overlaps most", {screen, left}, {-150, 300}, {-200, 300}},
      {"the same, the other way", {screen, left}, {-50, 300}, {0, 300}},
      {"off both: the nearer", {screen, left}, {-600, 800}, {-600, 550}},
      {"off both: the nearer, the other way", {screen, left}, {-300, -900}, {0, 0}},
      {"no area: kept", {}, {-5000, 40}, {-5000, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FrameTracker::PlaceOnNearestArea(QRect(c.at, frame), c.areas), c.expected);
  }

  // Larger than the area along a side: at the area's start along it, so the title bar shows.
  EXPECT_EQ(FrameTracker::PlaceOnNearestArea(QRect(-50, 300, 1200, 150), std::span(&screen, 1)),
            QPoint(0, 300));
  EXPECT_EQ(FrameTracker::PlaceOnNearestArea(QRect(500, -90, 200, 900), std::span(&screen, 1)),
            QPoint(500, 0));
  EXPECT_EQ(FrameTracker::PlaceOnNearestArea(QRect(400, 300, 1200, 900), std::span(&screen, 1)),
            QPoint(0, 0));
}

TEST_F(QtCalcWindowTest, TheClientNeverGetsSmallerThanOneCell) {
  EXPECT_EQ(window.minimumSize(), QSize(8, 14));
  ShowAndSettle();
  window.resize(1, 1);
  Settle();
  EXPECT_EQ(window.size(), QSize(8, 14));
  EXPECT_EQ(View().Columns(), 1);
  EXPECT_EQ(View().Rows(), 1);
  // Sized from outside by a frame's width less than the frame, too.
  window.SetOuterWidthTwips(kTwipsPerPixel);
  window.SetOuterHeightTwips(-900);
  Settle();
  EXPECT_EQ(window.size(), QSize(8, 14));
}

TEST(QtCalcWindowLoadTest, StoredSizesBelowOneCellAreRaisedToIt) {
  const int sizes[] = {1, 0, -600, -32768};
  for (const int twips : sizes) {
    SCOPED_TRACE(twips);
    RecordingSettingsStore settings;
    settings.file = SettingsText({twips, twips, 1500, 2250});
    QtCalcWindow window(settings);
    EXPECT_EQ(window.size(), QSize(8, 14));
    EXPECT_EQ(window.Canvas().Width(), 8);
    EXPECT_EQ(window.GetCalculator().View().Columns(), 1);
    EXPECT_EQ(window.GetCalculator().View().Rows(), 1);
    // Shown, with a frame found, the client stays one cell.
    window.show();
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(8, 14));
  }
}

TEST_F(QtCalcWindowTest, SizingTheHiddenWindowRebuildsTheGridAtOnce) {
  // Before the window was ever shown, and hidden after it had been, with its frame known.
  for (const bool shownBefore : {false, true}) {
    SCOPED_TRACE(shownBefore ? "shown before" : "never shown");
    if (shownBefore) {
      ShowAndSettle();
      window.hide();
    }
    ASSERT_FALSE(window.isVisible());
    const QSize frame = window.frameGeometry().size() - window.size();
    Type("k");
    window.SetOuterWidthTwips((184 + frame.width()) * kTwipsPerPixel);
    window.SetOuterHeightTwips((200 + frame.height()) * kTwipsPerPixel);
    // No event loop ran: the hidden window handled its own size change.
    EXPECT_EQ(window.size(), QSize(184, 200));
    EXPECT_EQ(window.Canvas().Width(), 184);
    EXPECT_EQ(window.Canvas().Height(), 200);
    EXPECT_EQ(View().Columns(), 23);
    EXPECT_EQ(View().Rows(), 14);
    EXPECT_EQ(View().Cells()[0], u' ');
    EXPECT_EQ(View().DebugWindow().TxtbWidth(), u"23");
  }

  // Shown, the window's own resize event finds the grid as it is and keeps the board.
  Type("j");
  ShowAndSettle();
  EXPECT_EQ(window.size(), QSize(184, 200));
  EXPECT_EQ(View().Cells()[0], u'j');
}

TEST(QtCalcWindowLoadTest, TheStoredGeometryShapesTheWindowDuringLoad) {
  RecordingSettingsStore settings;
  settings.file = SettingsText({3000, 3600, 1500, 2250}, Radix::Binary);
  QtCalcWindow window(settings);
  EXPECT_EQ(window.size(), QSize(200, 240));
  EXPECT_EQ(window.pos(), QPoint(100, 150));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvoro v1.00 (2進数)"));
  const Calculator& calc = window.GetCalculator();
  EXPECT_EQ(calc.View().Columns(), 25);
  EXPECT_EQ(calc.View().Rows(), 17);
  EXPECT_EQ(window.Canvas().Width(), 200);
  EXPECT_EQ(settings.writes, 0);
}

TEST_F(QtCalcWindowTest, ChangesAreSavedOnceAfterADelay) {
  auto* saveTimer = window.findChild<QTimer*>(QStringLiteral("SettingsSave"));
  ASSERT_NE(saveTimer, nullptr);
  EXPECT_TRUE(saveTimer->isSingleShot());
  EXPECT_EQ(saveTimer->interval(), 1000);
  EXPECT_FALSE(window.SettingsSavePending());

  Type("x=5\r");
  Type("y=6\r");
  EXPECT_TRUE(window.SettingsSavePending());
  EXPECT_EQ(settings.writes, 0);
  QMetaObject::invokeMethod(saveTimer, "timeout", Qt::DirectConnection);
  EXPECT_EQ(settings.writes, 1);
  EXPECT_FALSE(window.SettingsSavePending());
  ASSERT_TRUE(settings.file);
  EXPECT_NE(settings.file->find("\"y\"\r\n6\r\n"), std::string::npos);

  // A file that cannot be written is reported, and the next change tries again.
  settings.writable = false;
  EXPECT_FALSE(window.SaveSettingsNow());
  settings.writable = true;
  Type("z=7\r");
  EXPECT_TRUE(window.SettingsSavePending());
}

TEST_F(QtCalcWindowTest, QuittingWithoutClosingSavesOnce) {
  const QMetaMethod aboutToQuit = QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit);
  Type("q=1\r");
  aboutToQuit.invoke(QCoreApplication::instance(), Qt::DirectConnection);
  EXPECT_EQ(settings.writes, 1);
  EXPECT_FALSE(window.SettingsSavePending());

  // After the program has ended its last save is done.
  Type("exit\r");
  ASSERT_TRUE(Calc().Ended());
  const int writes = settings.writes;
  aboutToQuit.invoke(QCoreApplication::instance(), Qt::DirectConnection);
  EXPECT_EQ(settings.writes, writes);
}

constexpr char16_t kSaveFailed[] = u" - 保存できません";

bool ScreenShows(const CalculatorView& view, std::u16string_view text) {
  for (int row = 0; row < view.Rows(); ++row) {
    if (view.RowText(row).find(text) != std::u16string::npos) return true;
  }
  return false;
}

// Every way the window saves marks a failure in the title and clears it once a save succeeds;
// the calculator's own title stays the base.
TEST_F(QtCalcWindowTest, WhileTheLastSaveFailedTheTitleSaysSo) {
  const QMetaMethod aboutToQuit = QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit);
  QPushButton* command1 = window.DebugWindow().Command1();
  ASSERT_NE(command1, nullptr);
  command1->setEnabled(true);
  auto* saveTimer = window.findChild<QTimer*>(QStringLiteral("SettingsSave"));
  ASSERT_NE(saveTimer, nullptr);
  struct Save {
    const char* how;
    std::function<void()> save;
  };
  // "exit" last: when its save succeeds the program ends.
  const Save saves[] = {
      {"the delayed save",
       [&] {
         Type("a=1\r");
         QMetaObject::invokeMethod(saveTimer, "timeout", Qt::DirectConnection);
       }},
      {"a quit without closing",
       [&] { aboutToQuit.invoke(QCoreApplication::instance(), Qt::DirectConnection); }},
      {"the debug window's reset", [&] { command1->click(); }},
      {"exit", [&] { Type("exit\r"); }},
  };
  Type("seth\r");
  const QString base = QStringLiteral("Kalvoro v1.00 (16進数)");
  for (const Save& save : saves) {
    SCOPED_TRACE(save.how);
    settings.writable = false;
    testing::internal::CaptureStderr();
    save.save();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(window.LastSaveFailed());
    EXPECT_EQ(window.windowTitle(), base + QString::fromUtf16(kSaveFailed));
    EXPECT_EQ(View().Title(), base.toStdU16String());
    EXPECT_NE(err.find(RecordingSettingsStore::kRefusedWrite), std::string::npos) << err;
    EXPECT_FALSE(Calc().Ended());

    settings.writable = true;
    save.save();
    EXPECT_FALSE(window.LastSaveFailed());
    EXPECT_EQ(window.windowTitle(), base);
  }
  // The failed exit kept its error row and the program went on until the exit that saved.
  EXPECT_TRUE(ScreenShows(View(), u" EX Error"));
  EXPECT_TRUE(Calc().Ended());
}

TEST_F(QtCalcWindowTest, ANewBaseWhileTheSaveFailedKeepsTheMark) {
  settings.writable = false;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(window.SaveSettingsNow());
  testing::internal::GetCapturedStderr();
  Type("setb\r");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvoro v1.00 (2進数) - 保存できません"));
  EXPECT_EQ(View().Title(), u"Kalvoro v1.00 (2進数)");
}

// Answers the modal question the window asks with the button of the given text, once it is up,
// and notes what it offered.
class ModalAnswer {
 public:
  explicit ModalAnswer(QString answer) : answer_(std::move(answer)) {
    poll_.setInterval(1);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Answer(); });
    poll_.start();
  }
  bool Asked() const { return asked_; }
  QStringList Buttons() const { return buttons_; }

 private:
  void Answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll_.stop();
    asked_ = true;
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      buttons_ << button->text();
      if (button->text() == answer_) chosen = button;
    }
    if (chosen) {
      chosen->click();
    } else {
      box->reject();
    }
  }

  QString answer_;
  QTimer poll_;
  bool asked_ = false;
  QStringList buttons_;
};

TEST_F(QtCalcWindowTest, AFailedCloseAsksAndCancelKeepsTheWindowRunning) {
  ShowAndSettle();
  Type("k=4\r");
  settings.writable = false;
  testing::internal::CaptureStderr();
  {
    const ModalAnswer answer(QStringLiteral("キャンセル"));
    CloseInTheEventLoop();
    EXPECT_TRUE(answer.Asked());
    QStringList buttons = answer.Buttons();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("キャンセル"), QStringLiteral("閉じる")}));
  }
  EXPECT_FALSE(Calc().Ended());
  EXPECT_FALSE(window.ExitRequested());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.TimerEnabled());
  EXPECT_TRUE(window.windowTitle().endsWith(QString::fromUtf16(kSaveFailed)));
  Type("k+1\r");
  EXPECT_TRUE(ScreenShows(View(), u"5"));

  // The next close asks again; closing without saving ends the program.
  {
    const ModalAnswer answer(QStringLiteral("閉じる"));
    CloseInTheEventLoop();
    EXPECT_TRUE(answer.Asked());
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Calc().Ended());
  EXPECT_TRUE(window.ExitRequested());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(settings.writes, 0);
}

TEST_F(QtCalcWindowTest, ACloseThatSavesOrATerminationDoesNotAsk) {
  ShowAndSettle();
  {
    const ModalAnswer answer(QStringLiteral("キャンセル"));
    settings.writable = false;
    testing::internal::CaptureStderr();
    window.CloseWithoutAsking();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer.Asked());
    EXPECT_NE(err.find("could not be written"), std::string::npos) << err;
  }
  EXPECT_TRUE(Calc().Ended());
  EXPECT_TRUE(window.ExitRequested());
}

// A close that reaches the window while it asks about the first one waits for that answer: it
// asks nothing and ends nothing. (Qt holds most such closes back before they get here.)
TEST_F(QtCalcWindowTest, ASecondCloseWhileTheQuestionIsOpenWaitsForItsAnswer) {
  ShowAndSettle();
  settings.writable = false;
  testing::internal::CaptureStderr();
  int questions = 0;
  const QMessageBox* first = nullptr;
  bool secondCloseSent = false;
  bool secondCloseAccepted = true;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (first == nullptr) {
      first = box;
      ++questions;
      QTimer::singleShot(0, &window, [&] {
        QCloseEvent close;
        QCoreApplication::sendEvent(&window, &close);
        secondCloseAccepted = close.isAccepted();
        secondCloseSent = true;
      });
    } else if (box != first) {
      ++questions;
      box->reject();
    } else if (secondCloseSent) {
      box->reject();  // Cancel
    }
  });
  poll.start();
  CloseInTheEventLoop();
  poll.stop();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(secondCloseSent);
  EXPECT_FALSE(secondCloseAccepted);
  EXPECT_FALSE(Calc().Ended());
  EXPECT_FALSE(window.ExitRequested());
  EXPECT_TRUE(window.isVisible());
}

// A save that kept an unreadable file aside says where it went.
TEST_F(QtCalcWindowTest, AFileKeptAsideIsNamedOnStderr) {
  settings.keptAsideAs = "set.ini.unreadable";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(window.SaveSettingsNow());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "kalvoro: the unreadable settings file was kept as set.ini.unreadable\n");
  EXPECT_FALSE(window.LastSaveFailed());
}

TEST_F(QtCalcWindowTest, Text1HoldsTheTraceButIsFilledOnlyWhenAsked) {
  Type("1+2\r");
  Type("x=3*4\r");
  Type("x-1\r");
  const std::u16string trace = View().Trace().Text();
  ASSERT_FALSE(trace.empty());
  QtDebugWindow& debug = window.DebugWindow();
  EXPECT_EQ(debug.Text1PlainText(), QString::fromStdU16String(trace));
  ASSERT_NE(debug.Text1(), nullptr);
  Settle();
  EXPECT_TRUE(debug.Text1()->toPlainText().isEmpty());

  debug.FillText1();
  QString lines = QString::fromStdU16String(trace);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(debug.Text1()->toPlainText(), lines);
  EXPECT_FALSE(debug.EverShown());
}

TEST_F(QtCalcWindowTest, Command1FreesTheUserVariablesAndRewritesTheFile) {
  Type("a=1\r");
  Type("b=2\r");
  Type("2*3\r");
  const std::size_t traceLines = View().Trace().LineCount();
  QPushButton* command1 = window.DebugWindow().Command1();
  ASSERT_NE(command1, nullptr);
  command1->click();  // disabled: nothing happens
  EXPECT_EQ(settings.writes, 0);

  // Were it enabled and pressed:
  command1->setEnabled(true);
  command1->click();
  EXPECT_EQ(settings.writes, 1);
  const auto& table = View().VarTable();
  EXPECT_EQ(table[0].name, u"ans");
  EXPECT_EQ(table[0].value.Kind(), VarKind::Integer);
  EXPECT_EQ(View().Trace().LineCount(), traceLines);
  for (std::size_t i = 2; i < table.size(); ++i)
    ASSERT_EQ(table[i].name, u"") << i;
  EXPECT_EQ(table[1].name, u"pi");

  // The file holds the cleared table, the window's size and place and the output base.
  std::istringstream file(*settings.file);
  const StoredSettings stored = ReadSettings(file);
  EXPECT_EQ(stored.geometry[0], window.OuterWidthTwips());
  EXPECT_EQ(stored.geometry[3], window.TopTwips());
  EXPECT_EQ(stored.radixMode, Radix::Decimal);
  EXPECT_EQ(stored.varTable[0].value.Kind(), VarKind::Integer);
  for (std::size_t i = 2; i < stored.varTable.size(); ++i)
    ASSERT_EQ(stored.varTable[i].name, u"") << i;
}

// Qt moves pixels by the window's own ratio: on a screen of another ratio than the one the
// canvas was made for, rows that move are painted again instead. Two screens of ratios 1 and 2
// need a platform of their own, so the test runs itself again on one.
TEST(QtCalcWindowScreenTest, OnAScreenOfAnotherRatioMovedRowsArePaintedAgain) {
  if (!qEnvironmentVariableIsSet("KALVORO_TEST_TWO_SCREENS")) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [
      {"name": "one", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
      {"name": "two", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 2}
    ]})");
    file.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KALVORO_TEST_TWO_SCREENS"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("offscreen:configfile=") + config,
                 QStringLiteral("--gtest_filter=QtCalcWindowScreenTest.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    return;
  }
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ASSERT_EQ(screens[0]->devicePixelRatio(), 1.0);
  ASSERT_EQ(screens[1]->devicePixelRatio(), 2.0);
  RecordingSettingsStore settings;
  QtCalcWindow window(settings);
  ASSERT_EQ(window.Canvas().DevicePixelRatio(), 1.0);
  window.move(screens[1]->geometry().topLeft() + QPoint(100, 100));
  window.show();
  const auto settle = [] {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  };
  settle();
  ASSERT_EQ(window.screen(), screens[1]);
  ASSERT_EQ(window.devicePixelRatioF(), 2.0);
  const auto key = [&window](int code, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &event);
  };
  for (int i = 0; i < 20; ++i) {
    key(Qt::Key_1, QStringLiteral("1"));
    key(Qt::Key_Return, QStringLiteral("\r"));
  }
  settle();
  window.GetCalculator().WindowForTesting().SetTimerEnabled(false);
  key(Qt::Key_Return, QStringLiteral("\r"));
  settle();
  // All that moved is painted again; the bottom row keeps what it showed.
  EXPECT_EQ(window.LastMove().shift, 0);
  EXPECT_TRUE((QRegion(0, 0, 176, 168) - window.LastRepaintRequest()).isEmpty());
}

}  // namespace
}  // namespace kalvoro
