// What the window says of its settings file: the lines on stderr at start and after saves, and
// the title's marks of a damaged file, of a copy kept aside and of variables left out.
#include "qt/save_failure_notice.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "qt/qt_calc_window.h"
#include "state/settings_file.h"
#include "state/settings_merge.h"
#include "support/recording_settings_store.h"
#include "support/shared_settings_file.h"

namespace kalvoro {
namespace {

const QString kDamaged = QString::fromUtf16(kSettingsDamagedMark);
const QString kLeftOut = QString::fromUtf16(kVariablesLeftOutMark);
const QString kSaveFailed = QString::fromUtf16(kSaveFailedMark);
const QString kPlainTitle = QStringLiteral("Kalvoro v1.00 (10進数)");

std::string FileWith(const VariableTable& table) {
  std::ostringstream out;
  WriteSettings(out, {2670, 2790, 1320, 2265}, Radix::Decimal, table);
  return out.str();
}

// A whole file whose entry 2 holds x = 1, its name not in quotes.
std::string DamagedFile() {
  VariableTable table = modState::FirstRunTable();
  table[modState::kFirstUserIndex] = {u"x", Value::Integer(1)};
  std::string text = FileWith(table);
  text.replace(text.find("\"x\""), 3, "x");
  return text;
}

void Type(QtCalcWindow& window, const QString& text) {
  for (QChar c : text) {
    const int key = c == u'\r' ? int{Qt::Key_Return} : c.toUpper().unicode();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&window, &event);
  }
}

// A window made while stderr is watched, and what it said while it loaded.
struct StartedWindow {
  explicit StartedWindow(SettingsStore& store) {
    testing::internal::CaptureStderr();
    window = std::make_unique<QtCalcWindow>(store);
    startErr = testing::internal::GetCapturedStderr();
  }
  // Saves now and gives what the save said on stderr.
  std::string Save(bool expectWritten = true) const {
    testing::internal::CaptureStderr();
    EXPECT_EQ(window->SaveSettingsNow(), expectWritten);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(window->LastSaveFailed(), !expectWritten) << err;
    return err;
  }

  std::unique_ptr<QtCalcWindow> window;
  std::string startErr;
};

// What the load found is said once at start, and a damaged file, or an unreadable one once a
// save has kept it aside, marks the title through every later save, before the failed save's
// mark; a file that read whole says and marks nothing.
TEST(SaveFailureNoticeTest, TheLoadsFindingsAreSaidAtStartAndMarkedInTheTitle) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::optional<SettingsReadResult> readAnswer;
    std::string startErr;
    bool markedFromStart;
  };
  const Case cases[] = {
      {"a whole file", FileWith(modState::FirstRunTable()), std::nullopt, "", false},
      {"no file", std::nullopt, std::nullopt, "", false},
      {"a damaged file", DamagedFile(), std::nullopt,
       "kalvoro: the settings file is damaged (line 9: a name not in quotes): what could be read "
       "is used, and a copy is kept before a save replaces it\n",
       true},
      {"an unreadable file", std::nullopt, SettingsReadResult::Unreadable("Permission denied"),
       "kalvoro: started as a first run: Permission denied\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSettingsStore store;
    store.file = c.file;
    store.readAnswer = c.readAnswer;
    const bool keptAside = c.markedFromStart || c.readAnswer.has_value();
    if (keptAside) {
      store.keptAsideAs = c.markedFromStart ? "set.ini.damaged-20270104-053000"
                                            : "set.ini.unreadable-20270104-053000";
    }
    StartedWindow started(store);
    QtCalcWindow& window = *started.window;
    EXPECT_EQ(started.startErr, c.startErr);
    const QString mark = c.markedFromStart ? kDamaged : QString();
    EXPECT_EQ(window.windowTitle(), kPlainTitle + mark);

    // The first save keeps the old file aside where there was one to keep.
    const std::string err = started.Save();
    if (keptAside) {
      const std::string kind = c.markedFromStart ? "damaged" : "unreadable";
      EXPECT_EQ(err,
                "kalvoro: the " + kind + " settings file was kept as " + store.keptAsideAs + "\n");
    } else {
      EXPECT_EQ(err, "");
    }
    const QString marked = keptAside ? kDamaged : QString();
    EXPECT_EQ(window.windowTitle(), kPlainTitle + marked);

    // Later saves keep nothing aside and leave the mark; a new base keeps it too.
    store.keptAsideAs.clear();
    store.writable = false;
    EXPECT_NE(started.Save(false), "");
    EXPECT_EQ(window.windowTitle(), kPlainTitle + marked + kSaveFailed);
    store.writable = true;
    EXPECT_EQ(started.Save(), "");
    Type(window, QStringLiteral("setb\r"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvoro v1.00 (2進数)") + marked);
  }
}

// Variables that find no room in a file another program filled are named on stderr at every
// save that leaves them out and marked in the title while they stay out; once the other program
// makes room, the next save writes them and both go.
TEST(SaveFailureNoticeTest, VariablesLeftOutAreSaidAtEverySaveAndMarkedWhileOut) {
  SharedSettingsFile file;
  SharedFileStore store(file);
  StartedWindow started(store);
  QtCalcWindow& window = *started.window;
  EXPECT_EQ(started.startErr, "");

  // The other program fills every entry.
  VariableTable full = modState::FirstRunTable();
  for (std::size_t i = modState::kFirstUserIndex; i < modState::kEntryCount; ++i) {
    std::u16string name = u"o";
    for (std::size_t n = i; n > 0; n /= 9)
      name.push_back(static_cast<char16_t>(u'1' + n % 9));
    full[i] = {name, Value::Integer(7)};
  }
  file.bytes = FileWith(full);
  ++file.version;

  Type(window, QStringLiteral("kb=2\rkc=3\r"));
  const std::string leftOut =
      "kalvoro: variables left out of the settings file, whose 256 entries are taken: kb, kc\n";
  EXPECT_EQ(started.Save(), leftOut);
  EXPECT_EQ(window.windowTitle(), kPlainTitle + kLeftOut);
  EXPECT_EQ(started.Save(), leftOut);
  EXPECT_EQ(window.windowTitle(), kPlainTitle + kLeftOut);
  Type(window, QStringLiteral("seth\r"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvoro v1.00 (16進数)") + kLeftOut);

  // The other program frees its entries: the next save writes them.
  file.bytes = FileWith(modState::FirstRunTable());
  ++file.version;
  EXPECT_EQ(started.Save(), "");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvoro v1.00 (16進数)"));
  ASSERT_TRUE(file.bytes);
  EXPECT_NE(file.bytes->find("\"kb\""), std::string::npos);
  EXPECT_NE(file.bytes->find("\"kc\""), std::string::npos);
}

}  // namespace
}  // namespace kalvoro
