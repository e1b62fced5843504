// kalvoro-headless [--settings FILE] [--scale RATIO] [--screen WxH[:X,Y,W,H]] [SCRIPT]: runs the
// calculator from a key script (standard input without one). With a settings file it starts from
// the file and writes it on close and exit; without one nothing is read or written. Pictures are
// drawn at the device pixel ratio RATIO, from 1 to 3; without it at the one Qt gives the screen,
// so QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS act as they do on the window. With a screen, a
// stored place is brought within its available area (the whole screen unless given) as the
// window brings it within its own. SIGTERM, SIGINT and SIGHUP save the settings as a close does
// and end the runner. Exit status 2 is a script error, a script that cannot be read or a command
// line the runner does not take, 3 output or a settings file that could not be written.
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/headless_script.h"
#include "app/version.h"
#include "qt/file_settings_store.h"
#include "qt/termination_signals.h"

namespace {

// Qt's warnings about a desktop session that a script runner has no use for (no runtime folder,
// no display) would mix into the runner's own error output; keep only the serious ones.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << '\n';
  }
}

constexpr std::string_view kUsage =
    "usage: kalvoro-headless [--settings FILE] [--scale RATIO] [--screen WxH[:X,Y,W,H]] [SCRIPT]\n"
    "       kalvoro-headless --help | --version\n";

constexpr std::string_view kHelp =
    "Runs the Kalvoro calculator from a key script: SCRIPT, or standard input without one.\n"
    "\n"
    "Options:\n"
    "  --settings FILE  start from the settings in FILE and write them on close and exit;\n"
    "                   without it nothing is read or written\n"
    "  --scale RATIO    draw pictures at the device pixel ratio RATIO, from 1 to 3; without\n"
    "                   it at the screen's (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS)\n"
    "  --screen WxH[:X,Y,W,H]\n"
    "                   put the window on a screen of W x H pixels whose available area (the\n"
    "                   part a window may lie on) is the whole screen, or the W x H pixels at\n"
    "                   X,Y: a stored place is brought within that area as the window does\n"
    "  -h, --help       show this help and exit\n"
    "  -v, --version    show the version and exit\n"
    "\n"
    "SIGTERM, SIGINT and SIGHUP end it between two lines, saving the settings as a close does.\n"
    "\n"
    "Exit status: 0 when the script ran to its end or a signal's save succeeded, 2 after a\n"
    "script error, a script that cannot be read or a bad command line, 3 when the output or the\n"
    "settings file could not be written.\n";

struct RunnerOptions {
  const char* settingsPath = nullptr;
  const char* scriptPath = nullptr;
  std::optional<double> scale;
  std::optional<kalvoro::PixelRect> availableArea;
  bool help = false;
  bool version = false;
};

std::optional<double> ParseScale(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || !(value >= 1 && value <= 3)) return std::nullopt;
  return value;
}

// The largest screen side: X11 keeps a screen's size in 16 bits.
constexpr int kMaxScreenSide = 65535;

// N numbers from 0 to kMaxScreenSide, `separator` between each two, and nothing else.
template <std::size_t N>
std::optional<std::array<int, N>> ParseNumbers(std::string_view text, char separator) {
  std::array<int, N> numbers{};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < N; ++i) {
    const auto [ptr, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc() || numbers[i] < 0 || numbers[i] > kMaxScreenSide) return std::nullopt;
    const bool last = i + 1 == N;
    if (last ? ptr != end : ptr == end || *ptr != separator) return std::nullopt;
    at = ptr + 1;
  }
  return numbers;
}

// WxH, or WxH:X,Y,W,H with the area inside the screen: the available area.
std::optional<kalvoro::PixelRect> ParseScreen(std::string_view text) {
  const std::size_t colon = text.find(':');
  const auto screen = ParseNumbers<2>(text.substr(0, colon), 'x');
  if (!screen || (*screen)[0] < 1 || (*screen)[1] < 1) return std::nullopt;
  const kalvoro::PixelRect whole{0, 0, (*screen)[0], (*screen)[1]};
  if (colon == std::string_view::npos) return whole;
  const auto area = ParseNumbers<4>(text.substr(colon + 1), ',');
  if (!area) return std::nullopt;
  const auto [left, top, width, height] = *area;
  if (width < 1 || height < 1 || left + width > whole.width || top + height > whole.height) {
    return std::nullopt;
  }
  return kalvoro::PixelRect{left, top, width, height};
}

