// The main of every Qt test program: an application on the offscreen platform, so tests can make
// windows and render fonts without a display.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // Only the calculator's own ending may stop an event loop a test runs.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
