#include "qt/termination_signals.h"

#include <QSocketNotifier>

#include <utility>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#endif

namespace kalvoro {

#if defined(Q_OS_UNIX)
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kSignals);

// The handler may touch only these. [0] is written by the handler, [1] watched by the loop.
int g_sockets[2] = {-1, -1};
std::atomic<bool> g_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction g_previous[kSignalCount];
bool g_replaced[kSignalCount] = {};
bool g_installed = false;

void OnSignal(int signal) {
  if (g_pending.exchange(true)) {
    // The loop has not got to the first one and may never: end as the signal asks. The signal
    // is blocked while its handler runs, so it lands as soon as this returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    return;
  }
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_sockets[0], &byte, 1);
  errno = savedErrno;
}

bool MakeSockets() {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_sockets) != 0) return false;
  for (const int fd : g_sockets) {
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return true;
}

void CloseSockets() {
  for (int& fd : g_sockets) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace
#endif

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
#if defined(Q_OS_UNIX)
  if (g_installed || !MakeSockets()) return;
  g_pending = false;
  notifier_ = std::make_unique<QSocketNotifier>(g_sockets[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    g_replaced[i] = false;
    if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
    // A signal the program was started to ignore (nohup) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    g_replaced[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
  g_installed = installed_ = true;
#endif
}

TerminationSignals::~TerminationSignals() {
#if defined(Q_OS_UNIX)
  if (!installed_) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (g_replaced[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_replaced[i] = false;
  }
  notifier_.reset();
  CloseSockets();
  g_installed = false;
#endif
}

void TerminationSignals::Drain() {
#if defined(Q_OS_UNIX)
  char bytes[16];
  while (read(g_sockets[1], bytes, sizeof bytes) > 0) {
  }
  if (onSignal_) onSignal_();
  // Only now may another signal be taken as a request rather than a sign the loop is stuck.
  g_pending = false;
#endif
}

}  // namespace kalvoro
