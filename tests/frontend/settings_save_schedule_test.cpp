#include "frontend/settings_save_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace kalvoro {
namespace {

using std::chrono::milliseconds;

// A front end's one-shot timer on a clock of its own, started as the schedule says, saving
// when it runs out.
class TimedHost {
 public:
  void Change() {
    if (const std::optional<milliseconds> delay = schedule_.Changed()) timerEnd_ = now_ + *delay;
  }
  void SaveNow() {
    saves_.push_back(now_);
    timerEnd_.reset();
    schedule_.Saved();
  }
  // The clock moves on a millisecond at a time, the timer running out on its way.
  void Wait(milliseconds time) {
    for (const milliseconds end = now_ + time; now_ < end;) {
      now_ += milliseconds(1);
      if (timerEnd_ && now_ >= *timerEnd_) SaveNow();
    }
  }
  const SettingsSaveSchedule& Schedule() const { return schedule_; }
  const std::vector<milliseconds>& Saves() const { return saves_; }

 private:
  SettingsSaveSchedule schedule_;
  milliseconds now_{0};
  std::optional<milliseconds> timerEnd_;
  std::vector<milliseconds> saves_;
};

TEST(SettingsSaveScheduleTest, OneSaveASecondAfterTheFirstChange) {
  TimedHost host;
  EXPECT_FALSE(host.Schedule().Pending());
  host.Change();
  EXPECT_TRUE(host.Schedule().Pending());
  host.Wait(milliseconds(400));
  host.Change();
  host.Change();
  host.Wait(milliseconds(2000));
  EXPECT_EQ(host.Saves(), std::vector<milliseconds>{milliseconds(1000)});
  EXPECT_FALSE(host.Schedule().Pending());
}

// A long paste of assignments changes the file every few milliseconds for seconds on end: the
// file is saved about every second meanwhile, never put off until the stream stops.
TEST(SettingsSaveScheduleTest, AStreamOfChangesIsSavedASecondAfterItsFirstUnsavedChange) {
  TimedHost host;
  host.Wait(milliseconds(5));
  for (int i = 0; i < 1000; ++i) {  // one change every 3 ms, 3 s in all
    host.Change();
    host.Wait(milliseconds(3));
  }
  host.Wait(milliseconds(2000));
  EXPECT_EQ(host.Saves(), (std::vector<milliseconds>{milliseconds(1005), milliseconds(2007),
                                                     milliseconds(3009)}));
}

// A save that comes another way (a close, exit, the debug window's reset) stops the timer: the
// next change waits a whole second again.
TEST(SettingsSaveScheduleTest, ASaveOfAnotherKindStartsTheWaitAgain) {
  TimedHost host;
  host.Change();
  host.Wait(milliseconds(900));
  host.SaveNow();
  host.Wait(milliseconds(500));
  EXPECT_EQ(host.Saves(), std::vector<milliseconds>{milliseconds(900)});
  host.Change();
  host.Wait(milliseconds(1500));
  EXPECT_EQ(host.Saves(), (std::vector<milliseconds>{milliseconds(900), milliseconds(2400)}));
}

}  // namespace
}  // namespace kalvoro
