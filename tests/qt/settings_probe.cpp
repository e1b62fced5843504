// Reads the settings file at the path it is given through FileSettingsStore and prints how that
// went, then why, one a line; then saves each text it is given through the same store and prints,
// for each, "written" or "not written", why not and where the old file was kept, one a line.
// A merging save (--merge) adds its text to what another program saved and prints "merging" and
// that first, if it comes to merge; --merge-and-wait then waits for a line on standard input,
// holding the save's lock, and --wait waits so between steps. --keep-aside has the next save keep
// the file read aside, as a damaged one. The store's tests run it as another
// user, under a file-size limit, with failing system calls and beside another saver.
#include <QString>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "qt/file_settings_store.h"
#include "settings_read_status.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: settings_probe PATH [--save TEXT | --save-stdin | --merge TEXT | "
                 "--merge-and-wait TEXT | --wait | --keep-aside]...\n");
    return 2;
  }
  kalvoro::FileSettingsStore store(QString::fromLocal8Bit(argv[1]));
  const kalvoro::SettingsReadResult read = store.Read();
  const std::string status(kalvoro::SettingsReadStatusName(read.status));
  std::printf("%s\n%s\n", status.c_str(), read.reason.c_str());
  std::fflush(stdout);
  const auto waitForLine = [] {
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
  };
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--wait") {
      std::printf("waiting\n");
      waitForLine();
      continue;
    }
    if (argument == "--keep-aside") {
      store.KeepAsideBeforeNextWrite();
      continue;
    }
    std::string text;
    bool merging = false;
    bool waitInMerge = false;
    if (argument == "--save-stdin") {
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if ((argument == "--save" || argument == "--merge" || argument == "--merge-and-wait") &&
               i + 1 < argc) {
      merging = argument != "--save";
      waitInMerge = argument == "--merge-and-wait";
      text = argv[++i];
    } else {
      std::fprintf(stderr, "settings_probe: unknown argument %s\n", argv[i]);
      return 2;
    }
    const kalvoro::SettingsWriteResult written =
        merging ? store.WriteMerging(text,
                                     [&](const std::string& theirs) {
                                       std::printf("merging\n%s\n", theirs.c_str());
                                       if (waitInMerge) waitForLine();
                                       return theirs + text;
                                     })
                : store.Write(text);
    std::printf("%s\n%s\n%s\n", written.written ? "written" : "not written", written.reason.c_str(),
                written.keptAsideAs.c_str());
    std::fflush(stdout);
  }
  return 0;
}
