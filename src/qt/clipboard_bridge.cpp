#include "qt/clipboard_bridge.h"

#include <QClipboard>
#include <QGuiApplication>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace kalvoro {
namespace {

// A paste hands over keys for this long at most before the window handles its other events.
constexpr std::chrono::milliseconds kPasteSlice{5};

}  // namespace

ClipboardBridge::ClipboardBridge(const Calculator& calculator, PasteQueue::Deliver deliver)
    : calculator_(calculator), pasteQueue_(calculator, std::move(deliver)) {
  pasteTimer_.setObjectName(QStringLiteral("Paste"));
  pasteTimer_.setInterval(0);
  QObject::connect(&pasteTimer_, &QTimer::timeout, &pasteTimer_, [this] { FeedPendingKeys(); });
}

void ClipboardBridge::Paste(const QString& text) {
  if (pasteQueue_.Paste(text.toStdU16String())) pasteTimer_.start();
}

void ClipboardBridge::EndPaste() {
  pasteQueue_.End();
  pasteTimer_.stop();
}

void ClipboardBridge::FeedPendingKeys() {
  // A slice at a time, so that painting, the blink and a close are handled while a long text
  // goes in.
  pasteQueue_.Feed(PasteQueue::Clock::now() + kPasteSlice);
  if (!pasteQueue_.Pending()) pasteTimer_.stop();
}

QString ClipboardBridge::ClipboardText(bool primary) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (primary && !clipboard->supportsSelection()) return {};
  return clipboard->text(primary ? QClipboard::Selection : QClipboard::Clipboard);
}

void ClipboardBridge::OfferSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection()) return;
  if (const std::optional<std::u16string> text = calculator_.View().SelectionText()) {
    clipboard->setText(QString::fromStdU16String(*text), QClipboard::Selection);
  }
}

bool ClipboardBridge::CopySelection() {
  const std::optional<std::u16string> text = calculator_.View().SelectionText();
  if (!text) return false;
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(*text), QClipboard::Clipboard);
  return true;
}

bool ClipboardBridge::CopyLastResult() {
  const std::optional<std::u16string> text = calculator_.View().LastResultText();
  if (!text || text->empty()) return false;
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(*text), QClipboard::Clipboard);
  return true;
}

}  // namespace kalvoro
