// The calculator program: the application and its one window. Closing the window, or the
// "exit" command, ends the event loop and with it the program. A request to terminate takes the
// window's closing steps, so the settings are saved, but ends even when they cannot be: the
// session that sent it may not wait for an answer.
//
// The command line is read before the application exists, so that --help and --version answer
// without a display. Qt's own options are left in place for QApplication to take.
#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/version.h"
#include "qt/file_settings_store.h"
#include "qt/qt_calc_window.h"
#include "qt/termination_signals.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitWriteFailed = 3;

constexpr std::string_view kHelp =
    "Usage: kalvoro [OPTION]...\n"
    "Opens the Kalvoro calculator, a keyboard calculator on a character screen.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME, -display DISPLAY, -style STYLE,\n"
    "-qwindowgeometry WxH+X+Y and -reverse, are passed on to Qt.\n"
    "\n"
    "The settings are kept in set.ini: beside the program when it is not installed and can\n"
    "write its folder, else in $XDG_CONFIG_HOME/Kalvoro/ (by default ~/.config/Kalvoro/).\n";

// An option that QCoreApplication, QGuiApplication, QApplication or the xcb platform of Qt 6
// takes out of the arguments, in the forms Qt reads: "--name" as well as "-name", a value as the
// next argument, and "-name=value" only where Qt reads that too. Qt reads -geometry, -title
// and -icon only on xcb and leaves them unused elsewhere.
struct QtOption {
  std::string_view name;
  bool takesValue;
  bool takesJoinedValue;
};

constexpr QtOption kQtOptions[] = {
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowtitle", true, false},
    {"qwindowicon", true, false},
    {"geometry", true, false},
    {"title", true, false},
    {"icon", true, false},
    {"session", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"qmljsdebugger", true, true},
    {"reverse", false, false},
    {"testability", false, false},
    {"widgetcount", false, false},
    {"display", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"nograb", false, false},
    {"dograb", false, false},
};

enum class QtArgument { None, Whole, NeedsNext };

QtArgument ClassifyForQt(std::string_view argument) {
  if (!argument.starts_with('-')) return QtArgument::None;
  argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
  for (const QtOption& option : kQtOptions) {
    if (argument == option.name) {
      return option.takesValue ? QtArgument::NeedsNext : QtArgument::Whole;
    }
    if (option.takesJoinedValue && argument.starts_with(option.name) &&
        argument.substr(option.name.size()).starts_with('=')) {
      return QtArgument::Whole;
    }
  }
  return QtArgument::None;
}

int Answer(std::string_view text) {
  std::cout << text << std::flush;
  if (std::cout) return 0;
  std::cerr << "kalvoro: the output could not be written\n";
  return kExitWriteFailed;
}

int UsageError(const QString& message) {
  std::cerr << "kalvoro: " << message.toLocal8Bit().constData()
            << "\nTry 'kalvoro --help' for the options.\n";
  return kExitUsage;
}

// QCommandLineParser's messages are sentences; this program's are phrases after its name.
QString AsPhrase(QString message) {
  if (message.endsWith(u'.')) message.chop(1);
  if (!message.isEmpty()) message[0] = message[0].toLower();
  return message;
}

// The argument among `arguments` that QCommandLineParser reported as the unknown option `name`.
QString UnknownOption(const QStringList& arguments, const QString& name) {
  for (const QString& argument : arguments) {
    const QString bare =
        argument.startsWith(QLatin1String("--")) ? argument.mid(2) : argument.mid(1);
    if (argument.startsWith(u'-') && bare.section(u'=', 0, 0) == name) return argument;
  }
  return QLatin1Char('-') + name;
}

// The exit status when the command line is answered or refused; nothing when the window is to
// open. Nothing here may need the application object.
std::optional<int> AnswerCommandLine(int argc, char** argv) {
  QStringList ownArguments;
  for (int i = 0; i < argc; ++i) {
    const QtArgument forQt = i == 0 ? QtArgument::None : ClassifyForQt(argv[i]);
    if (forQt == QtArgument::None) {
      ownArguments.append(QString::fromLocal8Bit(argv[i]));
    } else if (forQt == QtArgument::NeedsNext && ++i == argc) {
      return UsageError(
          QStringLiteral("option '%1' needs a value").arg(QString::fromLocal8Bit(argv[i - 1])));
    }
  }

  QCommandLineParser parser;
  // Single-dash words are whole options, as Qt's own are.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("show this help and exit"));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("show the version and exit"));
  parser.addOption(help);
  parser.addOption(version);
  if (!parser.parse(ownArguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty()) return UsageError(AsPhrase(parser.errorText()));
    return UsageError(
        QStringLiteral("unknown option '%1'").arg(UnknownOption(ownArguments, unknown.first())));
  }
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError(
        QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
  }
  if (parser.isSet(help)) return Answer(kHelp);
  if (parser.isSet(version)) {
    return Answer(std::string("kalvoro ").append(kalvoro::kVersion).append(1, '\n'));
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kalvoro"));
  // The desktop entry's name: the app id under Wayland, and what shells match the window with.
  QApplication::setDesktopFileName(QStringLiteral(KALVORO_APP_ID));
  kalvoro::FileSettingsStore settings(kalvoro::DefaultSettingsLocation());
  kalvoro::QtCalcWindow window(settings);
  // The "exit" command may already have ended the program while it loaded.
  if (window.ExitRequested()) return 0;
  const kalvoro::TerminationSignals termination([&window] { window.CloseWithoutAsking(); });
  window.show();
  return QApplication::exec();
}
