#include "frontend/save_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvoro {
namespace {

constexpr char16_t kTitle[] = u"Kalvoro v1.00 (16進数)";

// The last write decides: the mark stays through any number of failures and goes with the
// first write that succeeds, whichever save made it. A save that kept the old file aside is no
// failure, but the copy's mark stays from then on.
TEST(SaveFailureTest, TheTitleIsMarkedWhileTheLastSaveFailed) {
  SaveFailure failure;
  EXPECT_EQ(failure.Title(kTitle), kTitle);
  const std::u16string title = kTitle;
  struct Step {
    SettingsWriteResult result;
    bool marked;
    std::u16string title;
  };
  const Step steps[] = {
      {SettingsWriteResult::Failure("disk full"), true, title + u" - 保存できません"},
      {SettingsWriteResult::Failure("read-only folder"), true, title + u" - 保存できません"},
      {SettingsWriteResult::Success(), false, title},
      {{.written = true, .reason = {}, .keptAsideAs = "set.ini.unreadable"},
       false,
       title + u" - 設定ファイル破損"},
      {SettingsWriteResult::Success(), false, title + u" - 設定ファイル破損"},
      {SettingsWriteResult::Failure("gone"), true, title + u" - 設定ファイル破損 - 保存できません"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.result.reason);
    failure.Noted(step.result);
    EXPECT_EQ(failure.LastSaveFailed(), step.marked);
    EXPECT_EQ(failure.Title(kTitle), step.title);
    EXPECT_EQ(failure.Reason(), step.result.reason);
  }
  // A new title from the calculator keeps the marks.
  EXPECT_EQ(failure.Title(u"Kalvoro v1.00 (2進数)"),
            u"Kalvoro v1.00 (2進数) - 設定ファイル破損 - 保存できません");
}

// A save that failed after it moved the old file aside still leaves the copy to mark.
TEST(SaveFailureTest, ACopyKeptAsideByAFailedSaveIsMarkedToo) {
  SaveFailure failure;
  SettingsWriteResult result = SettingsWriteResult::Failure("disk full");
  result.keptAsideAs = "set.ini.unreadable-20270104-053000";
  failure.Noted(result);
  EXPECT_EQ(failure.Title(kTitle),
            std::u16string(kTitle) + u" - 設定ファイル破損 - 保存できません");
}

// A close asks only when its own save failed, whatever the saves before it did; while the
// question is open another close waits for the answer, and the answer decides unless the
// program ended meanwhile.
TEST(SaveFailureTest, ACloseAsksOnlyWhenItsOwnSaveFailed) {
  struct Case {
    const char* what;
    bool earlierSaveFailed;
    bool closingSaveWritten;
    bool closeAnyway;
    bool endedMeanwhile;
    bool asks;
    bool ends;
  };
  const Case cases[] = {
      {"saved", false, true, false, false, false, true},
      {"saved after a failed save", true, true, false, false, false, true},
      {"not saved, closed all the same", false, false, true, false, true, true},
      {"not saved, cancelled", true, false, false, false, true, false},
      {"not saved, cancelled after a close that did not ask", false, false, false, true, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveFailure failure;
    if (c.earlierSaveFailed) failure.Noted(SettingsWriteResult::Failure("disk full"));
    ASSERT_TRUE(failure.CloseMayStart());
    const bool asks = failure.MustAsk(c.closingSaveWritten);
    EXPECT_EQ(asks, c.asks);
    bool ends = true;
    if (asks) {
      EXPECT_FALSE(failure.CloseMayStart()) << "a close while the question is open";
      ends = failure.Answered(c.closeAnyway, c.endedMeanwhile);
    }
    EXPECT_EQ(ends, c.ends);
    EXPECT_TRUE(failure.CloseMayStart());
  }
}

// The settings file's own marks come before the failed save's, each with a meaning of its own:
// a damaged file read, variables left out of the file.
TEST(SaveFailureTest, TheSettingsFileMarksComeBeforeTheFailedSavesMark) {
  struct Case {
    SettingsFileMarks marks;
    bool saveFailed;
    std::u16string title;
  };
  const std::u16string title = kTitle;
  const Case cases[] = {
      {{}, false, title},
      {{.damaged = true}, false, title + u" - 設定ファイル破損"},
      {{.variablesLeftOut = true}, false, title + u" - 変数を保存しきれません"},
      {{.damaged = true, .variablesLeftOut = true},
       true,
       title + u" - 設定ファイル破損 - 変数を保存しきれません - 保存できません"},
      {{.damaged = true}, true, title + u" - 設定ファイル破損 - 保存できません"},
  };
  for (const Case& c : cases) {
    SaveFailure failure;
    if (c.saveFailed) failure.Noted(SettingsWriteResult::Failure("disk full"));
    EXPECT_EQ(failure.Title(kTitle, c.marks), c.title);
  }
}

}  // namespace
}  // namespace kalvoro
