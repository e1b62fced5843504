/*
 * Checks the variable table and its trip through the settings file: which names a store or a read
 * accepts, which entry a new name lands in, and what loading, saving and merging leave behind. The
 * tests mostly act through StoreVariable and LookupVariable, and look into varTable directly where
 * the entry itself matters. A store answers Null when it refuses and Empty when it succeeds, so
 * the asserts on that answer carry much of the checking. The settings tests replace the file with
 * a recording store, while the shared-file tests run two tables over one file, where the order of
 * loads and saves decides whether a save merges.
 */
#include "state/mod_state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/value_text.h"
#include "support/recording_settings_store.h"
#include "support/shared_settings_file.h"

namespace kalvoro {
namespace {

class VariableTableTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may rewrite entries by hand without
  // disturbing the next one.
  VariableTableTest() { state.ResetToFirstRun(); }

  // Puts the kind before the text, as in "Long 5", so a value that kept its number but changed its
  // kind still fails a comparison. A refused name gives "Null", which differs from the "Integer 0"
  // of a valid name that was never stored.
  std::u16string Read(std::u16string_view name) {
    const Value v = state.LookupVariable(name);
    return v.IsNull() ? u"Null"
                      : std::u16string(KindName(v.Kind()).begin(), KindName(v.Kind()).end()) +
                            u" " + ToText(v);
  }

  // Takes up the remaining user entries so that the next new name finds no room. Call it on a
  // table without user names: with some already stored, the last stores would be refused and the
  // assert would fail.
  void FillUserEntries() {
    for (std::size_t i = modState::kFirstUserIndex; i < modState::kEntryCount; ++i) {
      std::u16string name = u"v";
      // Writes the index in base 9 with the digits 1 to 9, lowest digit first, because a stored
      // name may not contain 0. Index 2 gives v3 and index 9 gives v12. The highest digit is not
      // zero, so no name ends in 1 and no two indexes share a name.
      for (std::size_t n = i; n > 0; n /= 9)
        name += static_cast<char16_t>(u'1' + n % 9);
      // A nonzero value is needed here, since a zero for a new name would succeed without taking
      // an entry.
      ASSERT_FALSE(state.StoreVariable(name, Value::Double(1)).IsNull());
    }
  }

  modState state;
};

TEST_F(VariableTableTest, FirstRunHoldsAnsAndPiOnly) {
  EXPECT_EQ(state.varTable[0].name, u"ans");
  EXPECT_EQ(state.varTable[1].name, u"pi");
  // Compares the bits because the text shows only ten digits. The constant is the double for
  // 3.141592654; the double nearest to pi ends in 54442D18 and would print the same but fail here.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(state.varTable[1].value.DoubleValue()),
            0x400921FB54524550u);
  EXPECT_EQ(Read(u"pi"), u"Double 3.141592654");
  EXPECT_EQ(Read(u"ans"), u"Integer 0");
  for (std::size_t i = modState::kFirstUserIndex; i < modState::kEntryCount; ++i) {
    EXPECT_EQ(state.varTable[i].name, u"");
    EXPECT_EQ(state.varTable[i].value.Kind(), VarKind::Integer);
  }
}

struct NameCase {
  std::u16string name;
  bool stored;
};

// The base fixture is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class StoreNames : public VariableTableTest, public ::testing::WithParamInterface<NameCase> {};

// Stored names take the digits 1 to 9 and lower-case letters; pi belongs to entry 1.
TEST_P(StoreNames, AcceptsOnlyStorableNames) {
  const NameCase& c = GetParam();
  // Only Null counts as a refusal; the Empty answer of a successful store passes as stored.
  EXPECT_EQ(!state.StoreVariable(c.name, Value::Double(5)).IsNull(), c.stored);
  // Holds for the accepted names too: no store in the list may touch entry 1.
  EXPECT_EQ(Read(u"pi"), u"Double 3.141592654");
}

