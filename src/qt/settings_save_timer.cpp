#include "qt/settings_save_timer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace kalvoro {

SettingsSaveTimer::SettingsSaveTimer(QObject& parent, std::function<void()> save)
    : timer_(&parent) {
  // Requests within the second are one save; a later request does not put it off.
  timer_.setObjectName(QStringLiteral("SettingsSave"));
  timer_.setSingleShot(true);
  timer_.setInterval(SettingsSaveSchedule::kDelay);
  QObject::connect(&timer_, &QTimer::timeout, &parent, std::move(save));
}

void SettingsSaveTimer::Changed() {
  if (const std::optional<std::chrono::milliseconds> delay = schedule_.Changed()) {
    timer_.start(*delay);
  }
}

void SettingsSaveTimer::Saved() {
  timer_.stop();
  schedule_.Saved();
}

}  // namespace kalvoro