// `before`, the argument in quotes, then `after`.
std::string AboutArgument(std::string_view before, std::string_view argument,
                          std::string_view after) {
  return std::string(before).append(kalvoro::QuoteInput(argument)).append(after);
}

// Why the command line is refused, or nothing. Every argument is checked before --help or
// --version is answered, so that a mistyped command line is never taken for a good one.
std::optional<std::string> ParseArguments(int argc, char** argv, RunnerOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version" || argument == "-v") {
      options.version = true;
    } else if (argument == "--settings" || argument == "--scale" || argument == "--screen") {
      if (i + 1 == argc) return AboutArgument("option ", argument, " needs a value");
      const char* value = argv[++i];
      const bool given = argument == "--settings" ? options.settingsPath != nullptr
                         : argument == "--scale"  ? options.scale.has_value()
                                                  : options.availableArea.has_value();
      if (given) return AboutArgument("option ", argument, " is given twice");
      if (argument == "--settings") {
        options.settingsPath = value;
      } else if (argument == "--scale") {
        options.scale = ParseScale(value);
        if (!options.scale) return "the scale is a ratio from 1 to 3";
      } else {
        options.availableArea = ParseScreen(value);
        if (!options.availableArea) {
          return AboutArgument(
              "the screen is WxH or WxH:X,Y,W,H, sides from 1 to 65535 pixels "
              "and the area within the screen, not ",
              value, "");
        }
      }
    } else if (argument.starts_with("-")) {
      return AboutArgument("unknown option ", argument, "");
    } else if (options.scriptPath != nullptr) {
      return AboutArgument("one script at most: ", argument, " is a second");
    } else {
      options.scriptPath = argv[i];
    }
  }
  return std::nullopt;
}

int Answer(std::string_view text) {
  std::cout << text << std::flush;
  if (std::cout) return kalvoro::HeadlessScript::kExitOk;
  std::cerr << "kalvoro-headless: the output could not be written\n";
  return kalvoro::HeadlessScript::kExitWriteFailed;
}

// A process started with 0, 1 or 2 closed would give that number to the next file it opens (the
// script, the settings file's temporary) and write its output or errors into it. Each closed one
// gets /dev/null open the wrong way, so that reading the script or writing the output fails as
// it would have on the closed one, and is reported.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int opened = open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (opened > fd) close(opened);
  }
}

// Why `fd` cannot give a script, found before anything runs: a folder, or a descriptor open for
// writing only.
std::optional<int> ScriptReadError(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return errno;
  if ((flags & O_ACCMODE) == O_WRONLY) return EBADF;
  return std::nullopt;
}

int RefuseScript(std::string_view source, int error) {
  std::cout.flush();
  std::cerr << "kalvoro-headless: cannot read " << source << ": " << std::strerror(error) << '\n';
  return kalvoro::HeadlessScript::kExitScriptError;
}