// The cases with blanks show that a store does not trim: " x" is refused rather than stored as x.
// Likewise X is refused, not turned into lower case.
INSTANTIATE_TEST_SUITE_P(
    Names, StoreNames,
    ::testing::Values(NameCase{u"x", true}, NameCase{u"x1", true}, NameCase{u"ans", true},
                      NameCase{u"abc123", true}, NameCase{u"x0", false}, NameCase{u"pi", false},
                      NameCase{u"PI", false}, NameCase{u" pi ", false}, NameCase{u"X", false},
                      NameCase{u"a b", false}, NameCase{u"a_b", false}, NameCase{u"", false},
                      NameCase{u"   ", false}, NameCase{u" x", false}, NameCase{u"x ", false},
                      NameCase{u"Pi", false}, NameCase{u"ANS", false}, NameCase{u" ans", false}));

TEST_F(VariableTableTest, StoresCopiesAndReadsThemBack) {
  Value five = Value::Double(5);
  ASSERT_TRUE(state.StoreVariable(u"x", five).IsEmpty());
  // Changing the caller's variable after the store shows that the table holds its own copy.
  five = Value::Double(6);
  EXPECT_EQ(Read(u"x"), u"Double 5");
  EXPECT_EQ(state.varTable[2].name, u"x");

  // The existing entry takes the new kind along with the value: ans goes from Integer to Long.
  ASSERT_TRUE(state.StoreVariable(u"ans", Value::Long(5)).IsEmpty());
  EXPECT_EQ(Read(u"ans"), u"Long 5");
  EXPECT_EQ(state.varTable[0].value.LongValue(), 5);
}

TEST_F(VariableTableTest, ZeroCreatesNoEntryButAnExistingNameKeepsIt) {
  ASSERT_TRUE(state.StoreVariable(u"x", Value::Integer(0)).IsEmpty());
  // The read below gives Integer 0 for a missing name as well, so only the entry's empty name
  // proves that nothing was created.
  EXPECT_EQ(state.varTable[2].name, u"");
  EXPECT_EQ(Read(u"x"), u"Integer 0");

  ASSERT_TRUE(state.StoreVariable(u"y", Value::Double(5)).IsEmpty());
  // Assigning zero does not free the entry. The later read gives Double 0, where a freed name
  // would give Integer 0.
  ASSERT_TRUE(state.StoreVariable(u"y", Value::Double(0)).IsEmpty());
  EXPECT_EQ(state.varTable[2].name, u"y");
  EXPECT_EQ(Read(u"y"), u"Double 0");

  ASSERT_TRUE(state.StoreVariable(u"ans", Value::Double(0)).IsEmpty());
  EXPECT_EQ(Read(u"ans"), u"Double 0");

  // An Empty value behaves like zero for a new name. y holds entry 2, so entry 3 is where e would
  // have gone.
  ASSERT_TRUE(state.StoreVariable(u"e", Value()).IsEmpty());
  EXPECT_EQ(state.varTable[3].name, u"");
}

TEST_F(VariableTableTest, NewNamesTakeTheLowestFreeEntry) {
  ASSERT_TRUE(state.StoreVariable(u"a", Value::Double(1)).IsEmpty());
  ASSERT_TRUE(state.StoreVariable(u"b", Value::Double(2)).IsEmpty());
  // An empty name marks an entry as free. This opens a gap below b, which has to be filled before
  // entry 4 is used, and b must not move down into it.
  state.varTable[2] = VarEntry{u"", Value::Integer(0)};
  ASSERT_TRUE(state.StoreVariable(u"c", Value::Double(3)).IsEmpty());
  EXPECT_EQ(state.varTable[2].name, u"c");
  EXPECT_EQ(state.varTable[3].name, u"b");
}

TEST_F(VariableTableTest, AFullTableRefusesNewNamesOnly) {
  FillUserEntries();
  EXPECT_TRUE(state.StoreVariable(u"fresh", Value::Double(1)).IsNull());
  // Zero needs no entry, yet a full table refuses it too: the answer for a new name does not
  // depend on the value.
  EXPECT_TRUE(state.StoreVariable(u"fresh", Value::Integer(0)).IsNull());
  // Names that already have an entry need no room, so they can still be assigned.
  EXPECT_FALSE(state.StoreVariable(state.varTable[200].name, Value::Double(9)).IsNull());
  EXPECT_FALSE(state.StoreVariable(u"ans", Value::Double(9)).IsNull());
  EXPECT_EQ(Read(state.varTable[200].name), u"Double 9");
  EXPECT_EQ(Read(u"fresh"), u"Integer 0");
}

