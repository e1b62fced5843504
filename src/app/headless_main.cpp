// kalvoro-headless [--settings FILE] [--scale RATIO] [SCRIPT]: runs the calculator from a key
// script (standard input without one). With a settings file it starts from the file and writes
// it on close and exit; without one nothing is read or written. Pictures are drawn at the device
// pixel ratio RATIO, from 1 to 3; without it at the one Qt gives the screen, so QT_SCALE_FACTOR
// and QT_SCREEN_SCALE_FACTORS act as they do on the window. Exit status 2 is a script error, 3
// output or a settings file that could not be written.
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#include <charconv>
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

constexpr const char* kUsage =
    "usage: kalvoro-headless [--settings FILE] [--scale RATIO] [SCRIPT]\n";

std::optional<double> ParseScale(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || !(value >= 1 && value <= 3)) return std::nullopt;
  return value;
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
  std::optional<double> scale;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--settings" && i + 1 < argc && settingsPath == nullptr) {
      settingsPath = argv[++i];
    } else if (argument == "--scale" && i + 1 < argc && !scale) {
      scale = ParseScale(argv[++i]);
      if (!scale) {
        std::cerr << "kalvoro-headless: the scale is a ratio from 1 to 3\n" << kUsage;
        return kalvoro::HeadlessScript::kExitScriptError;
      }
    } else if (!argument.starts_with("-") && scriptPath == nullptr) {
      scriptPath = argv[i];
    } else {
      std::cerr << kUsage;
      return kalvoro::HeadlessScript::kExitScriptError;
    }
  }
  // The same drawing as the window, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  QGuiApplication application(argc, argv);

  std::optional<kalvoro::FileSettingsStore> settings;
  if (settingsPath) settings.emplace(QString::fromLocal8Bit(settingsPath));
  if (!scale) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    scale = screen ? screen->devicePixelRatio() : 1.0;
  }
  kalvoro::HeadlessScript script(std::cout, std::cerr, settings ? &*settings : nullptr, *scale);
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
