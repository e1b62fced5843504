// The settings file's policy on disk, over a file system in memory: the cases a real disk makes
// only for root, only on some file systems or only by chance.
#include "storage/disk_settings_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "storage/atomic_save.h"
#include "storage/fitting_name.h"
#include "support/fake_file_system.h"

namespace kalvoro {
namespace {

using Call = FakeFileSystem::Call;

constexpr const char* kFolder = "/cfg";
constexpr const char* kPath = "/cfg/set.ini";
constexpr const char* kLock = "/cfg/set.ini.kalvoro-lock";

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
  // Writable, so that it may be replaced, but not readable.
  files.AddFile(kPath, "old settings", FakeFileSystem::kUser, 0200);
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

// What a merge was given, and what it makes of it: the other program's bytes with this one's
// change after them.
struct RecordedMerge {
  SettingsMerge Adding(const std::string& change) {
    return [this, change](const std::string& theirs) {
      given.push_back(theirs);
      return theirs + change;
    };
  }
  std::vector<std::string> given;
};

// Two programs over one settings file, each with a store of its own.
class TwoStoresTest : public DiskSettingsStoreTest {
 protected:
  DiskSettingsStore other{files, SettingsPaths{kPath, {}}};
  RecordedMerge mine;
  RecordedMerge theirs;
};

TEST_F(TwoStoresTest, EachSaveMergesWhatTheOtherSavedSinceItsOwnReadOrWrite) {
  files.AddFile(kPath, "0");
  EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("0"));
  EXPECT_EQ(other.Read(), SettingsReadResult::Bytes("0"));

