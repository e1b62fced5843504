// map_timer PROGRAM [ARGUMENT...]: starts PROGRAM and prints the milliseconds until it maps a
// top-level window on $DISPLAY, then the milliseconds of CPU its threads had used by then (-1
// where Linux's per-thread scheduler figures are not there), then kills it. The watch on the root
// window is set before the program starts, so a window mapped at once is not missed. Exit status 1
// when no window came within ten seconds or the program could not start.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kConnectAttempts = 100;
constexpr useconds_t kConnectPauseUs = 20000;

// Waits for the first MapNotify of a window that is not override-redirect (no tooltip or menu).
bool WaitForMap(xcb_connection_t* connection, std::chrono::steady_clock::time_point deadline) {
  pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                          !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
      std::free(event);
      if (mapped) return true;
    }
    if (xcb_connection_has_error(connection)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    poll(&fd, 1, static_cast<int>(left.count()));
  }
}

// The CPU time of every thread of `process` so far, from the nanoseconds on a CPU that each
// thread's schedstat begins with; negative when they cannot be read.
double CpuMilliseconds(pid_t process) {
  const std::string tasks = "/proc/" + std::to_string(process) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return -1;
  unsigned long long nanoseconds = 0;
  bool any = false;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = tasks + "/" + entry->d_name + "/schedstat";
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      unsigned long long onCpu = 0;
      if (std::fscanf(file, "%llu", &onCpu) == 1) {
        nanoseconds += onCpu;
        any = true;
      }
      std::fclose(file);
    }
  }
  closedir(folder);
  return any ? static_cast<double>(nanoseconds) / 1e6 : -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: map_timer PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  // A server that has just started may not take connections yet; the clock starts later.
  xcb_connection_t* connection = nullptr;
  for (int attempt = 0;; ++attempt) {
    connection = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(connection)) break;
    xcb_disconnect(connection);
    if (attempt == kConnectAttempts) {
      std::fprintf(stderr, "map_timer: no X display\n");
      return 1;
    }
    usleep(kConnectPauseUs);
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_request_check(
      connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  if (child < 0) return 1;
  const bool mapped = WaitForMap(connection, start + std::chrono::milliseconds(kTimeoutMs));
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  const double cpu = mapped ? CpuMilliseconds(child) : -1;
  // Killed outright, so that the program saves nothing and every run starts alike.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  xcb_disconnect(connection);
  if (!mapped) {
    std::fprintf(stderr, "map_timer: %s mapped no window\n", argv[1]);
    return 1;
  }
  std::printf("%.3f %.3f\n", elapsed.count(), cpu);
  return 0;
}
