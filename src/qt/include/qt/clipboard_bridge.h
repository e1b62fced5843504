// Carries text between the calculator and the system's clipboard: copies, the primary selection,
// and pastes fed to the key path a slice at a time between the window's other events.
#pragma once

#include <QString>
#include <QTimer>

#include "frontend/paste_queue.h"
#include "interpreter/calculator.h"

namespace kalvoro {

class ClipboardBridge {
 public:
  // `calculator` is read for the selection and the last result, and `deliver` hands it one key
  // as the window delivers any key; the calculator must outlive the bridge.
  ClipboardBridge(const Calculator& calculator, PasteQueue::Deliver deliver);

  // A key typed now: delivered at once, or behind the keys of a paste still going in.
  void Type(CalculatorKey key) { pasteQueue_.Type(key); }
  // Hands a text to the key path as typed keys, slice by slice between other events, after a
  // paste still going and the keys typed meanwhile.
  void Paste(const QString& text);
  // The same with the primary selection's text, where the system has one (the middle button).
  void PastePrimarySelection() { Paste(ClipboardText(true)); }
  // Whether pasted keys, or keys typed behind them, are still waiting.
  bool Pasting() const { return pasteQueue_.Pending(); }
  // Drops the keys that wait: no key of a paste may arrive while the window closes.
  void EndPaste();

  // The selection to the clipboard; false when nothing is selected.
  bool CopySelection();
  // The last result row to the clipboard; false when there is none.
  bool CopyLastResult();
  // Whatever is selected also goes to the primary selection, where the system has one.
  void OfferSelection();
  // The clipboard's text, or the primary selection's; none where the system has no such thing.
  static QString ClipboardText(bool primary);

 private:
  // One slice of a paste: keys until the queue is empty or the slice's time is up.
  void FeedPendingKeys();

  const Calculator& calculator_;
  // The keys of a paste, and those typed while it goes on, in order.
  PasteQueue pasteQueue_;
  QTimer pasteTimer_;
};

}  // namespace kalvoro
