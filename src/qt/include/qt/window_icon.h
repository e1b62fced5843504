// The window's icon in two steps: before the window is shown, the sizes that title bars, task
// bars and switchers draw; once it is up, the larger ones too.
#pragma once

class QWidget;

namespace kalvoro {

class WindowIcon {
 public:
  // Gives `window` the smaller sizes now; the window must outlive this.
  explicit WindowIcon(QWidget& window);

  // The window was shown: the first time, the larger sizes follow once the event is over.
  void Shown();

 private:
  QWidget& window_;
  bool wholeSetQueued_ = false;
};

}  // namespace kalvoro