// Feeds the script to the runner from the event loop, which also takes the termination signals:
// a piece is read when the descriptor has one, and its lines run for a short slice of time at
// most before the loop gets a turn, so that a signal waits for one line, not for the whole
// script.
class ScriptFeed {
 public:
  ScriptFeed(int fd, std::string source, kalvoro::HeadlessScript& script)
      : fd_(fd), source_(std::move(source)), script_(script), notifier_(fd, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { ReadPiece(); });
  }

  // No line runs after this.
  void Stop() {
    stopped_ = true;
    notifier_.setEnabled(false);
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;
  static constexpr std::chrono::milliseconds kSlice{20};

  void ReadPiece() {
    notifier_.setEnabled(false);
    const std::size_t held = pending_.size();
    pending_.resize(held + kPieceBytes);
    const ssize_t got = read(fd_, pending_.data() + held, kPieceBytes);
    const int error = errno;
    pending_.resize(held + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0) {
      if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) {
        notifier_.setEnabled(true);
        return;
      }
      return End(RefuseScript(source_, error));
    }
    if (got == 0) atEnd_ = true;
    RunLines();
  }

  void RunLines() {
    const auto until = std::chrono::steady_clock::now() + kSlice;
    for (;;) {
      if (stopped_) return;
      const std::size_t lineEnd = pending_.find('\n', start_);
      if (lineEnd == std::string::npos) break;
      const std::string_view line(pending_.data() + start_, lineEnd - start_);
      start_ = lineEnd + 1;
      if (const std::optional<int> status = script_.RunLine(line)) return End(*status);
      if (std::chrono::steady_clock::now() >= until) {
        QTimer::singleShot(0, &notifier_, [this] { RunLines(); });
        return;
      }
    }
    pending_.erase(0, start_);
    start_ = 0;
    if (!atEnd_) {
      notifier_.setEnabled(true);
      return;
    }
    // A last line without its line end is a line.
    if (!pending_.empty()) {
      const std::string last = std::exchange(pending_, {});
      if (const std::optional<int> status = script_.RunLine(last)) return End(*status);
    }
    End(script_.Finish());
  }

  void End(int status) {
    Stop();
    QCoreApplication::exit(status);
  }

  int fd_;
  std::string source_;
  kalvoro::HeadlessScript& script_;
  QSocketNotifier notifier_;
  std::string pending_;
  std::size_t start_ = 0;  // where the next line starts in pending_
  bool atEnd_ = false;
  bool stopped_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  FillClosedStandardDescriptors();
#ifdef SIGPIPE
  // A reader that went away is an output error for the runner to report, not a silent end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::ios::sync_with_stdio(false);
  RunnerOptions options;
  if (const std::optional<std::string> refusal = ParseArguments(argc, argv, options)) {
    std::cerr << "kalvoro-headless: " << *refusal << '\n' << kUsage;
    return kalvoro::HeadlessScript::kExitScriptError;
  }
  if (options.help) return Answer(std::string(kUsage).append(1, '\n').append(kHelp));
  if (options.version) {
    return Answer(std::string("kalvoro-headless ").append(kalvoro::kVersion).append(1, '\n'));
  }
  // Before the settings are read: a script that cannot be read runs nothing.
  const std::string source = options.scriptPath
                                 ? "script " + kalvoro::QuoteInput(options.scriptPath)
                                 : std::string("standard input");
  const int scriptFd =
      options.scriptPath ? open(options.scriptPath, O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  if (scriptFd < 0) return RefuseScript(source, errno);
  if (const std::optional<int> error = ScriptReadError(scriptFd)) {
    return RefuseScript(source, *error);
  }

  // The same drawing as the window, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  // The arguments are all the runner's own: Qt must not take a settings file or a script named
  // like one of its options for that option.
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);

  std::optional<kalvoro::FileSettingsStore> settings;
  if (options.settingsPath) settings.emplace(QString::fromLocal8Bit(options.settingsPath));
  std::optional<double> scale = options.scale;
  if (!scale) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    scale = screen ? screen->devicePixelRatio() : 1.0;
  }
  kalvoro::HeadlessScript script(std::cout, std::cerr, settings ? &*settings : nullptr, *scale,
                                 options.availableArea);
  for (const std::string& notice :
       {script.SettingsLoad().FirstRunNotice(), script.SettingsLoad().DamageNotice()}) {
    if (!notice.empty()) std::cerr << "kalvoro-headless: " << notice << '\n';
  }

  ScriptFeed feed(scriptFd, source, script);
  // As the window: the settings are saved on the way out.
  const kalvoro::TerminationSignals termination([&feed, &script] {
    feed.Stop();
    QCoreApplication::exit(script.Terminate());
  });
  return QGuiApplication::exec();
}