// Reads are wider than stores by the digit 0 alone: x0 gives Integer 0 although it can never be
// stored, while capitals, blanks and other signs give Null.
TEST_F(VariableTableTest, ReadsAcceptZeroButNoOtherStrangers) {
  EXPECT_EQ(Read(u"x0"), u"Integer 0");
  EXPECT_EQ(Read(u"unknown"), u"Integer 0");
  EXPECT_EQ(Read(u"X"), u"Null");
  EXPECT_EQ(Read(u" x"), u"Null");
  EXPECT_EQ(Read(u"(x"), u"Null");
  EXPECT_EQ(Read(u".5"), u"Null");
}

TEST_F(VariableTableTest, EntryOneIsFoundByReadsButNeverByStores) {
  // A store passes over entry 1 even when the name matches, so q becomes a new name in entry 2 and
  // the table holds it twice.
  state.varTable[1].name = u"q";
  ASSERT_TRUE(state.StoreVariable(u"q", Value::Double(7)).IsEmpty());
  EXPECT_EQ(state.varTable[2].name, u"q");
  // Reads look at every entry in order, so entry 1 answers first.
  EXPECT_EQ(Read(u"q"), u"Double 3.141592654");
}

TEST_F(VariableTableTest, ClearFreesUserEntriesAndKeepsTheNames) {
  ASSERT_TRUE(state.StoreVariable(u"x", Value::Double(5)).IsEmpty());
  ASSERT_TRUE(state.StoreVariable(u"ans", Value::Double(5)).IsEmpty());
  // Written straight into the entry because StoreVariable refuses pi; the clear has to put the
  // constant back as well as reset ans.
  state.varTable[1].value = Value::Double(3);
  state.ClearVariables();
  EXPECT_EQ(Read(u"ans"), u"Integer 0");
  EXPECT_EQ(Read(u"pi"), u"Double 3.141592654");
  EXPECT_EQ(Read(u"x"), u"Integer 0");
  EXPECT_EQ(state.varTable[0].name, u"ans");
  EXPECT_EQ(state.varTable[1].name, u"pi");
  EXPECT_EQ(state.varTable[2].name, u"");
}

class SettingsStoreUseTest : public VariableTableTest {
 protected:
  // A file saved from a table holding x = 5 in base h, at the given geometry.
  std::string SavedFile() {
    // A separate table and store keep the fixture's own state and store untouched, so a test can
    // load the text into a table that has not seen x.
    modState saved;
    saved.ResetToFirstRun();
    // EXPECT is used because ASSERT returns without a value and so works only in void functions.
    EXPECT_TRUE(saved.StoreVariable(u"x", Value::Double(5)).IsEmpty());
    saved.radixMode = Radix::Hexadecimal;
    RecordingSettingsStore out;
    EXPECT_TRUE(saved.SaveSettings({4800, 2100, 100, 200}, out).written);
    return *out.file;
  }

  RecordingSettingsStore store;
};

TEST_F(SettingsStoreUseTest, AFileThatWasReadIsApplied) {
  store.file = SavedFile();
  const LoadedSettings loaded = state.LoadSettings(store);
  EXPECT_EQ(loaded.status, SettingsReadStatus::Read);
  EXPECT_EQ(loaded.FirstRunNotice(), "");
  // The geometry comes back in the order SavedFile passed it: 4800 first, 200 last.
  EXPECT_EQ(loaded.geometry[0], 4800);
  EXPECT_EQ(loaded.geometry[3], 200);
  EXPECT_EQ(state.radixMode, Radix::Hexadecimal);
  EXPECT_EQ(Read(u"x"), u"Integer 5");  // the file keeps the value, not its kind
}

