#include "qt/window_icon.h"

#include <QTimer>
#include <QWidget>

#include "qt/app_icon.h"

namespace kalvoro {
namespace {

// The largest size before the window is shown. The two larger ones are a third of a megabyte of
// pixels for the X server, so they wait until the window is up.
constexpr int kLargestIconBeforeShow = 64;

}  // namespace

WindowIcon::WindowIcon(QWidget& window) : window_(window) {
  window_.setWindowIcon(AppIcon(kLargestIconBeforeShow));
}

void WindowIcon::Shown() {
  if (wholeSetQueued_) return;
  wholeSetQueued_ = true;
  QTimer::singleShot(0, &window_, [this] { window_.setWindowIcon(AppIcon()); });
}

}  // namespace kalvoro
