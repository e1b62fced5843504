// Looking at pictures of the client area in tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <vector>

#include "qt/client_canvas.h"

namespace kalvoro {

inline bool IsBlack(QRgb pixel) {
  return (pixel & 0x00ffffffu) == 0;
}

inline bool IsBorderGrey(QRgb pixel) {
  return QColor(pixel) == ClientCanvas::BorderLineColor();
}

// The pixels in which two images of the same size differ.
inline std::vector<QPoint> Differences(const QImage& a, const QImage& b) {
  std::vector<QPoint> points;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) points.emplace_back(x, y);
    }
  }
  return points;
}

}  // namespace kalvoro
