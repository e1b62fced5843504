/*
 * Exercises a debug window that keeps written texts in a core copy and builds Qt widgets only once
 * something asks for one. Writes go through the fixture's contents object, and the results are
 * read back from host. Changes to a built window reach its labels when events are processed, so
 * the tests write, check that nothing has moved, run the event loop and check again. The trace
 * text follows its own path and enters its box only through FillText1 or when the window is shown.
 * Building widgets requires a QApplication to exist already.
 */
#include "qt/qt_debug_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

namespace kalvoro {
namespace {

class QtDebugWindowTest : public ::testing::Test {
 protected:
  QtDebugWindowTest() { host.SetContents(&contents); }

  // Runs what is already queued on the event loop, which is when pending label changes are
  // applied; without this call the labels keep their old texts.
  static void ProcessEvents() { QCoreApplication::processEvents(); }

  // Must stay declared before contents, which is constructed from it; members are destroyed in
  // reverse, so contents also goes first.
  QtDebugWindow host{96};
  watch contents{host};
};

// Writes only reach the core's copy of the texts: nothing is built for them.
TEST_F(QtDebugWindowTest, WritesBuildNoWidgets) {
  EvaluationTrace trace;
  contents.AttachText1(trace);
  contents.SetTxtbWidth(u"22");
  contents.SetLabLocate(u"0");
  trace.TraceCall(u"1", 1);
  contents.Text1Changed();
  // Gives any deferred work its chance to run, so the checks below also cover a refresh that might
  // build the window late.
  ProcessEvents();
  // The two Created() answers are separate: the contents count as created while the host still has
  // no widgets.
  EXPECT_TRUE(contents.Created());
  EXPECT_FALSE(host.Created());
  EXPECT_EQ(host.LabelUpdates(), 0);
}

TEST_F(QtDebugWindowTest, ComesIntoBeingHiddenOnceAskedFor) {
  contents.SetTxtbWidth(u"22");
  EXPECT_FALSE(host.Created());
  const QWidget* window = host.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(host.Created());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("デバッグウィンドウ"));
  EXPECT_EQ(window->windowType(), Qt::Tool);  // not in the task bar
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  // 5580 x 7560 twips at 5940, 2250, fifteen twips a pixel; not resizable.
  EXPECT_EQ(window->size(), QSize(372, 504));
  // Equal minimum and maximum sizes are what pin the window to 372 x 504, that is 5580 / 15 by
  // 7560 / 15.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  // 5940 / 15 = 396 and 2250 / 15 = 150.
  EXPECT_EQ(window->pos(), QPoint(396, 150));
  EXPECT_EQ(host.Window(), window);  // built once
}

// Whichever control is asked for first, the whole window is built.
TEST_F(QtDebugWindowTest, AskingForAnyControlBuildsTheWindow) {
  const std::function<bool(QtDebugWindow&)> asks[] = {
      [](QtDebugWindow& h) { return h.LabLocate() != nullptr; },
      [](QtDebugWindow& h) { return h.TxtbWidth() != nullptr; },
      [](QtDebugWindow& h) { return h.TxtbHeight() != nullptr; },
      [](QtDebugWindow& h) { return h.Text1() != nullptr; },
      [](QtDebugWindow& h) { return h.Command1() != nullptr; },
      [](QtDebugWindow& h) {
        h.FillText1();
        return h.Text1() != nullptr;
      },
  };
  for (std::size_t i = 0; i < std::size(asks); ++i) {
    // A new host for each round, since a window built by one request would make the following ones
    // pass trivially.
    QtDebugWindow fresh(96);
    EXPECT_TRUE(asks[i](fresh)) << i;
    EXPECT_TRUE(fresh.Created()) << i;
    // Looks for the button whichever control was requested, to show that more than the requested
    // one was built.
    EXPECT_NE(fresh.Window()->findChild<QPushButton*>(), nullptr) << i;
  }
}

TEST_F(QtDebugWindowTest, HidingBuildsNothing) {
  contents.SetLabLocate(u"0");
  host.Hide();
  EXPECT_FALSE(host.Created());
}

// The labels show what was written before the window existed, without counting as updates.
TEST_F(QtDebugWindowTest, TakesTheTextsWrittenBeforeItWasBuilt) {
  EvaluationTrace trace;
  contents.AttachText1(trace);
  contents.SetLabLocate(u"7");
  contents.SetTxtbWidth(u"22");
  contents.SetTxtbHeight(u"13");
  trace.TraceCall(u"1+2", 1);
  contents.Text1Changed();
  ProcessEvents();
  // This call is the first to need a widget, so the window is built here and takes over the texts
  // already written.
  EXPECT_EQ(host.LabLocate()->text(), QStringLiteral("7"));
  EXPECT_EQ(host.TxtbWidth()->text(), QStringLiteral("22"));
  EXPECT_EQ(host.TxtbHeight()->text(), QStringLiteral("13"));
  EXPECT_EQ(host.LabelUpdates(), 0);
  // The trace is put in the box only when asked, as for a window built earlier.
  EXPECT_TRUE(host.Text1()->toPlainText().isEmpty());
  host.FillText1();
  EXPECT_EQ(host.Text1()->toPlainText(),
            QString::fromStdU16String(trace.Text()).replace(QStringLiteral("\r\n"), "\n"));
}

TEST_F(QtDebugWindowTest, HoldsTheControlsWithTheirFirstTexts) {
  const QWidget* window = host.Window();
  ASSERT_NE(window, nullptr);
  QStringList labels;
  // findChildren returns children in their stacking order, normally that of creation, so the
  // expected list also fixes the order in which the labels are made.
  for (const QLabel* label : window->findChildren<QLabel*>())
    labels << label->text();
  EXPECT_EQ(labels,
            (QStringList{"locateの値", "labLocate", "bWidth", "Label4", "bHeight", "Label4"}));
  EXPECT_EQ(host.LabLocate()->geometry().topLeft(), QPoint(80, 16));
  EXPECT_EQ(host.TxtbWidth()->geometry().topLeft(), QPoint(64, 40));
  EXPECT_EQ(host.TxtbHeight()->geometry().topLeft(), QPoint(64, 56));

  const auto* text1 = window->findChild<QPlainTextEdit*>();
  ASSERT_NE(text1, nullptr);
  EXPECT_TRUE(text1->isReadOnly());
  EXPECT_EQ(text1->geometry(), QRect(0, 80, 369, 377));
  const auto* command1 = window->findChild<QPushButton*>();
  ASSERT_NE(command1, nullptr);
  EXPECT_EQ(command1->text(), QStringLiteral("Command1"));
  EXPECT_FALSE(command1->isEnabled());
  const auto* text2 = window->findChild<QLineEdit*>();
  ASSERT_NE(text2, nullptr);
  EXPECT_EQ(text2->text(), QStringLiteral("Text2"));
}

TEST_F(QtDebugWindowTest, ManyWritesCostOneLabelUpdateAfterTheEvent) {
  // Build first: texts written before the window exists are taken over at construction and would
  // leave the update count at 0.
  ASSERT_NE(host.Window(), nullptr);
  for (int i = 0; i < 1000; ++i)
    contents.SetLabLocate(std::u16string(1, u'0' + i % 10));
  // No events have run since the loop, so the label still has its first text.
  EXPECT_EQ(host.LabelUpdates(), 0);
  EXPECT_EQ(host.LabLocate()->text(), QStringLiteral("labLocate"));
  ProcessEvents();
  EXPECT_EQ(host.LabelUpdates(), 1);
  // The last write has i = 999, and 999 % 10 gives "9"; the earlier values never reach the label.
  EXPECT_EQ(host.LabLocate()->text(), QStringLiteral("9"));

  // The size labels are refreshed together, each once.
  contents.SetTxtbWidth(u"40");
  contents.SetTxtbHeight(u"12");
  contents.SetTxtbWidth(u"41");
  ProcessEvents();
  // One update from before plus one each for width and height; the width was written twice but
  // only "41" is applied.
  EXPECT_EQ(host.LabelUpdates(), 3);
  EXPECT_EQ(host.TxtbWidth()->text(), QStringLiteral("41"));
  EXPECT_EQ(host.TxtbHeight()->text(), QStringLiteral("12"));

  // Writing what a label already shows replaces nothing.
  contents.SetLabLocate(u"9");
  contents.Text1Changed();
  ProcessEvents();
  EXPECT_EQ(host.LabelUpdates(), 3);
}

TEST_F(QtDebugWindowTest, IsNeverShown) {
  for (int i = 0; i < 50; ++i) {
    contents.SetLabLocate(u"1");
    contents.SetTxtbWidth(u"2");
    contents.Text1Changed();
    ProcessEvents();
  }
  // A direct refresh must not build the window either.
  host.Refresh();
  EXPECT_FALSE(host.Created());
  ASSERT_NE(host.Window(), nullptr);
  // The same writes again, now with widgets in place, because refreshing a built window must not
  // show it.
  for (int i = 0; i < 50; ++i) {
    contents.SetLabLocate(u"2");
    contents.Text1Changed();
    ProcessEvents();
  }
  EXPECT_FALSE(host.EverShown());
  EXPECT_FALSE(host.Window()->isVisible());
  // No native window was ever made for it, so nothing could map it.
  EXPECT_FALSE(host.Window()->testAttribute(Qt::WA_WState_Created));
}

TEST_F(QtDebugWindowTest, Text1IsTheTraceAndIsFilledOnlyWhenShownOrAsked) {
  EvaluationTrace trace;
  contents.AttachText1(trace);
  for (int i = 0; i < 200; ++i) {
    trace.TraceCall(u"1+2", 1);
    trace.WriteSeparator();
    contents.Text1Changed();
  }
  ProcessEvents();
  const QString expected = QString::fromStdU16String(trace.Text());
  // The full text, CR LF included, can be read from the host without going through the box, which
  // is still empty below.
  EXPECT_EQ(host.Text1PlainText(), expected);
  ASSERT_NE(host.Text1(), nullptr);
  EXPECT_TRUE(host.Text1()->toPlainText().isEmpty());

  // The box keeps lines of its own, without the CR.
  QString lines = expected;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  host.FillText1();
  EXPECT_EQ(host.Text1()->toPlainText(), lines);

  // Were the window ever shown, it would show the trace as it stands.
  trace.TraceCall(u"x", 1);
  contents.Text1Changed();
  // No events are processed between show() and the check, so the box has to be filled while show()
  // runs.
  host.Window()->show();
  lines = QString::fromStdU16String(trace.Text()).replace(QStringLiteral("\r\n"), "\n");
  EXPECT_EQ(host.Text1()->toPlainText(), lines);
  host.Window()->hide();
}

TEST_F(QtDebugWindowTest, Command1RunsItsHandlerOnlyWhenPressable) {
  int presses = 0;
  // Set before the button exists, so the host has to keep the handler until the window is built.
  // It captures a local by reference and must not run after this test ends.
  host.SetCommand1Handler([&] { ++presses; });
  contents.SetLabLocate(u"0");
  QPushButton* command1 = host.Command1();
  ASSERT_NE(command1, nullptr);
  // click() does nothing on a disabled button, and this one starts disabled, so the count stays 0
  // until it is enabled.
  command1->click();
  EXPECT_EQ(presses, 0);
  command1->setEnabled(true);
  command1->click();
  EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace kalvoro
