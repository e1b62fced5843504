// The calculator program: the application and its one window. Closing the window, or the
// "exit" command, ends the event loop and with it the program.
#include <QApplication>

#include "platform/qt/qt_calc_window.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kalvoro"));
  kalvoro::QtCalcWindow window;
  // The "exit" command may already have ended the program while it loaded.
  if (window.ExitRequested()) return 0;
  window.show();
  return QApplication::exec();
}
