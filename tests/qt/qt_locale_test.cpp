// The user's locale changes neither what the screen shows nor what the settings file holds:
// both use "." as the decimal point everywhere.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include "qt/qt_calc_window.h"
#include "support/recording_settings_store.h"

namespace kalvoro {
namespace {

struct CommaDecimalPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// German number formats in Qt, the C++ library and, where the system has it, the C library.
class GermanNumbers {
 public:
  GermanNumbers()
      : previousStd_(
            std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint))),
        previousC_(std::setlocale(LC_ALL, nullptr)) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_ALL, name)) break;
    }
  }
  ~GermanNumbers() {
    std::setlocale(LC_ALL, previousC_.c_str());
    std::locale::global(previousStd_);
    QLocale::setDefault(previousQt_);
  }
  GermanNumbers(const GermanNumbers&) = delete;
  GermanNumbers& operator=(const GermanNumbers&) = delete;

 private:
  QLocale previousQt_;
  std::locale previousStd_;
  std::string previousC_;
};

struct Session {
  std::vector<std::u16string> rows;
  std::string file;
};

// Types statements into a fresh window and saves: the screen's rows and the file's bytes.
Session RunSession() {
  RecordingSettingsStore settings;
  QtCalcWindow window(settings);
  for (const QChar c : QStringLiteral("x=1.5\r3/2\rx*2.25\r0.1+0.2\r1e20*3\rseth\r255\rsetd\r")) {
    QKeyEvent key(QEvent::KeyPress, c == u'\r' ? int{Qt::Key_Return} : c.toUpper().unicode(),
                  Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&window, &key);
  }
  EXPECT_TRUE(window.SaveSettingsNow());
  const CalculatorView view = window.GetCalculator().View();
  Session session;
  for (int row = 0; row < view.Rows(); ++row) {
    const std::u16string text = view.RowText(row).substr(0, view.Columns() - 1);
    session.rows.push_back(text.substr(0, text.find_last_not_of(u' ') + 1));
  }
  session.file = settings.file.value_or("");
  return session;
}

TEST(QtLocaleTest, TheScreenAndTheFileKeepTheirDecimalPoint) {
  const Session plain = RunSession();
  ASSERT_FALSE(plain.file.empty());
  Session german;
  {
    const GermanNumbers locale;
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
    german = RunSession();
  }
  EXPECT_EQ(german.rows, plain.rows);
  EXPECT_EQ(german.file, plain.file);
  // The rows are what the statements print, not merely alike.
  EXPECT_NE(std::find(plain.rows.begin(), plain.rows.end(), u" 1.5"), plain.rows.end());
  EXPECT_NE(std::find(plain.rows.begin(), plain.rows.end(), u" 3.375"), plain.rows.end());
  EXPECT_NE(plain.file.find("\"x\"\r\n1.5\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kalvoro
