// The delayed save of the settings over a Qt timer: a change starts it unless it runs already,
// and any save, or the program's end, stops it.
#pragma once

#include <QTimer>

#include <functional>

#include "frontend/settings_save_schedule.h"

class QObject;

namespace kalvoro {

class SettingsSaveTimer {
 public:
  // The timer is a child of `parent`, named SettingsSave; `save` writes the settings, and must
  // stop this through Saved().
  SettingsSaveTimer(QObject& parent, std::function<void()> save);

  // What the settings file holds has changed.
  void Changed();
  // The settings were saved, by the timer or any other way, or never will be.
  void Saved();
  // Whether a change waits for the timer.
  bool Pending() const { return schedule_.Pending(); }

 private:
  SettingsSaveSchedule schedule_;
  QTimer timer_;
};

}  // namespace kalvoro