  // The first to save has nothing to merge.
  const SettingsWriteResult first = store.WriteMerging("0a", mine.Adding("a"));
  EXPECT_TRUE(first.written) << first.reason;
  EXPECT_FALSE(first.merged);
  EXPECT_EQ(files.Contents(kPath), "0a");
  // The second finds the first's file and writes what its merge makes of it.
  const SettingsWriteResult second = other.WriteMerging("0b", theirs.Adding("b"));
  EXPECT_TRUE(second.written) << second.reason;
  EXPECT_TRUE(second.merged);
  EXPECT_EQ(theirs.given, std::vector<std::string>{"0a"});
  EXPECT_EQ(files.Contents(kPath), "0ab");
  // And the first, saving again, starts from that.
  EXPECT_TRUE(store.WriteMerging("0ac", mine.Adding("c")).merged);
  EXPECT_EQ(mine.given, std::vector<std::string>{"0ab"});
  EXPECT_EQ(files.Contents(kPath), "0abc");
  // Its own last write is nothing to merge.
  const SettingsWriteResult again = store.WriteMerging("0ad", mine.Adding("d"));
  EXPECT_FALSE(again.merged);
  EXPECT_EQ(files.Contents(kPath), "0ad");
  EXPECT_EQ(files.Names(kFolder), std::vector<std::string>{"set.ini"});
}

TEST_F(DiskSettingsStoreTest, WhatCountsAsAnotherProgramsSave) {
  struct Case {
    const char* name;
    bool fileAtRead;
    void (*meanwhile)(FakeFileSystem&);
    bool merged;
  };
  const Case cases[] = {
      {"nothing", true, [](FakeFileSystem&) {}, false},
      {"a file renamed over it", true, [](FakeFileSystem& f) { f.AddFile(kPath, "theirs"); }, true},
      // The same size, and the same file: only the time of the change tells.
      {"a write into it", true, [](FakeFileSystem& f) { f.Overwrite(kPath, "thei"); }, true},
      {"a file where there was none", false, [](FakeFileSystem& f) { f.AddFile(kPath, "theirs"); },
       true},
      // Nothing to merge with: the save writes its own.
      {"the file removed", true, [](FakeFileSystem& f) { f.Delete(kPath); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    if (c.fileAtRead) disk.AddFile(kPath, "mine");
    DiskSettingsStore saving(disk, SettingsPaths{kPath, {}});
    (void)saving.Read();
    c.meanwhile(disk);
    RecordedMerge merge;
    const SettingsWriteResult written = saving.WriteMerging("own", merge.Adding("+own"));
    EXPECT_TRUE(written.written) << written.reason;
    EXPECT_EQ(written.merged, c.merged);
    EXPECT_EQ(disk.Contents(kPath), c.merged ? merge.given.at(0) + "+own" : "own");
  }
}

TEST_F(TwoStoresTest, APlainWriteReplacesWhateverTheOtherSaved) {
  files.AddFile(kPath, "0");
  (void)store.Read();
  ASSERT_TRUE(other.Write("theirs").written);
  const SettingsWriteResult written = store.Write("mine");
  EXPECT_TRUE(written.written);
  EXPECT_FALSE(written.merged);
  EXPECT_EQ(files.Contents(kPath), "mine");
}

TEST_F(TwoStoresTest, TheLockIsHeldFromTheLookAtTheFileToTheRename) {
  files.AddFile(kPath, "0");
  (void)store.Read();
  (void)other.Read();
  // A save the other program makes in the moment before this one's rename must wait for it.
  SettingsWriteResult during;
  files.Before(FakeFileSystem::Call::Rename, [&] {
    EXPECT_TRUE(files.Locked(kLock));
    during = other.WriteMerging("0b", theirs.Adding("b"));
  });
  const SettingsWriteResult first = store.WriteMerging("0a", mine.Adding("a"));
  EXPECT_TRUE(first.written) << first.reason;
  EXPECT_FALSE(during.written);
  EXPECT_EQ(during.reason,
            "cannot write /cfg/set.ini: another program holds the lock file "
            "/cfg/set.ini.kalvoro-lock");
  // Once the first is done, the lock is gone with its file, and the other merges.
  EXPECT_EQ(files.Find(kLock), nullptr);
  const SettingsWriteResult second = other.WriteMerging("0b", theirs.Adding("b"));
  EXPECT_TRUE(second.merged) << second.reason;
  EXPECT_EQ(files.Contents(kPath), "0ab");

  // A save the other program finishes while this one waits for the lock is seen once the lock is
  // had, even though the lock file it waited on was removed meanwhile.
  files.Before(FakeFileSystem::Call::TryLock,
               [&] { ASSERT_TRUE(other.WriteMerging("0abc", theirs.Adding("c")).written); });
  const SettingsWriteResult late = store.WriteMerging("0ad", mine.Adding("d"));
  EXPECT_TRUE(late.merged) << late.reason;
  EXPECT_EQ(files.Contents(kPath), "0abcd");
  EXPECT_EQ(files.Names(kFolder), std::vector<std::string>{"set.ini"});
  EXPECT_EQ(files.OpenHandles(), 0);
}

TEST_F(DiskSettingsStoreTest, ALockThatCannotBeHadFailsTheSaveUnlessLocksAreUnsupported) {
  using Kind = FileError::Kind;
  struct Case {
    const char* name;
    void (*make)(FakeFileSystem&);
    const char* reason;  // empty: written
  };
  const Case cases[] = {
      {"cannot be made",
       [](FakeFileSystem& f) {
         f.Fail(Call::OpenLockFile, {Kind::Other, "Permission denied"});
       },
       "the lock file /cfg/set.ini.kalvoro-lock cannot be opened: Permission denied"},
      // Another program's, or one that would lead elsewhere.
      {"a link", [](FakeFileSystem& f) { f.AddLink(kLock, "elsewhere"); },
       "the lock file /cfg/set.ini.kalvoro-lock cannot be opened: Too many levels"},
      {"a folder", [](FakeFileSystem& f) { f.AddFolder(kLock); },
       "the lock file /cfg/set.ini.kalvoro-lock is not a regular file"},
      {"locking fails",
       [](FakeFileSystem& f) {
         f.Fail(Call::TryLock, {Kind::Other, "Input/output error"});
       },
       "the lock file /cfg/set.ini.kalvoro-lock cannot be locked: Input/output error"},
      // A signal came first: it is locked again.
      {"locking is interrupted",
       [](FakeFileSystem& f) {
         f.Fail(Call::TryLock, {Kind::Interrupted, "Interrupted"}, 3);
       },
       ""},
      // Some network file systems have no locks: a save there does without, as before.
      {"locks unsupported",
       [](FakeFileSystem& f) {
         f.Fail(Call::TryLock, {Kind::Unsupported, "No locks available"});
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    disk.AddFile(kPath, "old");
    c.make(disk);
    const auto before = disk.Listing(kFolder);
    DiskSettingsStore saving(disk, SettingsPaths{kPath, {}});
    const SettingsWriteResult written = saving.Write("new");
    disk.Heal();
    EXPECT_EQ(written.reason,
              *c.reason ? std::string("cannot write /cfg/set.ini: ") + c.reason : std::string());
    EXPECT_EQ(written.written, !*c.reason);
    // A lock file that could not be locked may be another program's, and stays.
    auto after = disk.Listing(kFolder);
    if (*c.reason) {
      if (before.count("set.ini.kalvoro-lock") == 0) after.erase("set.ini.kalvoro-lock");
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(disk.Contents(kPath), "new");
      EXPECT_EQ(disk.Find(kLock), nullptr);
    }
    EXPECT_EQ(disk.OpenHandles(), 0);
  }
}

// Another program holding the lock, as one that hangs in its save: a save waits for it only a
// while, then fails and leaves the file as it was; a later save tries again.
TEST_F(DiskSettingsStoreTest, ALockHeldElsewhereIsWaitedForOnlyAWhile) {
  using std::chrono::milliseconds;
  constexpr milliseconds kLimit = DiskSettingsStore::kLockPatience;
  constexpr milliseconds kMeanwhile{1500};  // from the save's start, on the clock
  struct Case {
    const char* name;
    // What happens at kMeanwhile: the holder lets go, the lock file is removed, another
    // program holds a new one.
    bool letsGo;
    bool removed;
    bool anotherHolds;
    bool written;
    milliseconds endsFrom;  // the save's wait ends at this time or a little later
  };
  const Case cases[] = {
      {"held for ever", false, false, false, false, kLimit},
      {"let go after a while", true, false, false, true, kMeanwhile},
      // As a save of ours lets go: the waiter has the removed file, and locks the name again.
      {"removed and let go", true, true, false, true, kMeanwhile},
      // A lock on a file that no longer has the name guards nothing.
      {"removed and held on to", false, true, false, true, kMeanwhile},
      // The limit is the save's, not each lock file's.
      {"removed and another held", true, true, true, false, kLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    disk.AddFile(kPath, "old");
    disk.HoldLock(kLock);
    disk.At(kMeanwhile, [&] {
      if (c.letsGo) disk.LetGoOfLock(kLock);
      if (c.removed) disk.Delete(kLock);
      if (c.anotherHolds) disk.HoldLock(kLock);
    });
    DiskSettingsStore saving(disk, SettingsPaths{kPath, {}});
    const SettingsWriteResult written = saving.Write("new");
    EXPECT_EQ(written.written, c.written);
    EXPECT_EQ(written.reason, c.written ? ""
                                        : "cannot write /cfg/set.ini: another program holds the "
                                          "lock file /cfg/set.ini.kalvoro-lock");
    EXPECT_GE(disk.SteadyClock(), c.endsFrom);
    EXPECT_LT(disk.SteadyClock(), c.endsFrom + milliseconds(100));
    EXPECT_EQ(disk.Contents(kPath), c.written ? "new" : "old");
    // The holder's lock file stays while it is held; no temporary is left either way.
    const std::vector<std::string> left =
        c.written ? std::vector<std::string>{"set.ini"}
                  : std::vector<std::string>{"set.ini", "set.ini.kalvoro-lock"};
    EXPECT_EQ(disk.Names(kFolder), left);
    EXPECT_EQ(disk.Locked(kLock), !c.written);
    EXPECT_EQ(disk.OpenHandles(), 0);

    disk.LetGoOfLock(kLock);
    const SettingsWriteResult later = saving.Write("later");
    EXPECT_TRUE(later.written) << later.reason;
    EXPECT_EQ(disk.Contents(kPath), "later");
  }
}

TEST_F(DiskSettingsStoreTest, ADamagedFileIsKeptAsideByTheNextWriteOnly) {
  files.AddFile(kPath, "damaged", FakeFileSystem::kUser, 0640);
  EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("damaged"));
  store.KeepAsideBeforeNextWrite();
  const SettingsWriteResult first = store.WriteMerging("first", RecordedMerge().Adding("x"));
  EXPECT_TRUE(first.written) << first.reason;
  EXPECT_FALSE(first.merged);
  EXPECT_EQ(first.keptAsideAs, "/cfg/set.ini.damaged-20240611-101500");
  EXPECT_EQ(files.Contents(first.keptAsideAs), "damaged");
  EXPECT_EQ(files.Contents(kPath), "first");
  EXPECT_EQ(files.Find(kPath)->permissions, 0640u);
  const SettingsWriteResult second = store.Write("second");
  EXPECT_EQ(second.keptAsideAs, "");
  EXPECT_EQ(files.Names(kFolder),
            (std::vector<std::string>{"set.ini", "set.ini.damaged-20240611-101500"}));
}

TEST_F(DiskSettingsStoreTest, ADamagedOrUnreadableFileThatAnotherProgramReplacedIsNotKeptAside) {
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable" : "damaged");
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    disk.AddFile(kPath, "bad", FakeFileSystem::kUser, 0600);
    if (unreadable) disk.MakeUnreadable(kPath);
    DiskSettingsStore saving(disk, SettingsPaths{kPath, {}});
    (void)saving.Read();
    saving.KeepAsideBeforeNextWrite();
    disk.AddFile(kPath, "theirs");
    RecordedMerge merge;
    const SettingsWriteResult written = saving.WriteMerging("own", merge.Adding("+own"));
    EXPECT_TRUE(written.merged) << written.reason;
    EXPECT_EQ(written.keptAsideAs, "");
    EXPECT_EQ(disk.Contents(kPath), "theirs+own");
    EXPECT_EQ(disk.Names(kFolder), std::vector<std::string>{"set.ini"});
  }
  // Nothing was read: there is nothing to keep.
  store.KeepAsideBeforeNextWrite();
  EXPECT_EQ(store.Write("first").keptAsideAs, "");
}

TEST_F(DiskSettingsStoreTest, OnlyAFileThisUserMayWriteIsReplacedAndRootKeepsItsOwner) {
  constexpr UserId user = FakeFileSystem::kUser;
  constexpr UserId other = FakeFileSystem::kOtherUser;
  constexpr GroupId group = FakeFileSystem::kGroup;
  constexpr GroupId otherGroup = FakeFileSystem::kOtherGroup;
  struct Case {
    const char* name;
    UserId runner;
    UserId owner;
    std::uint32_t mode;
    GroupId group;
    const char* reason;  // empty: replaced, keeping owner, group and mode
  };
  const Case cases[] = {
      // The save would hand their file to this user.
      {"another user's", user, other, 0666, group, "it is a file owned by another user"},
      {"read-only", user, user, 0444, group, "it is read-only"},
      {"unreadable but writable", user, user, 0200, group, ""},
      // One of the user's other groups.
      {"the user's, in another group", user, user, 0644, otherGroup, ""},
      {"another user's, saved by root", 0, other, 0640, otherGroup, ""},
      {"read-only, saved by root", 0, other, 0444, group, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    disk.AddFile(kPath, "old", c.owner, c.mode, c.group);
    disk.SetCurrentUser(c.runner);
    const auto before = disk.Listing(kFolder);
    DiskSettingsStore saving(disk, SettingsPaths{kPath, {}});
    EXPECT_EQ(saving.Read().status, SettingsReadStatus::Read);
    const SettingsWriteResult written = saving.Write("new");
    if (*c.reason) {
      EXPECT_FALSE(written.written);
      EXPECT_EQ(written.reason, std::string("cannot write /cfg/set.ini: ") + c.reason);
      EXPECT_EQ(disk.Listing(kFolder), before);
      continue;
    }
    EXPECT_TRUE(written.written) << written.reason;
    const FakeFileSystem::Node* saved = disk.Find(kPath);
    EXPECT_EQ(saved->bytes, "new");
    EXPECT_EQ(saved->owner, c.owner);
    EXPECT_EQ(saved->group, c.group);
    EXPECT_EQ(saved->permissions, c.mode);
  }
  // A file whose owner cannot be kept is not replaced.
  files.AddFile(kPath, "old", user, 0644, otherGroup);
  files.Fail(Call::SetOwner, {FileError::Kind::Other, "Operation not permitted"});
  const auto before = files.Listing(kFolder);
  EXPECT_EQ(store.Write("new").reason, "cannot write /cfg/set.ini: Operation not permitted");
  EXPECT_EQ(files.Listing(kFolder), before);
}

TEST_F(DiskSettingsStoreTest, TheFolderSyncAfterKeepingAsideIsCheckedAsTheSavesIs) {
  struct Case {
    const char* name;
    FileError error;
    const char* reason;
  };
  const Case cases[] = {
      {"cannot sync folders", {FileError::Kind::Unsupported, "Permission denied"}, ""},
      {"fails to sync",
       {FileError::Kind::Other, "Input/output error"},
       "cannot write /cfg/set.ini: the old file was kept aside as "
       "/cfg/set.ini.unreadable-20240611-101500 but its folder could not be synced: "
       "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem disk;
    disk.AddFolder(kFolder);
    disk.AddFile(kPath, "old", FakeFileSystem::kUser, 0200);
    disk.MakeUnreadable(kPath);
    DiskSettingsStore saving(disk, SettingsPaths{kPath, {}});
    EXPECT_EQ(saving.Read().status, SettingsReadStatus::Unreadable);
    // Only the sync right after the move fails.
    disk.Fail(Call::SyncFolder, c.error, 1);
    const SettingsWriteResult written = saving.Write("new");
    EXPECT_EQ(written.reason, c.reason);
    EXPECT_EQ(written.written, !*c.reason);
    // The new file is in place either way, and the old one kept.
    EXPECT_EQ(written.keptAsideAs, "/cfg/set.ini.unreadable-20240611-101500");
    EXPECT_EQ(disk.Contents(written.keptAsideAs), "old");
    EXPECT_EQ(disk.Contents(kPath), "new");
  }
}

TEST(FittingStemTest, ALongNameIsCutBetweenCharactersAndTellsItsFileApart) {
  EXPECT_EQ(FittingStem("set.ini", 45, 255), "set.ini");
  const std::string exact(210, 'x');
  EXPECT_EQ(FittingStem(exact, 45, 255), exact);

  const std::string longName = std::string(200, 'x') + "\xc3\xa9" + std::string(50, 'y');
  const std::string stem = FittingStem(longName, 45, 255);
  EXPECT_LE(stem.size() + 45, 255u);
  EXPECT_EQ(stem.substr(0, 193), std::string(193, 'x'));
  EXPECT_EQ(stem[stem.size() - 17], '~');
  // The cut falls on "é", which is left out whole.
  const std::string cutInside = std::string(192, 'x') + "\xc3\xa9" + std::string(60, 'y');
  EXPECT_EQ(FittingStem(cutInside, 45, 255).substr(0, 193), std::string(192, 'x') + "~");
  // The same name always gives the same stem; another long name another one.
  EXPECT_EQ(FittingStem(longName, 45, 255), stem);
  EXPECT_NE(FittingStem(longName + "z", 45, 255), stem);
}

TEST_F(DiskSettingsStoreTest, AnyNameTheFolderTakesCanBeSavedKeptAsideAndCleanedUp) {
  // The longest name there may be, and one that differs from it only at the end.
  const std::string name(255, 'n');
  const std::string path = std::string(kFolder) + "/" + name;
  const std::string sibling = std::string(kFolder) + "/" + std::string(254, 'n') + "m";
  files.AddFile(path, "old", FakeFileSystem::kUser, 0200);
  files.MakeUnreadable(path);
  files.AddFile(sibling, "theirs");
  files.AddFile(SaveTemporaryName(path, 77, 1), "part of a killed save");
  files.AddFile(SaveTemporaryName(sibling, 77, 1), "the other file's");
  files.SetProcess(77, ProcessState::Gone);

  DiskSettingsStore saving(files, SettingsPaths{path, {}});
  EXPECT_EQ(saving.Read().status, SettingsReadStatus::Unreadable);
  EXPECT_EQ(files.Contents(SaveTemporaryName(path, 77, 1)), std::nullopt);
  EXPECT_EQ(files.Contents(SaveTemporaryName(sibling, 77, 1)), "the other file's");

  const SettingsWriteResult written = saving.Write("new");
  EXPECT_TRUE(written.written) << written.reason;
  EXPECT_EQ(files.Contents(path), "new");
  EXPECT_EQ(files.Contents(written.keptAsideAs), "old");
  EXPECT_NE(written.keptAsideAs.find(".unreadable-20240611-101500"), std::string::npos);
  EXPECT_EQ(files.Names(kFolder).size(), 4u);  // the file, its kept copy, the sibling and theirs
  // A temporary names the process that saves, and fits.
  const std::string temporary = SaveTemporaryName(path, 4242, 18446744073709551615ULL);
  EXPECT_LE(temporary.size() - std::string(kFolder).size() - 1, 255u);
  EXPECT_NE(temporary.find(".kalvoro-save-4242-"), std::string::npos);
}

}  // namespace
}  // namespace kalvoro
