#include "qt/accessible_screen.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "interpreter/calculator.h"
#include "qt/qt_calc_window.h"
#include "qt/screen_announcer.h"
#include "screen/board_grid.h"

namespace kalvoro {
namespace {

// One event, flattened so that tests can compare it after Qt's event object is gone. An update
// fills both strings, an insertion or a removal one of them, and a caret move or a name change
// neither.
struct Recorded {
  QAccessible::Event type;
  // An offset into the text, line breaks counted; -1 for a name change, which has no place in the
  // text.
  int position;
  QString removed;
  QString inserted;
};

// What Qt was told, as a screen reader's bridge would receive it.
std::vector<Recorded>* recording = nullptr;

void Record(QAccessibleEvent* event) {
  // Events of other objects, and those sent while no test is recording, are dropped.
  if (!recording || !qobject_cast<QtCalcWindow*>(event->object())) return;
  Recorded entry{event->type(), -1, {}, {}};
  switch (event->type()) {
    case QAccessible::TextUpdated: {
      const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
      entry = {event->type(), update->changePosition(), update->textRemoved(),
               update->textInserted()};
      break;
    }
    case QAccessible::TextInserted: {
      const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
      entry.position = insert->changePosition();
      entry.inserted = insert->textInserted();
      break;
    }
    case QAccessible::TextRemoved: {
      const auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
      entry.position = remove->changePosition();
      entry.removed = remove->textRemoved();
      break;
    }
    case QAccessible::TextCaretMoved:
      entry.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
      break;
    case QAccessible::NameChanged:
      break;
    // Other event types are left out, so an empty recording means that none of the five kinds
    // above was sent, not that Qt was told nothing at all.
    default:
      return;
  }
  recording->push_back(entry);
}

// The answer to "is anyone listening?". It is a global because the lambdas that return it capture
// nothing; a test can change it while the window lives.
bool listeningNow = false;

// Assistive technology listening from before the window is made; every event the window is sent
// is recorded.
struct Listening {
  Listening() {
    ScreenAnnouncer::SetAssistiveTechnologyForTesting([] { return listeningNow; }, &Record);
    listeningNow = true;
  }
  ~Listening() {
    listeningNow = false;
    // Undoes the activation that a test may have switched on, so that the next test does not
    // inherit it.
    QAccessible::setActive(false);
    ScreenAnnouncer::SetAssistiveTechnologyForTesting(nullptr, nullptr);
    recording = nullptr;
  }
};

class AccessibleScreenTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so events sent while the window is being made are not in
  // `events`.
  void SetUp() override { recording = &events; }

  QAccessibleInterface* Screen() { return QAccessible::queryAccessibleInterface(&window); }
  QAccessibleTextInterface* Text() { return Screen()->textInterface(); }
  CalculatorView View() { return window.GetCalculator().View(); }
  int Columns() { return View().Columns(); }
  // The text has a "\n" after each row, so a row takes Columns() + 1 characters. With 30 columns,
  // column 1 of row 1 is at offset 32.
  int Offset(int column, int row) { return row * (Columns() + 1) + column; }
  // The board has no line breaks: with 30 columns, column 1 of row 1 is cell 31, one less than its
  // text offset.
  int Cell(int column, int row) { return row * Columns() + column; }
  QString All() { return Text()->text(0, Text()->characterCount()); }

  // "\r" is Enter, "\b" Backspace.
  void Type(const QString& keys) {
    for (const QChar c : keys) {
      // Qt's key codes for letters are their capitals' codes, hence toUpper; the event's text
      // keeps the character as typed.
      const int key = c == u'\r'   ? int{Qt::Key_Return}
                      : c == u'\b' ? int{Qt::Key_Backspace}
                                   : c.toUpper().unicode();
      QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(&window, &event);
    }
  }
  // For keys that type nothing, such as the arrows: the event carries no text.
  void Key(Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
  }

  // Applies the text events to `text`, as a reader keeps its copy of the screen.
  static void Apply(const std::vector<Recorded>& recorded, QString& text) {
    // In the order they were sent, since a position refers to the text as the earlier events left
    // it. Caret moves and name changes have empty strings and pass through without effect.
    for (const Recorded& event : recorded) {
      if (!event.removed.isEmpty()) {
        // What is said to be removed must be what the copy holds there, or the copy had already
        // drifted. A failure leaves Apply but not the calling test, whose comparison with All()
        // comes next.
        ASSERT_EQ(text.mid(event.position, event.removed.size()), event.removed);
        text.remove(event.position, event.removed.size());
      }
      if (!event.inserted.isEmpty()) text.insert(event.position, event.inserted);
    }
  }
  std::vector<Recorded> Of(QAccessible::Event type) const {
    std::vector<Recorded> found;
    for (const Recorded& event : events)
      if (event.type == type) found.push_back(event);
    return found;
  }

