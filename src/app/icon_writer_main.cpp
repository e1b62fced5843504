// kalvoro-icon SIZE FILE: writes the calculator's icon drawn at SIZE x SIZE pixels as a PNG, for
// the desktop entry of an installed calculator. The icon is drawn in code, so the files are made
// at build time, one a size.
#include <QImage>
#include <QString>

#include <cstdio>

#include "qt/app_icon.h"

int main(int argc, char** argv) {
  constexpr int kLargest = 1024;
  bool number = false;
  const int size = argc == 3 ? QString::fromLocal8Bit(argv[1]).toInt(&number) : 0;
  if (!number || size < 1 || size > kLargest) {
    std::fprintf(stderr, "usage: kalvoro-icon SIZE FILE (SIZE from 1 to %d)\n", kLargest);
    return 2;
  }
  if (!kalvoro::AppIconPicture(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "kalvoro-icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
