// Reads the settings file at the path it is given through FileSettingsStore and prints how that
// went, then why, one a line; then saves each text it is given through the same store and prints,
// for each, "written" or "not written", why not and where the old file was kept, one a line.
// The store's tests run it as another user, under a file-size limit and with failing system calls.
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
    std::fprintf(stderr, "usage: settings_probe PATH [--save TEXT | --save-stdin]...\n");
    return 2;
  }
  kalvoro::FileSettingsStore store(QString::fromLocal8Bit(argv[1]));
  const kalvoro::SettingsReadResult read = store.Read();
  const std::string status(kalvoro::SettingsReadStatusName(read.status));
  std::printf("%s\n%s\n", status.c_str(), read.reason.c_str());
  for (int i = 2; i < argc; ++i) {
    std::string text;
    if (std::string_view(argv[i]) == "--save-stdin") {
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if (std::string_view(argv[i]) == "--save" && i + 1 < argc) {
      text = argv[++i];
    } else {
      std::fprintf(stderr, "settings_probe: unknown argument %s\n", argv[i]);
      return 2;
    }
    const kalvoro::SettingsWriteResult written = store.Write(text);
    std::printf("%s\n%s\n%s\n", written.written ? "written" : "not written", written.reason.c_str(),
                written.keptAsideAs.c_str());
  }
  return 0;
}