  // Members are built in this order and destroyed in reverse: the hook is in place before the
  // window exists, and the window goes before the vector it may still report into and before the
  // hook is cleared.
  Listening listening;
  std::vector<Recorded> events;
  QtCalcWindow window;
};

// One cell must give exactly one character, or offsets and cells would no longer correspond.
// Control codes and the line-end marker become spaces, and half of a surrogate pair, which is no
// character alone, becomes U+FFFD. The codes above 0x7FFF are negative as int16_t (0xFF10 is
// -240), so the last case shows that a negative code can still be an ordinary character.
TEST(ScreenCharacterTest, EveryCellIsOneCharacter) {
  struct Case {
    std::int16_t code;
    char16_t reads;
  };
  const Case cases[] = {
      {kLineEndMarker, u' '},
      {0, u' '},
      {27, u' '},
      {127, u' '},
      {0x85, u' '},
      {u'A', u'A'},
      {u' ', u' '},
      {0xA0, 0xA0},
      {0x301, 0x301},
      {0x3042, 0x3042},
      {static_cast<std::int16_t>(0xD83D), 0xFFFD},
      {static_cast<std::int16_t>(0xDE00), 0xFFFD},
      {static_cast<std::int16_t>(0xFF10), 0xFF10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenCharacter(c.code), QChar(c.reads)) << "code " << c.code;
  }
}

TEST_F(AccessibleScreenTest, IsATerminalNamedByTheTitle) {
  ASSERT_NE(Screen(), nullptr);
  ASSERT_NE(Text(), nullptr);
  EXPECT_EQ(Screen()->role(), QAccessible::Terminal);
  EXPECT_TRUE(Screen()->state().multiLine);
  EXPECT_EQ(Screen()->text(QAccessible::Name), QStringLiteral("Kalvoro v1.00 (10進数)"));

  // The command changes the number base, which the title shows, so the name must follow and the
  // change must be announced.
  Type("seth\r");
  EXPECT_EQ(Screen()->text(QAccessible::Name), QStringLiteral("Kalvoro v1.00 (16進数)"));
  EXPECT_EQ(Screen()->text(QAccessible::Name), QString::fromStdU16String(View().Title()));
  EXPECT_FALSE(Of(QAccessible::NameChanged).empty());
}

TEST_F(AccessibleScreenTest, TextIsTheCellsRowByRow) {
  Type("1+2\r");
  Board& board = window.GetCalculator().BoardForTesting();
  // Puts a control code straight on the board, to see it read as a space below.
  board.SetCell(Cell(4, 2), 27);
  const int columns = Columns();
  const int rows = View().Rows();
  ASSERT_EQ(Text()->characterCount(), rows * (columns + 1));

  const QString text = All();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      EXPECT_EQ(text[Offset(column, row)], ScreenCharacter(View().Cells()[row * columns + column]))
          << column << ", " << row;
    }
    EXPECT_EQ(text[Offset(columns, row)], u'\n') << "row " << row;
  }
  EXPECT_EQ(text.mid(Offset(0, 0), 4), QStringLiteral("1+2 "));
  EXPECT_EQ(text.mid(Offset(0, 1), 3), QStringLiteral(" 3 "));
  // The line-end markers and the control code read as spaces.
  EXPECT_EQ(View().Cells()[columns - 1], kLineEndMarker);
  EXPECT_EQ(text[Offset(columns - 1, 0)], u' ');
  EXPECT_EQ(text[Offset(4, 2)], u' ');
  // Four cells hold ink: "1", "+" and "2" in the first row and "3" in the second. The row ends are
  // "\n" and are not counted.
  EXPECT_EQ(text.count(u' '), rows * columns - 4);

  // Parts of the text, clamped to it.
  EXPECT_EQ(Text()->text(Offset(1, 1), Offset(2, 1)), QStringLiteral("3"));
  // A negative start is taken as 0, and an end past the text as its end. A start after the end
  // gives an empty string.
  EXPECT_EQ(Text()->text(-5, 3), QStringLiteral("1+2"));
  EXPECT_EQ(Text()->text(Text()->characterCount() - 1, 1 << 20), QStringLiteral("\n"));
  EXPECT_EQ(Text()->text(4, 2), QString());
  EXPECT_EQ(Text()->selectionCount(), 0);
}

