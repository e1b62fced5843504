// kalvoro-icon FILE: writes the window's icon as a PNG, for the desktop entry of an installed
// calculator. The icon is drawn in code, so the file is made at build time.
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>

#include "qt/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kalvoro-icon FILE\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QImage icon = kalvoro::AppIcon().pixmap(32, 32).toImage();
  if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "kalvoro-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
