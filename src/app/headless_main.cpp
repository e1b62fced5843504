// kalvoro-headless [--settings FILE] [SCRIPT]: runs the calculator from a key script (standard
// input without one). With a settings file it starts from the file and writes it on close and
// exit; without one nothing is read or written. Exit status 2 is a script error, 3 output or a
// settings file that could not be written.
#include <QGuiApplication>
#include <QtGlobal>

#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/headless_script.h"
#include "qt/file_settings_store.h"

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
#ifdef SIGPIPE
  // A reader that went away is an output error for the runner to report, not a silent end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::ios::sync_with_stdio(false);
  const char* settingsPath = nullptr;
  const char* scriptPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--settings" && i + 1 < argc && settingsPath == nullptr) {
      settingsPath = argv[++i];
    } else if (!argument.starts_with("-") && scriptPath == nullptr) {
      scriptPath = argv[i];
    } else {
      std::cerr << "usage: kalvoro-headless [--settings FILE] [SCRIPT]\n";
      return kalvoro::HeadlessScript::kExitScriptError;
    }
  }
  // The same drawing as the window, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  QGuiApplication application(argc, argv);

  std::optional<kalvoro::FileSettingsStore> settings;
  if (settingsPath) settings.emplace(QString::fromLocal8Bit(settingsPath));
  kalvoro::HeadlessScript script(std::cout, std::cerr, settings ? &*settings : nullptr);
  const std::string notice = script.SettingsLoad().FirstRunNotice();
  if (!notice.empty()) std::cerr << "kalvoro-headless: " << notice << '\n';
  if (scriptPath == nullptr) return script.Run(std::cin);

  std::ifstream file(scriptPath, std::ios::binary);
  if (!file) {
    std::cerr << "kalvoro-headless: cannot open script '" << scriptPath << "'\n";
    return kalvoro::HeadlessScript::kExitScriptError;
  }
  return script.Run(file);
}