TEST_F(AccessibleScreenTest, TheCaretIsTheCursorCell) {
  EXPECT_EQ(Text()->cursorPosition(), 0);
  Type("12");
  EXPECT_EQ(Text()->cursorPosition(), 2);
  // The cursor stays after a result until the next key.
  Type("\r");
  // The result row reads " 12", so the caret is in column 3 of row 1. The 7 then starts row 2 and
  // leaves the caret in column 1.
  EXPECT_EQ(Text()->cursorPosition(), Offset(3, 1));
  Type("7");
  EXPECT_EQ(Text()->cursorPosition(), Offset(1, 2));
  Key(Qt::Key_Up);
  EXPECT_EQ(Text()->cursorPosition(), Offset(1, 1));
  const int locate = View().Locate();
  // Locate counts cells without line breaks, so it is split into column and row before it can be
  // compared with a text offset.
  EXPECT_EQ(Text()->cursorPosition(), Offset(locate % Columns(), locate / Columns()));
  // The caret is moved only by keys.
  Text()->setCursorPosition(0);
  EXPECT_EQ(View().Locate(), locate);
}

TEST_F(AccessibleScreenTest, CharacterRectanglesAndPointsAreCells) {
  const int count = Text()->characterCount();
  const int columns = Columns();
  for (int offset = 0; offset < count; ++offset) {
    // Column `columns` is the row's "\n", which has a rectangle of its own just right of the last
    // cell.
    const int column = offset % (columns + 1);
    const int row = offset / (columns + 1);
    const QRect rect = Text()->characterRect(offset);
    ASSERT_EQ(rect, QRect(window.mapToGlobal(QPoint(column * 8, row * 14)), QSize(8, 14)))
        << offset;
    ASSERT_EQ(Text()->offsetAtPoint(rect.topLeft()), offset);
    // QRect's bottomRight lies inside the rectangle, at left + 7 and top + 13, so both extreme
    // pixels of a cell must lead back to its offset.
    ASSERT_EQ(Text()->offsetAtPoint(rect.bottomRight()), offset);
  }
  EXPECT_EQ(Text()->characterRect(-1), QRect());
  EXPECT_EQ(Text()->characterRect(count), QRect());

  // Right of a row, in the client's spare pixels or beyond them, is the row's "\n".
  EXPECT_EQ(Text()->offsetAtPoint(window.mapToGlobal(QPoint(window.width() - 1, 15))),
            Offset(columns, 1));
  EXPECT_EQ(Text()->offsetAtPoint(window.mapToGlobal(QPoint(window.width() + 50, 15))),
            Offset(columns, 1));
  // Off the grid's rows, or left of or above the client, is no offset.
  EXPECT_EQ(Text()->offsetAtPoint(window.mapToGlobal(QPoint(0, View().Rows() * 14))), -1);
  EXPECT_EQ(Text()->offsetAtPoint(window.mapToGlobal(QPoint(-1, 0))), -1);
  EXPECT_EQ(Text()->offsetAtPoint(window.mapToGlobal(QPoint(0, -1))), -1);
}

