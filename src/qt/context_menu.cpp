/*
 * Builds a fresh pop-up menu for each request and shows it without waiting for a choice. The
 * calculator's view and the clipboard decide, as the menu opens, which entries are enabled; a
 * chosen entry then runs through the clipboard bridge or the select-all callback.
 */
#include "qt/context_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>

#include "frontend/paste_queue.h"

namespace kalvoro {

ContextMenu::ContextMenu(QWidget& window, const Calculator& calculator, ClipboardBridge& clipboard,
                         std::function<void()> selectAll)
    : window_(window),
      calculator_(calculator),
      clipboard_(clipboard),
      selectAll_(std::move(selectAll)) {}

QMenu* ContextMenu::Open(const QPoint& globalPos) {
  if (calculator_.Ended()) return nullptr;
  // Closing is also what deletes the earlier menu, through WA_DeleteOnClose.
  if (menu_) menu_->close();
  auto* menu = new QMenu(&window_);
  menu->setObjectName(QStringLiteral("ContextMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const CalculatorView view = calculator_.View();
  const std::optional<std::u16string> result = view.LastResultText();
  const auto item = [&](const QString& text, bool enabled, auto&& action) {
    QAction* added = menu->addAction(text);
    added->setEnabled(enabled);
    QObject::connect(added, &QAction::triggered, &window_, action);
  };
  item(QStringLiteral("コピー(&C)"), view.Selection().has_value(),
       [this] { (void)clipboard_.CopySelection(); });
  // A last result that exists but is empty disables the entry, just as none does.
  item(QStringLiteral("結果をコピー(&R)"), result && !result->empty(),
       [this] { (void)clipboard_.CopyLastResult(); });
  // The text is read again when chosen: the clipboard may have changed meanwhile.
  item(QStringLiteral("貼り付け(&P)"),
       CanPaste(ClipboardBridge::ClipboardText(false).toStdU16String()),
       [this] { clipboard_.Paste(ClipboardBridge::ClipboardText(false)); });
  menu->addSeparator();
  item(QStringLiteral("すべて選択(&A)"), true, [this] { selectAll_(); });
  menu_ = menu;
  // popup() returns at once, so the entries' handlers run later and use `this` then: this object
  // must still exist.
  menu->popup(globalPos);
  return menu;
}

}  // namespace kalvoro
