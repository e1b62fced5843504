// kalvoro-headless [SCRIPT]: runs the calculator from a key script (standard input without one).
#include <QGuiApplication>
#include <QtGlobal>

#include <fstream>
#include <iostream>
#include <string_view>

#include "app/headless_script.h"

namespace {

// Qt's warnings about a desktop session that a script runner has no use for (no runtime folder,
// no display) would mix into the runner's own error output; keep only the serious ones.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc > 2 || (argc == 2 && std::string_view(argv[1]).starts_with("-"))) {
    std::cerr << "usage: kalvoro-headless [SCRIPT]\n";
    return kalvoro::HeadlessScript::kExitScriptError;
  }
  // The same drawing as the window, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  QGuiApplication application(argc, argv);

  kalvoro::HeadlessScript script(std::cout, std::cerr);
  if (argc == 1) return script.Run(std::cin);

  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "kalvoro-headless: cannot open script '" << argv[1] << "'\n";
    return kalvoro::HeadlessScript::kExitScriptError;
  }
  return script.Run(file);
}