TEST_F(AccessibleScreenTest, BoundariesOfCharactersWordsAndLines) {
  Type("12+34\r");
  Board& board = window.GetCalculator().BoardForTesting();
  board.SetCell(Cell(2, 2), u'e');
  board.SetCell(Cell(3, 2), 0x301);  // a combining mark stays a cell of its own
  const int columns = Columns();
  // A line includes its "\n": three characters, columns - 3 spaces and the break make columns + 1.
  const QString row1 = QStringLiteral(" 46") + QString(columns - 3, u' ') + u'\n';
  // Shared by the cases, so the one that finds nothing must itself write -1 to both; it would
  // otherwise still show the previous case's 2 and 3.
  int start = 0;
  int end = 0;

  struct Case {
    const char* what;
    QAccessible::TextBoundaryType type;
    int which;  // -1 before, 0 at, 1 after
    int offset;
    QString text;
    int start;
    int end;
  };
  const Case cases[] = {
      {"a cell", QAccessible::CharBoundary, 0, 1, QStringLiteral("2"), 1, 2},
      {"the cell before", QAccessible::CharBoundary, -1, 1, QStringLiteral("1"), 0, 1},
      {"the cell after", QAccessible::CharBoundary, 1, 1, QStringLiteral("+"), 2, 3},
      {"nothing before the first", QAccessible::CharBoundary, -1, 0, QString(), -1, -1},
      {"a row's end", QAccessible::CharBoundary, 0, Offset(columns, 0), QStringLiteral("\n"),
       Offset(columns, 0), Offset(columns, 0) + 1},
      {"a combining mark", QAccessible::CharBoundary, 0, Offset(3, 2), QString(QChar(0x301)),
       Offset(3, 2), Offset(3, 2) + 1},
      {"a word", QAccessible::WordBoundary, 0, Offset(2, 1), QStringLiteral("46"), Offset(1, 1),
       Offset(3, 1)},
      {"the word after", QAccessible::WordBoundary, 1, 0, QStringLiteral("+"), 2, 3},
      {"a line", QAccessible::LineBoundary, 0, Offset(5, 1), row1, Offset(0, 1), Offset(0, 2)},
      {"the line before", QAccessible::LineBoundary, -1, Offset(0, 2), row1, Offset(0, 1),
       Offset(0, 2)},
      {"the line after", QAccessible::LineBoundary, 1, Offset(4, 0), row1, Offset(0, 1),
       Offset(0, 2)},
  };
  for (const Case& c : cases) {
    const QString text = c.which < 0    ? Text()->textBeforeOffset(c.offset, c.type, &start, &end)
                         : c.which == 0 ? Text()->textAtOffset(c.offset, c.type, &start, &end)
                                        : Text()->textAfterOffset(c.offset, c.type, &start, &end);
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(start, c.start) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
}

TEST_F(AccessibleScreenTest, EventsTellWhatChanged) {
  // The reader's copy, taken before the first key. From here it changes through Apply alone, never
  // by reading the screen again.
  QString mirror = All();
  Type("1+2");
  ASSERT_EQ(Of(QAccessible::TextUpdated).size(), 3U);
  EXPECT_EQ(Of(QAccessible::TextUpdated)[2].inserted, QStringLiteral("2"));
  EXPECT_EQ(Of(QAccessible::TextUpdated)[2].position, 2);
  ASSERT_EQ(Of(QAccessible::TextCaretMoved).size(), 3U);
  EXPECT_EQ(Of(QAccessible::TextCaretMoved)[2].position, 3);

  Apply(events, mirror);
  events.clear();
  Type("\r");
  // The result is told as it is printed, and the caret's move to the next row.
  ASSERT_EQ(Of(QAccessible::TextUpdated).size(), 1U);
  EXPECT_EQ(Of(QAccessible::TextUpdated)[0].inserted, QStringLiteral("3"));
  EXPECT_EQ(Of(QAccessible::TextUpdated)[0].position, Offset(1, 1));
  ASSERT_EQ(Of(QAccessible::TextCaretMoved).size(), 1U);
  EXPECT_EQ(Of(QAccessible::TextCaretMoved)[0].position, Offset(2, 1));

  // Editing inside a line, then enough lines to scroll: the events keep a copy whole.
  Type("1234");
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  Type("\b");
  Key(Qt::Key_Insert);
  Key(Qt::Key_Delete);
  Type("\r");
  // Each round adds an expression row and a result row, 16 rows in all, to push the text past the
  // bottom of the grid.
  for (int i = 0; i < 8; ++i)
    Type(QStringLiteral("%1*3\r").arg(i));
  Apply(events, mirror);
  EXPECT_EQ(mirror, All());

  // Once the rows scroll, a new row is the top row gone and the new row added: the new row is
  // all a reader hears. The first key after a result starts a row, and so does the result.
  events.clear();
  Type("9\r");
  const auto row = [&](const QString& text) {
    return text + QString(Columns() - text.size(), u' ') + u'\n';
  };
  const std::vector<Recorded> removed = Of(QAccessible::TextRemoved);
  const std::vector<Recorded> inserted = Of(QAccessible::TextInserted);
  ASSERT_EQ(removed.size(), 2U);
  ASSERT_EQ(inserted.size(), 2U);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(removed[i].position, 0);
    EXPECT_EQ(removed[i].removed.size(), Columns() + 1);
    // With the top row already removed, the text is one row short, so the new row goes in at its
    // end.
    EXPECT_EQ(inserted[i].position, Offset(0, View().Rows() - 1));
  }
  EXPECT_EQ(inserted[0].inserted, row(QStringLiteral("9")));
  EXPECT_EQ(inserted[1].inserted, row(QStringLiteral(" 9")));
  // The 9 arrives as part of the inserted row and must not be told a second time as an update.
  EXPECT_TRUE(Of(QAccessible::TextUpdated).empty());
  Apply(events, mirror);
  EXPECT_EQ(mirror, All());
}

