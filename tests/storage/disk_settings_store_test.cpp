// The settings file's policy on disk, over a file system in memory: the cases a real disk makes
// only for root, only on some file systems or only by chance.
#include "storage/disk_settings_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/atomic_save.h"
#include "support/fake_file_system.h"

namespace kalvoro {
namespace {

using Call = FakeFileSystem::Call;

constexpr const char* kFolder = "/cfg";
constexpr const char* kPath = "/cfg/set.ini";

class DiskSettingsStoreTest : public ::testing::Test {
 protected:
  DiskSettingsStoreTest() { files.AddFolder(kFolder); }

  static std::string Temporary(ProcessId process, int number = 0) {
    return SaveTemporaryName(kPath, process, static_cast<std::uint64_t>(number));
  }

  FakeFileSystem files;
  DiskSettingsStore store{files, SettingsPaths{kPath, {}}};
};

TEST_F(DiskSettingsStoreTest, AFolderThatCannotBeSyncedIsNoFailureButAFailingSyncIs) {
  struct Case {
    const char* name;
    FileError error;
    bool written;
    const char* reason;
  };
  const Case cases[] = {
      // Such a file system has nothing to sync: the save is as good as it gets there.
      {"cannot sync folders", {FileError::Kind::Unsupported, "Invalid argument"}, true, ""},
      // A crash may still bring the old file back.
      {"fails to sync",
       {FileError::Kind::Other, "Input/output error"},
       false,
       "cannot write /cfg/set.ini: the new file is in place but its folder could not be synced: "
       "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.AddFile(kPath, "old");
    files.Fail(Call::SyncFolder, c.error);
    const SettingsWriteResult written = store.Write("new");
    EXPECT_EQ(written.written, c.written);
    EXPECT_EQ(written.reason, c.reason);
    EXPECT_EQ(files.Contents(kPath), "new");
    EXPECT_EQ(files.Names(kFolder), std::vector<std::string>{"set.ini"});
    files.Heal();
  }
  // A folder that syncs is synced, after the rename.
  ASSERT_TRUE(store.Write("newer").written);
  EXPECT_EQ(files.SyncedFolders(), std::vector<std::string>{kFolder});
}

TEST_F(DiskSettingsStoreTest, AFailureBeforeTheRenameLeavesTheOldFileWhole) {
  const Call calls[] = {Call::CreateNew, Call::SetPermissions, Call::Write,
                        Call::SyncData,  Call::Close,          Call::Rename};
  for (const Call call : calls) {
    SCOPED_TRACE(static_cast<int>(call));
    files.AddFile(kPath, "old", FakeFileSystem::kUser, 0640);
    const auto before = files.Listing(kFolder);
    files.Fail(call, {FileError::Kind::Other, "No space left on device"});
    const SettingsWriteResult written = store.Write("new");
    files.Heal();
    EXPECT_FALSE(written.written);
    EXPECT_EQ(written.reason, "cannot write /cfg/set.ini: No space left on device");
    // No temporary is left and nothing is left open.
    EXPECT_EQ(files.Listing(kFolder), before);
    EXPECT_EQ(files.OpenHandles(), 0);
  }
  // Written at last, with the old file's permissions.
  ASSERT_TRUE(store.Write("new").written);
  EXPECT_EQ(files.Find(kPath)->permissions, 0640u);
}

TEST_F(DiskSettingsStoreTest, AnInterruptedCallIsMadeAgain) {
  for (const Call call : {Call::Read, Call::Write}) {
    SCOPED_TRACE(static_cast<int>(call));
    files.AddFile(kPath, "old");
    files.Fail(call, {FileError::Kind::Interrupted, "Interrupted system call"}, 2);
    if (call == Call::Read) {
      EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("old"));
    } else {
      EXPECT_TRUE(store.Write("new").written);
      EXPECT_EQ(files.Contents(kPath), "new");
    }
    files.Heal();
  }
}

TEST_F(DiskSettingsStoreTest, AStartRemovesATemporaryOnlyWhenItsSaverIsGone) {
  struct Case {
    const char* name;
    ProcessState state;
    bool removed;
  };
  const Case cases[] = {
      {"a saver that is gone", ProcessState::Gone, true},
      {"a saver still running", ProcessState::Running, false},
      // kill() answers EPERM: another user's program, which may be saving still.
      {"another user's live saver", ProcessState::RunningForAnotherUser, false},
      {"a saver no one can tell about", ProcessState::Unknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    disk.AddFile(kPath, "settings");
    disk.AddFile(Temporary(77, 3), "part of a save");
    disk.SetProcess(77, c.state);
    DiskSettingsStore starting(disk, SettingsPaths{kPath, {}});
    EXPECT_EQ(starting.Read(), SettingsReadResult::Bytes("settings"));
    EXPECT_EQ(disk.Contents(Temporary(77, 3)).has_value(), !c.removed);
  }
}

TEST_F(DiskSettingsStoreTest, TemporariesOfASaveKilledBeforeTheFileFirstExistedGoAtTheNextStart) {
  struct Case {
    const char* name;
    const char* fallback;  // beside the program, read while the user's file does not exist
  };
  const Case cases[] = {{"no file anywhere", ""}, {"a file beside the program", "/prog/set.ini"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    disk.AddFolder("/prog");
    disk.AddFile("/prog/set.ini", "installed");
    disk.AddFile(Temporary(77), "part of the first save");
    disk.AddFile(Temporary(78, 5), "part of the first save");
    DiskSettingsStore starting(disk, SettingsPaths{kPath, c.fallback});
    const SettingsReadResult read = starting.Read();
    EXPECT_EQ(read.status, *c.fallback ? SettingsReadStatus::Read : SettingsReadStatus::NoFile);
    EXPECT_EQ(disk.Names(kFolder), std::vector<std::string>{});
    ASSERT_TRUE(starting.Write("first").written);
    EXPECT_EQ(disk.Names(kFolder), std::vector<std::string>{"set.ini"});
  }
}

TEST_F(DiskSettingsStoreTest, AnUnreadableFileRemovedByHandIsNotKeptAsideAndTheSaveWrites) {
  files.AddFile(kPath, "old settings");
  files.MakeUnreadable(kPath);
  EXPECT_EQ(store.Read(),
            SettingsReadResult::Unreadable("cannot read /cfg/set.ini: Permission denied"));
  files.Delete(kPath);

  const SettingsWriteResult written = store.Write("new");
  EXPECT_TRUE(written.written) << written.reason;
  EXPECT_EQ(written.keptAsideAs, "");
  EXPECT_EQ(files.Contents(kPath), "new");
  EXPECT_EQ(files.Names(kFolder), std::vector<std::string>{"set.ini"});
}

TEST_F(DiskSettingsStoreTest, AnUnreadableFileIsKeptAsideUnderAFreeNameOnce) {
  files.AddFile(kPath, "old settings", FakeFileSystem::kUser, 0);
  files.MakeUnreadable(kPath);
  files.AddFile("/cfg/set.ini.unreadable-20240611-101500", "kept before");
  EXPECT_EQ(store.Read().status, SettingsReadStatus::Unreadable);

  const SettingsWriteResult first = store.Write("first");
  EXPECT_TRUE(first.written) << first.reason;
  EXPECT_EQ(first.keptAsideAs, "/cfg/set.ini.unreadable-20240611-101500-1");
  EXPECT_EQ(files.Contents(first.keptAsideAs), "old settings");
  EXPECT_EQ(files.Contents("/cfg/set.ini.unreadable-20240611-101500"), "kept before");
  // The kept file, removed by hand, is not looked for again.
  files.Delete(first.keptAsideAs);
  const SettingsWriteResult second = store.Write("second");
  EXPECT_TRUE(second.written);
  EXPECT_EQ(second.keptAsideAs, "");
  EXPECT_EQ(files.Contents(kPath), "second");

  // When it cannot be kept aside, it is not replaced either.
  files.MakeUnreadable(kPath);
  EXPECT_EQ(store.Read().status, SettingsReadStatus::Unreadable);
  files.Fail(Call::RenameWithoutReplacing, {FileError::Kind::Other, "Permission denied"});
  const auto before = files.Listing(kFolder);
  const SettingsWriteResult refused = store.Write("third");
  EXPECT_FALSE(refused.written);
  EXPECT_EQ(refused.reason,
            "cannot write /cfg/set.ini: the file that could not be read cannot be kept aside: "
            "Permission denied");
  EXPECT_EQ(files.Listing(kFolder), before);
}

TEST_F(DiskSettingsStoreTest, WhatIsNotTheUsersOwnRegularFileIsNeitherReadNorReplaced) {
  struct Case {
    const char* name;
    void (*make)(FakeFileSystem&);
    const char* what;
  };
  constexpr UserId other = FakeFileSystem::kOtherUser;
  const Case cases[] = {
      {"a folder", [](FakeFileSystem& f) { f.AddFolder(kPath); }, "a folder"},
      {"a FIFO", [](FakeFileSystem& f) { f.AddSpecial(kPath, FileKind::Fifo); }, "a FIFO"},
      {"a device", [](FakeFileSystem& f) { f.AddSpecial(kPath, FileKind::Device); }, "a device"},
      {"a socket", [](FakeFileSystem& f) { f.AddSpecial(kPath, FileKind::Socket); }, "a socket"},
      {"a link to a FIFO",
       [](FakeFileSystem& f) {
         f.AddSpecial("/cfg/fifo", FileKind::Fifo);
         f.AddLink(kPath, "fifo");
       },
       "a link to a FIFO"},
      {"a link to nothing", [](FakeFileSystem& f) { f.AddLink(kPath, "gone.ini"); },
       "a link to nothing"},
      {"a link in a loop", [](FakeFileSystem& f) { f.AddLink(kPath, "set.ini"); },
       "a chain of too many links"},
      {"another user's link",
       [](FakeFileSystem& f) {
         f.AddFile("/cfg/real.ini", "real");
         f.AddLink(kPath, "real.ini", other);
       },
       "a link owned by another user"},
      {"a link to another user's file",
       [](FakeFileSystem& f) {
         f.AddFile("/elsewhere/real.ini", "real", other);
         f.AddLink(kPath, "/elsewhere/real.ini");
       },
       "a link to a file owned by another user"},
      {"a link to another user's link",
       [](FakeFileSystem& f) {
         f.AddFile("/cfg/real.ini", "real");
         f.AddLink("/cfg/theirs", "real.ini", other);
         f.AddLink(kPath, "theirs");
       },
       "a link to a link owned by another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    c.make(disk);
    const auto before = disk.Listing(kFolder);
    DiskSettingsStore refusing(disk, SettingsPaths{kPath, {}});
    EXPECT_EQ(refusing.Read(), SettingsReadResult::Refused(std::string(kPath) + " is " + c.what));
    const SettingsWriteResult written = refusing.Write("new");
    EXPECT_FALSE(written.written);
    EXPECT_EQ(written.reason, std::string("cannot write ") + kPath + ": it is " + c.what);
    EXPECT_EQ(disk.Listing(kFolder), before);
  }
}

TEST_F(DiskSettingsStoreTest, TheUsersOwnLinkIsFollowedAndItsTargetReplaced) {
  files.AddFolder("/cfg/sub");
  files.AddFile("/cfg/sub/real.ini", "old", FakeFileSystem::kUser, 0600);
  files.AddLink(kPath, "sub/real.ini");
  files.AddFile("/cfg/sub/real.ini.kalvoro-save-77-0", "left by a save through the link");

  EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("old"));
  EXPECT_EQ(files.Names("/cfg/sub"), std::vector<std::string>{"real.ini"});
  ASSERT_TRUE(store.Write("new").written);
  EXPECT_EQ(files.Find(kPath)->kind, FileKind::Link);
  EXPECT_EQ(files.Contents("/cfg/sub/real.ini"), "new");
  EXPECT_EQ(files.Find("/cfg/sub/real.ini")->permissions, 0600u);
  EXPECT_EQ(files.SyncedFolders(), std::vector<std::string>{"/cfg/sub"});
}

TEST_F(DiskSettingsStoreTest, AWriteWithNoPathFails) {
  DiskSettingsStore nowhere(files, SettingsPaths{{}, "/prog/set.ini"});
  const SettingsWriteResult written = nowhere.Write("x");
  EXPECT_FALSE(written.written);
  EXPECT_EQ(written.reason, "cannot write the settings: there is no folder for them");
}

}  // namespace
}  // namespace kalvoro