// Whatever kept the file from being read, the table and base start as on a first run, and the
// load tells why.
TEST_F(SettingsStoreUseTest, AnythingButAReadStartsAsAFirstRun) {
  struct Case {
    SettingsReadResult answer;
    std::string notice;
  };
  const Case cases[] = {
      {SettingsReadResult::NoFile(), ""},
      {SettingsReadResult::Unreadable("cannot read set.ini: I/O error"),
       "started as a first run: cannot read set.ini: I/O error"},
      {SettingsReadResult::Refused("set.ini is a folder"),
       "started as a first run: set.ini is a folder"},
  };
  store.file = SavedFile();  // there but not to be used
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    // Each round first dirties the table and the base, so that the checks below prove a reset and
    // not just a state that was already clean.
    ASSERT_TRUE(state.StoreVariable(u"y", Value::Double(1)).IsEmpty());
    state.radixMode = Radix::Binary;
    // The prepared answer takes precedence over the stored file; if the file were used after all,
    // x would read 5.
    store.readAnswer = c.answer;
    const LoadedSettings loaded = state.LoadSettings(store);
    EXPECT_EQ(loaded.status, c.answer.status);
    EXPECT_EQ(loaded.reason, c.answer.reason);
    EXPECT_EQ(loaded.FirstRunNotice(), c.notice);
    EXPECT_EQ(loaded.geometry, StoredGeometry{});
    EXPECT_EQ(state.radixMode, Radix::Decimal);
    EXPECT_EQ(Read(u"y"), u"Integer 0");
    EXPECT_EQ(Read(u"x"), u"Integer 0");
    EXPECT_EQ(state.varTable[0].name, u"ans");
  }
}

TEST_F(SettingsStoreUseTest, ASaveHandsBackWhatTheStoreSaid) {
  EXPECT_TRUE(state.SaveSettings({1, 2, 3, 4}, store).written);
  EXPECT_EQ(store.writes, 1);

  store.writable = false;
  const SettingsWriteResult failed = state.SaveSettings({1, 2, 3, 4}, store);
  EXPECT_FALSE(failed.written);
  EXPECT_EQ(failed.reason, RecordingSettingsStore::kRefusedWrite);
  // A refused write is not counted, so the number stays at the one from the first save.
  EXPECT_EQ(store.writes, 1);
}