TEST_F(AccessibleScreenTest, ABlinkOrACodeThatReadsAlikeTellsNothing) {
  Type("1");
  events.clear();
  // The cell was blank and code 27 also reads as a space, so the text stays the same although the
  // board does not.
  window.GetCalculator().BoardForTesting().SetCell(Cell(4, 4), 27);
  auto* timer1 = window.findChild<QTimer*>(QStringLiteral("Timer1"));
  ASSERT_NE(timer1, nullptr);
  // Emits the timer's signal through the meta-object, since timeout is a private signal, and runs
  // its slots at once. Two ticks take the blink both ways.
  QMetaObject::invokeMethod(timer1, "timeout", Qt::DirectConnection);
  QMetaObject::invokeMethod(timer1, "timeout", Qt::DirectConnection);
  EXPECT_TRUE(events.empty());
}

// A grid of other rows is a new grid too, though every row keeps its length.
TEST_F(AccessibleScreenTest, ANewGridIsOneChangeOfTheWholeText) {
  window.show();
  Type("5");
  const struct {
    const char* what;
    QSize client;
    int columns;
    int rows;
  } cases[] = {
      {"more rows only", window.size() + QSize(0, 28), Columns(), View().Rows() + 2},
      {"other columns and rows", {240, 140}, 30, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString mirror = All();
    events.clear();
    window.resize(c.client);
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
    ASSERT_EQ(Columns(), c.columns);
    ASSERT_EQ(View().Rows(), c.rows);
    ASSERT_EQ(Of(QAccessible::TextUpdated).size(), 1U);
    EXPECT_EQ(Of(QAccessible::TextUpdated)[0].position, 0);
    Apply(events, mirror);
    EXPECT_EQ(mirror, All());
  }
}

TEST_F(AccessibleScreenTest, NothingIsSentWhileNobodyListens) {
  listeningNow = false;
  Type("1+2\r");
  Type("setb\r");
  EXPECT_TRUE(events.empty());

  // Listening again, only what changes from then on is told, from the first event on: here a
  // character from a key Qt does not know, which is one key press and no key down.
  listeningNow = true;
  QAccessible::setActive(true);
  // Read before the key, which moves the cursor on.
  const int locate = View().Locate();
  QKeyEvent unknownKey(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("7"));
  QCoreApplication::sendEvent(&window, &unknownKey);
  ASSERT_EQ(Of(QAccessible::TextUpdated).size(), 1U);
  EXPECT_EQ(Of(QAccessible::TextUpdated)[0].removed, QStringLiteral(" "));
  EXPECT_EQ(Of(QAccessible::TextUpdated)[0].inserted, QStringLiteral("7"));
  EXPECT_EQ(Of(QAccessible::TextUpdated)[0].position,
            Offset(locate % Columns(), locate / Columns()));
}

// Asking whether anyone listens makes Qt connect to the accessibility bus, which the window need
// not wait for before it is up: neither making it nor the events of its show ask, and once it is
// up what changed is told all the same.
TEST(AccessibleScreenStartTest, NothingAsksWhoListensUntilTheWindowIsUp) {
  static int asked = 0;
  // The static keeps its value if the test is run again in the same process.
  asked = 0;
  struct Counting : Listening {
    Counting() {
      // Replaces the hook that the base constructor has just set with one that counts; the base
      // destructor clears this one too.
      ScreenAnnouncer::SetAssistiveTechnologyForTesting(
          [] {
            ++asked;
            return listeningNow;
          },
          &Record);
    }
  } counting;
  std::vector<Recorded> recorded;
  // Set before the window is made, unlike in the fixture, so that anything told during
  // construction would be counted as well.
  recording = &recorded;
  QtCalcWindow window;
  EXPECT_EQ(asked, 0);

  // The show's pending resize runs the calculator's Resize, an event of its own.
  struct ShowWatch : QObject {
    // Stays -1 if no show event arrives, which the check for 0 below would catch.
    int askedAtShow = -1;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Show) askedAtShow = asked;
      // Lets the event go on to the window. A filter sees it first, so the count is taken before
      // the window handles its own show.
      return false;
    }
  } watch;
  window.installEventFilter(&watch);
  // Two columns of 8 pixels more, so the grid really changes and there is one update to tell.
  window.resize(window.width() + 16, window.height());
  window.show();
  EXPECT_EQ(watch.askedAtShow, 0);
  EXPECT_GT(asked, 0);
  ASSERT_EQ(recorded.size(), 1U);
  EXPECT_EQ(recorded[0].type, QAccessible::TextUpdated);

  recorded.clear();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
  QCoreApplication::sendEvent(&window, &key);
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded[0].type, QAccessible::TextUpdated);
  EXPECT_EQ(recorded[0].position, 0);
  EXPECT_EQ(recorded[0].inserted, QStringLiteral("5"));
}

}  // namespace
}  // namespace kalvoro
