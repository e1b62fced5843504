/*
 * Checks how changes made in this program are laid over a settings file that another program has
 * changed meanwhile. ChangesBetween compares the contents last read or written with the current
 * ones, plus a set of names rewritten since, and ApplyChanges puts the result onto the other
 * program's contents. Contents builds the small tables, and Describe and Names turn tables and
 * name lists into one-line strings, so entry positions and gaps are compared as well. No file is
 * read or written here.
 */
#include "state/settings_merge.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "calc/value_text.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

struct Named {
  std::u16string name;  // "" for a free entry
  int value;
};

// ans and pi with these values, then the user entries from entry 2 on.
SettingsContents Contents(int ans, std::initializer_list<Named> entries,
                          Radix radix = Radix::Decimal) {
  // Starts from default contents, which already hold ans and pi, so only ans's value is set and pi
  // keeps the constant.
  SettingsContents contents;
  contents.radixMode = radix;
  contents.varTable[modState::kAnsIndex].value = Value::Integer(static_cast<std::int16_t>(ans));
  std::size_t i = modState::kFirstUserIndex;
  for (const Named& entry : entries) {
    // Entries keep their order and position, and an empty name still uses up its place, which is
    // how a case makes a gap. The cast narrows to 16 bits, so values in the cases must fit that
    // range.
    contents.varTable[i++] =
        VarEntry{entry.name, Value::Integer(static_cast<std::int16_t>(entry.value))};
  }
  return contents;
}

// "ans=7 x=1 _ y=2": every entry up to the last held one, "_" for a free one; pi when it is not
// the constant.
std::string Describe(const SettingsContents& contents) {
  const VariableTable& table = contents.varTable;
  // Walks back over free entries at the end but stops at the first user entry, so ans and pi are
  // not trimmed. A gap before a held entry stays visible as "_".
  std::size_t last = table.size();
  while (last > modState::kFirstUserIndex && table[last - 1].name.empty())
    --last;
  std::string text;
  for (std::size_t i = 0; i < last; ++i) {
    // Tests the kind only: a pi that holds some other Double is left out as well.
    if (i == modState::kPiIndex && table[i].value.Kind() == VarKind::Double) continue;
    if (!text.empty()) text += ' ';
    text += table[i].name.empty()
                ? "_"
                : EncodeUtf8(table[i].name) + "=" + EncodeUtf8(ToText(table[i].value));
  }
  return text;
}

std::string Names(const std::vector<std::u16string>& names) {
  std::string text;
  for (const std::u16string& name : names) {
    if (!text.empty()) text += ' ';
    text += EncodeUtf8(name);
  }
  return text;
}

struct MergeCase {
  const char* what;
  SettingsContents before;  // as this program last read or wrote the file
  SettingsContents after;   // this program's now
  // Names set or cleared since, even if their value looks the same. In "a clear" ans is 0 before
  // and after, so comparing alone would find no change and the file's 7 would stay; listed here,
  // it becomes 0.
  std::set<std::u16string> rewritten;
  SettingsContents theirs;  // the file as another program left it
  std::string merged;
};

// Theirs: ans 7, x changed to 5, z added.
const SettingsContents kTheirs = Contents(7, {{u"x", 5}, {u"y", 2}, {u"z", 3}});

TEST(SettingsMergeTest, ChangesHereGoOverTheFileAndTheRestOfItStays) {
  const SettingsContents read = Contents(0, {{u"x", 1}, {u"y", 2}});
  // Names are matched by name, not by position. In "a clear, then a new name" x and y are freed
  // first and v takes x's old place, giving "ans=0 v=6 _ z=3". A zero for a name the file lacks
  // takes no entry. With a doubled name, a new value goes to the first one, but a clear frees
  // both.
  const MergeCase cases[] = {
      {"nothing changed here", read, read, {}, kTheirs, "ans=7 x=5 y=2 z=3"},
      {"a name changed on both sides",
       read,
       Contents(0, {{u"x", 9}, {u"y", 2}}),
       {},
       kTheirs,
       "ans=7 x=9 y=2 z=3"},
      {"a name changed here only",
       read,
       Contents(0, {{u"x", 1}, {u"y", 8}}),
       {},
       kTheirs,
       "ans=7 x=5 y=8 z=3"},
      {"new names on both sides",
       read,
       Contents(0, {{u"x", 1}, {u"y", 2}, {u"w", 4}}),
       {},
       kTheirs,
       "ans=7 x=5 y=2 z=3 w=4"},
      {"ans changed here",
       read,
       Contents(6, {{u"x", 1}, {u"y", 2}}),
       {},
       kTheirs,
       "ans=6 x=5 y=2 z=3"},
      {"a clear", read, Contents(0, {}), {u"ans", u"pi", u"x", u"y"}, kTheirs, "ans=0 _ _ z=3"},
      {"a clear, then a new name",
       read,
       Contents(0, {{u"v", 6}}),
       {u"ans", u"pi", u"x", u"y"},
       kTheirs,
       "ans=0 v=6 _ z=3"},
      {"a clear of a name the other freed",
       read,
       Contents(0, {}),
       {u"x", u"y"},
       Contents(7, {{u"", 0}, {u"y", 2}}),
       "ans=7"},
      {"a zero for a new name",
       read,
       Contents(0, {{u"x", 1}, {u"y", 2}, {u"q", 0}}),
       {},
       kTheirs,
       "ans=7 x=5 y=2 z=3"},
      {"a zero for a name the file holds",
       Contents(0, {{u"z", 3}}),
       Contents(0, {{u"z", 0}}),
       {},
       kTheirs,
       "ans=7 x=5 y=2 z=0"},
      {"a name the file holds twice",
       Contents(0, {{u"x", 1}}),
       Contents(0, {{u"x", 4}}),
       {},
       Contents(0, {{u"x", 1}, {u"x", 2}}),
       "ans=0 x=4 x=2"},
      {"a name freed that the file holds twice",
       Contents(0, {{u"x", 1}}),
       Contents(0, {}),
       {u"x"},
       Contents(0, {{u"x", 1}, {u"y", 2}, {u"x", 2}}),
       "ans=0 _ y=2"},
  };
  for (const MergeCase& c : cases) {
    const MergedSettings merged =
        ApplyChanges(ChangesBetween(c.before, c.after, c.rewritten), c.theirs);
    EXPECT_EQ(Describe(merged.contents), c.merged) << c.what;
    EXPECT_TRUE(merged.leftOut.empty()) << c.what;
  }
}

