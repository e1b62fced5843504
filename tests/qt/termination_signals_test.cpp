#include "qt/termination_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "qt/qt_calc_window.h"
#include "support/recording_settings_store.h"

namespace kalvoro {
namespace {

#if defined(Q_OS_UNIX)

// Runs the event loop until `done` holds or, should it never, for a few seconds.
bool ProcessEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more, so that a condition met in the last pass counts even when the time is up.
  return done();
}

TEST(TerminationSignalsTest, EachSignalClosesTheWindowWhichSavesAndEnds) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    RecordingSettingsStore settings;
    QtCalcWindow window(settings);
    // Declared after the window, so it is destroyed first and its callback never outlives the
    // window it closes.
    const TerminationSignals termination([&window] { window.close(); });
    ASSERT_TRUE(termination.Installed());

    ASSERT_EQ(std::raise(signal), 0);
    // The handler only noted it; the window closes in the event loop.
    EXPECT_EQ(settings.writes, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return window.GetCalculator().Ended(); }));
    EXPECT_EQ(settings.writes, 1);
    EXPECT_TRUE(window.ExitRequested());
  }
}

// As the program is wired: a signal closes the window without asking, and a save that failed
// ends the event loop with a status that says the settings were lost, and a line on stderr.
TEST(TerminationSignalsTest, ASignalWhoseSaveFailsEndsWithAFailingStatus) {
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "saved" : "not saved");
    RecordingSettingsStore settings;
    settings.writable = writable;
    QtCalcWindow window(settings);
    const TerminationSignals termination([&window] { window.CloseWithoutAsking(); });
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    // Should the loop not end, this ends it with a status no case expects instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    testing::internal::CaptureStderr();
    const int status = QCoreApplication::exec();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(window.GetCalculator().Ended());
    if (writable) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(status, SaveFailureNotice::kExitNotSaved);
      EXPECT_NE(SaveFailureNotice::kExitNotSaved, 0);
      EXPECT_EQ(err, std::string("kalvoro: the settings file could not be written: ") +
                         RecordingSettingsStore::kRefusedWrite +
                         "\nkalvoro: ended without saving the settings: " +
                         RecordingSettingsStore::kRefusedWrite + "\n");
    }
  }
}

TEST(TerminationSignalsTest, SignalsTakenOneAtATimeEachReachTheLoop) {
  int calls = 0;
  const TerminationSignals termination([&calls] { ++calls; });
  // Each signal must reach the loop before the next is raised, since a second one still waiting
  // would end the program.
  for (int expected = 1; expected <= 3; ++expected) {
    std::raise(SIGTERM);
    EXPECT_TRUE(ProcessEventsUntil([&] { return calls == expected; }));
  }
}

TEST(TerminationSignalsTest, OnlyOneInstallsAndTheEarlierHandlersComeBack) {
  // Static because a lambda that captures cannot become a signal handler.
  static volatile std::sig_atomic_t earlier = 0;
  const auto previous = std::signal(SIGTERM, [](int) { earlier = 1; });
  {
    int calls = 0;
    const TerminationSignals first([&calls] { ++calls; });
    const TerminationSignals second([] { ADD_FAILURE() << "a second instance must not install"; });
    EXPECT_TRUE(first.Installed());
    EXPECT_FALSE(second.Installed());
    std::raise(SIGTERM);
    EXPECT_TRUE(ProcessEventsUntil([&] { return calls == 1; }));
    EXPECT_EQ(earlier, 0);
  }
  std::raise(SIGTERM);
  EXPECT_EQ(earlier, 1);
  std::signal(SIGTERM, previous);

  // Once the first is gone another may install.
  const TerminationSignals again([] {});
  EXPECT_TRUE(again.Installed());
}

TEST(TerminationSignalsTest, ASignalTheProgramWasStartedToIgnoreStaysIgnored) {
  const auto previous = std::signal(SIGHUP, SIG_IGN);
  int calls = 0;
  {
    const TerminationSignals termination([&calls] { ++calls; });
    std::raise(SIGHUP);
    // There is no event to wait for, so a few passes give a wrongly taken signal its chance to
    // reach the callback.
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }
  EXPECT_EQ(calls, 0);
  std::signal(SIGHUP, previous);
}

TEST(TerminationSignalsDeathTest, ASecondSignalBeforeTheLoopTookTheFirstEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Were the second signal only noted, the child would reach _Exit(0) and fail the match on
  // SIGTERM.
  EXPECT_EXIT(
      {
        const TerminationSignals termination([] {});
        std::raise(SIGTERM);
        std::raise(SIGTERM);  // the loop never ran: it may be stuck
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

#else

TEST(TerminationSignalsTest, InstallsNothingWithoutPosixSignals) {
  const TerminationSignals termination([] {});
  EXPECT_FALSE(termination.Installed());
}

#endif

}  // namespace
}  // namespace kalvoro
