/*
 * Checks that a file moved out of the way gets a free name and never overwrites another file, and
 * that a failed move reports its error.
 */
#include "qt/atomic_save.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings_test_files.h"

namespace kalvoro {
namespace {

TEST(AtomicSaveTest, MovingAsideNeverReplacesAnything) {
  QTemporaryDir dir;
  const QString from = dir.filePath("set.ini");
  const QString to = dir.filePath("set.ini.unreadable-20240611-101500");
  Put(from, "unreadable");
  Put(to, "kept first");
  Put(to + "-1", "kept second");

  const MovedAside moved = MoveAsideWithoutReplacing(from, to);
  // The wanted name and its "-1" are both taken, so the number goes on to 2.
  EXPECT_EQ(moved.name, to + "-2");
  EXPECT_EQ(moved.error, "");
  EXPECT_EQ(Get(to + "-2"), "unreadable");
  EXPECT_EQ(Get(to), "kept first");
  EXPECT_EQ(Get(to + "-1"), "kept second");
  EXPECT_FALSE(QFileInfo::exists(from));

  // The source is already gone, so the move fails with an empty name.
  const MovedAside nothing = MoveAsideWithoutReplacing(from, to);
  EXPECT_EQ(nothing.name, "");
  EXPECT_EQ(nothing.error, "No such file or directory");
}

}  // namespace
}  // namespace kalvoro