// Values are compared as the file would hold them: what a read gives back is no change.
TEST(SettingsMergeTest, AValueThatWritesTheSameIsNoChange) {
  SettingsContents before = Contents(0, {{u"x", 12}});
  SettingsContents after = before;
  // Entry 2 is x. Integer 12 and Double 12 are both written as 12, so nothing changed, while the
  // string below is written in quotes and counts as a change.
  after.varTable[2].value = Value::Double(12);
  EXPECT_TRUE(ChangesBetween(before, after, {}).variables.empty());
  after.varTable[2].value = Value::String(u"12");
  EXPECT_EQ(ChangesBetween(before, after, {}).variables.size(), 1u);
}

TEST(SettingsMergeTest, TheBaseGoesOverOnlyWhenItChangedHere) {
  // Three different bases are used, so the result shows which side it came from.
  const SettingsContents read = Contents(0, {}, Radix::Decimal);
  const SettingsContents theirs = Contents(0, {}, Radix::Octal);
  EXPECT_EQ(ApplyChanges(ChangesBetween(read, read, {}), theirs).contents.radixMode, Radix::Octal);
  EXPECT_EQ(ApplyChanges(ChangesBetween(read, Contents(0, {}, Radix::Binary), {}), theirs)
                .contents.radixMode,
            Radix::Binary);
  // A clear leaves the base.
  EXPECT_EQ(ApplyChanges(ChangesBetween(read, read, {u"ans"}), theirs).contents.radixMode,
            Radix::Octal);
}

// The file holds 256 entries: what no longer fits is named, in the order it came, and what
// the other program stored stays.
TEST(SettingsMergeTest, NamesThatFindNoFreeEntryAreLeftOutAndNamed) {
  SettingsContents full;
  for (std::size_t i = modState::kFirstUserIndex; i < modState::kEntryCount; ++i) {
    // The two letters are i % 26 and i / 26, so no two names are equal: entry 2 is tca and entry
    // 255 is tvj.
    std::u16string name = u"t";
    name.push_back(static_cast<char16_t>(u'a' + i % 26));
    name.push_back(static_cast<char16_t>(u'a' + i / 26));
    full.varTable[i] = VarEntry{name, Value::Integer(1)};
  }
  SettingsContents oneFree = full;
  // Entry 200 is the one gap, far from the start, so p can only fit if the whole table is
  // searched.
  oneFree.varTable[200] = VarEntry{u"", Value::Integer(0)};
  const SettingsContents read = Contents(0, {});
  const SettingsContents mine = Contents(0, {{u"p", 1}, {u"q", 2}, {u"r", 3}});
  const SettingsChanges changes = ChangesBetween(read, mine, {});

  const MergedSettings intoFull = ApplyChanges(changes, full);
  EXPECT_EQ(Names(intoFull.leftOut), "p q r");
  EXPECT_EQ(Describe(intoFull.contents), Describe(full));

  const MergedSettings intoOne = ApplyChanges(changes, oneFree);
  EXPECT_EQ(Names(intoOne.leftOut), "q r");
  EXPECT_EQ(intoOne.contents.varTable[200].name, u"p");
  // A name the full file holds still takes its new value.
  SettingsContents changedThere = mine;
  // p, q and r fill entries 2 to 4, so this is the next one. Its name is tja, which the full table
  // holds in entry 9; the 4 must arrive there, although the position here is 5 and no entry is
  // free.
  changedThere.varTable[5] = VarEntry{full.varTable[9].name, Value::Integer(4)};
  const MergedSettings held = ApplyChanges(ChangesBetween(read, changedThere, {}), full);
  EXPECT_EQ(Names(held.leftOut), "p q r");
  EXPECT_EQ(ToText(held.contents.varTable[9].value), u"4");
  // The notice lists the names in the order of leftOut, separated by commas. Its 256 counts ans
  // and pi too.
  EXPECT_EQ(LeftOutNotice(held.leftOut),
            "variables left out of the settings file, whose 256 entries are taken: p, q, r");
}

}  // namespace
}  // namespace kalvoro