// The revision is how a caller tells that the file needs saving: every operation that may
// change what it holds moves it, even when the values come out the same; reads, saves and
// refused stores do not.
TEST_F(SettingsStoreUseTest, EveryOperationThatMayChangeTheFileMovesTheRevision) {
  struct Case {
    const char* name;
    std::function<void(modState&, RecordingSettingsStore&)> operation;
    bool moves;
  };
  // A zero for a new name moves the revision although it creates no entry, whereas a refused name
  // does not: what counts is whether the store was accepted, not whether the table differs.
  const Case cases[] = {
      {"a new name", [](modState& s, auto&) { (void)s.StoreVariable(u"x", Value::Double(5)); },
       true},
      {"a zero for a new name",
       [](modState& s, auto&) { (void)s.StoreVariable(u"z", Value::Integer(0)); }, true},
      {"a known name", [](modState& s, auto&) { (void)s.StoreVariable(u"ans", Value::Double(1)); },
       true},
      {"a refused name", [](modState& s, auto&) { (void)s.StoreVariable(u"pi", Value::Double(1)); },
       false},
      {"a read", [](modState& s, auto&) { (void)s.LookupVariable(u"ans"); }, false},
      {"clear", [](modState& s, auto&) { s.ClearVariables(); }, true},
      {"freeing the user entries", [](modState& s, auto&) { s.FreeUserEntries(); }, true},
      {"a first run", [](modState& s, auto&) { s.ResetToFirstRun(); }, true},
      {"a load without a file", [](modState& s, auto& store) { (void)s.LoadSettings(store); },
       true},
      {"a load of a file",
       [saved = SavedFile()](modState& s, auto& store) {
         store.file = saved;
         (void)s.LoadSettings(store);
       },
       true},
      {"a save",
       [](modState& s, auto& store) {
         (void)s.SaveSettings({1, 2, 3, 4}, store);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new table and store for each case keep one operation from affecting the next; the load
    // without a file depends on this store being empty.
    modState table;
    table.ResetToFirstRun();
    RecordingSettingsStore fresh;
    // Taken after the reset, which moves the revision itself.
    const std::uint64_t before = table.Revision();
    c.operation(table, fresh);
    EXPECT_EQ(table.Revision() != before, c.moves);
  }
}

TEST_F(VariableTableTest, AFullTableRefusingANameLeavesTheRevision) {
  // The filling stores move the revision, so it is read only once the table is full.
  FillUserEntries();
  const std::uint64_t before = state.Revision();
  ASSERT_TRUE(state.StoreVariable(u"fresh", Value::Double(1)).IsNull());
  EXPECT_EQ(state.Revision(), before);
}

// A damaged file is used as far as it reads, the load says why it is damaged, and the store is
// asked to keep it aside before a save replaces it; the table remembers the first damage found
// for the window's mark, whatever later loads find.
TEST_F(SettingsStoreUseTest, ADamagedFileIsUsedReportedAndKeptAside) {
  const std::string whole = SavedFile();
  store.file = whole;
  EXPECT_EQ(state.LoadSettings(store).DamageNotice(), "");
  EXPECT_EQ(store.keepAsideRequests, 0);
  EXPECT_EQ(state.SettingsFileDamage(), "");

  std::string damaged = whole;
  // Removes only the quotes around x. The file must contain the quoted name: otherwise find gives
  // npos and replace throws.
  damaged.replace(damaged.find("\"x\""), 3, "x");
  store.file = damaged;
  const LoadedSettings loaded = state.LoadSettings(store);
  EXPECT_EQ(loaded.damage, "line 9: a name not in quotes");
  EXPECT_EQ(loaded.DamageNotice(),
            "the settings file is damaged (line 9: a name not in quotes): what could be read is "
            "used, and a copy is kept before a save replaces it");
  EXPECT_EQ(store.keepAsideRequests, 1);
  // The unquoted name is still understood, so the damage costs neither this variable nor the base.
  EXPECT_EQ(Read(u"x"), u"Integer 5");
  EXPECT_EQ(state.radixMode, Radix::Hexadecimal);

  // Loading the whole file again reports no damage and asks for no further copy, but the table
  // still remembers the earlier damage.
  store.file = whole;
  EXPECT_EQ(state.LoadSettings(store).damage, "");
  EXPECT_EQ(store.keepAsideRequests, 1);
  EXPECT_EQ(state.SettingsFileDamage(), "line 9: a name not in quotes");
}

// Two tables on one file: each save after the other program's merges by name.
class SharedFileTest : public ::testing::Test {
 protected:
  // Done in SetUp because ASSERT cannot be used in a constructor. Both tables load before either
  // saves, so both start from x = 1 and a later save by one is news to the other.
  void SetUp() override {
    modState first;
    first.ResetToFirstRun();
    ASSERT_TRUE(first.StoreVariable(u"x", Value::Double(1)).IsEmpty());
    SharedFileStore writer(file);
    ASSERT_TRUE(first.SaveSettings({1, 2, 3, 4}, writer).written);
    (void)a.LoadSettings(storeA);
    (void)b.LoadSettings(storeB);
  }

  // The file as a fresh start reads it.
  std::u16string Reads(std::u16string_view name) {
    // Goes through a new table and store, so the answer comes from the file alone and not from
    // what a or b hold. A name missing from the file reads as 0.
    modState fresh;
    SharedFileStore reader(file);
    (void)fresh.LoadSettings(reader);
    return ToText(fresh.LookupVariable(name));
  }

  // Declared before the stores because members are built in this order and both stores are
  // constructed from it.
  SharedSettingsFile file;
  SharedFileStore storeA{file};
  SharedFileStore storeB{file};
  modState a;
  modState b;
};

// After a merge the file holds more than this program's table: its next save, with nothing
// written in between, still keeps what the other program wrote.
TEST_F(SharedFileTest, SavesAfterAMergeKeepTheOtherProgramsChanges) {
  ASSERT_TRUE(a.StoreVariable(u"y", Value::Double(2)).IsEmpty());
  ASSERT_TRUE(a.SaveSettings({1, 2, 3, 4}, storeA).written);
  ASSERT_TRUE(b.StoreVariable(u"z", Value::Double(3)).IsEmpty());
  // A saved y after B loaded, so B's save finds a changed file and merges.
  const SettingsWriteResult merged = b.SaveSettings({1, 2, 3, 4}, storeB);
  EXPECT_TRUE(merged.merged);
  ASSERT_TRUE(b.StoreVariable(u"x", Value::Double(4)).IsEmpty());
  // Nothing was written since B's own save, so this one does not merge. B's table has no y, and
  // writing that table alone would lose it.
  const SettingsWriteResult again = b.SaveSettings({1, 2, 3, 4}, storeB);
  EXPECT_FALSE(again.merged);
  EXPECT_EQ(storeB.merges, 1);
  EXPECT_EQ(Reads(u"x"), u"4");
  EXPECT_EQ(Reads(u"y"), u"2");
  EXPECT_EQ(Reads(u"z"), u"3");
  // The merge does not reach this program's own table.
  EXPECT_EQ(ToText(b.LookupVariable(u"y")), u"0");
}

// What found no room is named while it stays out, tried again at every save, and goes in once
// the other program frees room; a save that failed changes nothing of it.
TEST_F(SharedFileTest, VariablesWithoutRoomAreNamedAndTriedAgain) {
  // Base 9 with the digits 1 to 9, lowest first, to avoid the 0 that names may not contain: 0
  // gives a, 1 gives a2, 9 gives a12.
  auto name = [](int i) {
    std::u16string text = u"a";
    for (int n = i; n > 0; n /= 9)
      text.push_back(static_cast<char16_t>(u'1' + n % 9));
    return text;
  };
  for (int i = 0; i < 250; ++i)
    ASSERT_TRUE(a.StoreVariable(name(i), Value::Double(1)).IsEmpty());
  ASSERT_TRUE(a.SaveSettings({1, 2, 3, 4}, storeA).written);
  for (const char16_t* each : {u"p", u"q", u"r", u"s", u"t"})
    ASSERT_TRUE(b.StoreVariable(each, Value::Double(7)).IsEmpty());
  ASSERT_TRUE(b.SaveSettings({1, 2, 3, 4}, storeB).written);
  // x and 250 of A's fill the 254 user entries but three: p, q, r go in.
  EXPECT_EQ(b.VariablesLeftOut(), (std::vector<std::u16string>{u"s", u"t"}));
  EXPECT_EQ(Reads(u"r"), u"7");
  EXPECT_EQ(Reads(u"s"), u"0");

  RecordingSettingsStore refusing;
  refusing.writable = false;
  // The failed save must neither empty the list nor add s and t to it a second time.
  EXPECT_FALSE(b.SaveSettings({1, 2, 3, 4}, refusing).written);
  EXPECT_EQ(b.VariablesLeftOut().size(), 2u);

  // The file is still full, so the new attempt leaves the same two out.
  ASSERT_TRUE(b.SaveSettings({1, 2, 3, 4}, storeB).written);
  EXPECT_EQ(b.VariablesLeftOut().size(), 2u);

  (void)a.LoadSettings(storeA);
  // The reload brought in p, q and r from B's merge, so the clear frees their entries along with
  // A's 250 and x.
  a.ClearVariables();
  ASSERT_TRUE(a.SaveSettings({1, 2, 3, 4}, storeA).written);
  // B has not stored s and t again; the save itself retries them, and now there is room.
  ASSERT_TRUE(b.SaveSettings({1, 2, 3, 4}, storeB).written);
  EXPECT_EQ(b.VariablesLeftOut(), std::vector<std::u16string>{});
  EXPECT_EQ(Reads(u"t"), u"7");
}

}  // namespace
}  // namespace kalvoro
