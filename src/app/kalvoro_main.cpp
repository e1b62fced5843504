// The calculator program: the application and its one window. Closing the window, or the
// "exit" command, ends the event loop and with it the program. A request to terminate takes the
// window's closing steps, so the settings are saved, but ends even when they cannot be: the
// session that sent it may not wait for an answer.
#include <QApplication>

#include "qt/file_settings_store.h"
#include "qt/qt_calc_window.h"
#include "qt/termination_signals.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kalvoro"));
  kalvoro::FileSettingsStore settings(kalvoro::DefaultSettingsLocation());
  kalvoro::QtCalcWindow window(settings);
  // The "exit" command may already have ended the program while it loaded.
  if (window.ExitRequested()) return 0;
  const kalvoro::TerminationSignals termination([&window] { window.CloseWithoutAsking(); });
  window.show();
  return QApplication::exec();
}
