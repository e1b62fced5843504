// Peak memory of the headless runner and of the real window, each in a process of its own: the
// runner at its first size and at the largest client, without a picture, and the window beside
// a bare widget of the same size, whose backing store any window has, at the largest client and
// at the first size (what the calculator costs whatever its size). Run it by hand; the window's
// figures need an X display (xvfb-run -a memory_bench).
#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qt/qt_calc_window.h"

namespace {

constexpr int kLargest = 8192;
constexpr int kFirstWidth = 178;
constexpr int kFirstHeight = 186;

// Lets the window system show and paint the window at its size.
void Settle() {
  for (int i = 0; i < 50; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
}

int ShowWindow(int argc, char** argv, bool calculator, bool largest) {
  QApplication application(argc, argv);
  const int width = largest ? kLargest : kFirstWidth;
  const int height = largest ? kLargest : kFirstHeight;
  if (calculator) {
    kalvoro::QtCalcWindow window;
    window.resize(width, height);
    window.show();
    Settle();
  } else {
    QWidget widget;
    widget.resize(width, height);
    widget.show();
    Settle();
  }
  return 0;
}

// Runs a program with `input` on its standard input and its output thrown away; the peak
// resident memory it reached, in MiB.
std::optional<double> PeakMiB(const std::vector<std::string>& arguments, const std::string& input,
                              const std::vector<std::string>& extraEnvironment) {
  int in[2];
  if (pipe(in) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment(extraEnvironment);
  for (char** e = environ; *e; ++e)
    environment.emplace_back(*e);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& e : environment)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (spawned != 0) {
    close(in[1]);
    return std::nullopt;
  }
  if (!input.empty()) {
    const ssize_t written = write(in[1], input.data(), input.size());
    (void)written;
  }
  close(in[1]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void Print(const char* label, std::optional<double> mib) {
  if (mib) {
    std::printf("%-44s %8.1f MiB\n", label, *mib);
  } else {
    std::printf("%-44s   failed\n", label);
  }
}

void PrintDifference(const char* label, std::optional<double> a, std::optional<double> b) {
  if (a && b) std::printf("%-44s %+8.1f MiB (goal: within 16)\n", label, *a - *b);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "--window") return ShowWindow(argc, argv, true, true);
  if (mode == "--widget") return ShowWindow(argc, argv, false, true);
  if (mode == "--first-window") return ShowWindow(argc, argv, true, false);
  if (mode == "--first-widget") return ShowWindow(argc, argv, false, false);

  const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen", "QT_SCALE_FACTOR=1"};
  const std::string headless = KALVORO_HEADLESS;
  const std::optional<double> first = PeakMiB({headless}, "", offscreen);
  const std::optional<double> largest = PeakMiB({headless}, "resize 8192 8192\n", offscreen);
  Print("kalvoro-headless at 178 x 186", first);
  Print("kalvoro-headless after resize 8192 8192", largest);
  PrintDifference("  largest less first", largest, first);

  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("the window at 8192 x 8192: no X display (run under xvfb-run -a)\n");
    return 0;
  }
  const std::vector<std::string> x = {"QT_QPA_PLATFORM=xcb", "QT_SCALE_FACTOR=1"};
  const std::optional<double> window = PeakMiB({argv[0], "--window"}, "", x);
  const std::optional<double> widget = PeakMiB({argv[0], "--widget"}, "", x);
  const std::optional<double> firstWindow = PeakMiB({argv[0], "--first-window"}, "", x);
  const std::optional<double> firstWidget = PeakMiB({argv[0], "--first-widget"}, "", x);
  Print("the window at 8192 x 8192", window);
  Print("a bare widget at 8192 x 8192", widget);
  PrintDifference("  window less widget", window, widget);
  Print("the window at 178 x 186", firstWindow);
  Print("a bare widget at 178 x 186", firstWidget);
  if (window && widget && firstWindow && firstWidget) {
    std::printf("%-44s %+8.1f MiB\n", "  window less widget, at 178 x 186",
                *firstWindow - *firstWidget);
    std::printf("%-44s %+8.1f MiB\n", "  what the largest size adds to that",
                (*window - *widget) - (*firstWindow - *firstWidget));
  }
  return 0;
}
