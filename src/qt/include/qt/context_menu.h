// The window's context menu: copy, copy the last result, paste and select all, one menu open at
// a time.
#pragma once

#include <QPoint>
#include <QPointer>

#include <functional>

#include "interpreter/calculator.h"
#include "qt/clipboard_bridge.h"

class QMenu;
class QWidget;

namespace kalvoro {

class ContextMenu {
 public:
  // The menu opens over `window`; `selectAll` selects the whole screen as the window delivers
  // any event. The window, the calculator and the clipboard must outlive this.
  ContextMenu(QWidget& window, const Calculator& calculator, ClipboardBridge& clipboard,
              std::function<void()> selectAll);

  // Opens the menu at a point on the screen, closing one still open; the menu, open until an
  // item is chosen, or none once the program has ended.
  QMenu* Open(const QPoint& globalPos);

 private:
  QWidget& window_;
  const Calculator& calculator_;
  ClipboardBridge& clipboard_;
  std::function<void()> selectAll_;
  QPointer<QMenu> menu_;
};

}  // namespace kalvoro
