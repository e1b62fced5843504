// SIGTERM, SIGINT and SIGHUP as an ordinary event of Qt's event loop. A handler may do almost
// nothing, so it only writes a byte to a socket that the loop watches, and the loop then calls
// `onSignal`. A second signal before the loop has handled the first ends the program the default
// way, so a busy loop can still be stopped. Where there are no such signals this does nothing.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kalvoro {

class TerminationSignals : public QObject {
 public:
  // One at a time: a second one while another exists installs nothing.
  explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  // Puts the earlier handlers back.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool Installed() const { return installed_; }

 private:
  void Drain();

  std::function<void()> onSignal_;
  bool installed_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kalvoro
