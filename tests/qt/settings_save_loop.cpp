// Saves two settings files in turn through FileSettingsStore, for ever, into the path it is
// given; it prints "ready" once the first save is on disk. The kill test ends it.
#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "qt/file_settings_store.h"
#include "save_loop_texts.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: settings_save_loop PATH\n");
    return 2;
  }
  QCoreApplication application(argc, argv);
  kalvoro::FileSettingsStore store(QString::fromLocal8Bit(argv[1]));
  const auto texts = kalvoro::SaveLoopTexts();
  for (std::size_t i = 0;; ++i) {
    const kalvoro::SettingsWriteResult written = store.Write(texts[i % texts.size()]);
    if (!written.written) {
      std::fprintf(stderr, "settings_save_loop: %s\n", written.reason.c_str());
      return 1;
    }
    if (i == 0) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}
