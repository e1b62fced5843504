// Reads the settings file at the path it is given through FileSettingsStore and prints how that
// went, then why, one a line. The store's tests run it as another user.
#include <QString>

#include <cstdio>
#include <string>

#include "qt/file_settings_store.h"
#include "settings_read_status.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: settings_read_probe PATH\n");
    return 2;
  }
  const kalvoro::SettingsReadResult read =
      kalvoro::FileSettingsStore(QString::fromLocal8Bit(argv[1])).Read();
  const std::string status(kalvoro::SettingsReadStatusName(read.status));
  std::printf("%s\n%s\n", status.c_str(), read.reason.c_str());
  return 0;
}
