#include "qt/key_translation.h"

#include <QKeyEvent>

#include "screen/key_codes.h"

namespace kalvoro {
namespace {

// Qt numbers its keys without a character from here on.
constexpr int kFirstNonCharacterKey = 0x01000000;

[[nodiscard]] std::optional<std::int16_t> KeypadCode(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::int16_t>(96 + key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Asterisk:
      return 106;
    case Qt::Key_Plus:
      return 107;
    case Qt::Key_Minus:
      return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma:  // the decimal key of layouts with a decimal comma
      return 110;
    case Qt::Key_Slash:
      return 111;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::int16_t> VirtualKeyCode(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) {
    if (std::optional<std::int16_t> code = KeypadCode(key)) return code;
  }
  // Letters and digits share their codes with Qt's keys.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return static_cast<std::int16_t>(key);
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
    return static_cast<std::int16_t>(112 + key - Qt::Key_F1);
  }
  switch (key) {
    case Qt::Key_Backspace:
      return kKeyBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Clear:
      return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Kanji:
    case Qt::Key_Zenkaku_Hankaku:
      return 25;
    case Qt::Key_Escape:
      return kKeyEscape;
    case Qt::Key_Henkan:
      return 28;
    case Qt::Key_Muhenkan:
      return 29;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return kKeyLeft;
    case Qt::Key_Up:
      return kKeyUp;
    case Qt::Key_Right:
      return kKeyRight;
    case Qt::Key_Down:
      return kKeyDown;
    case Qt::Key_Print:
      return 44;
    case Qt::Key_Insert:
      return kKeyInsert;
    case Qt::Key_Delete:
      return kKeyDelete;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
      return 91;
    case Qt::Key_Super_R:
      return 92;
    case Qt::Key_Menu:
      return 93;
    case Qt::Key_NumLock:
      return 144;
    case Qt::Key_ScrollLock:
      return 145;
    default:
      return std::nullopt;
  }
}

std::optional<std::int16_t> VirtualKeyCode(const QKeyEvent& event) {
  return VirtualKeyCode(event.key(), event.modifiers());
}

std::vector<std::int16_t> CharacterCodes(int key, Qt::KeyboardModifiers modifiers,
                                         const QString& text) {
  const bool control = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  // Alt with a key is a menu shortcut, not a character; Ctrl+Alt is AltGr on Windows and types.
  if (alt && !control) return {};
  switch (key) {
    // These type a character even where the platform gives no text. With Ctrl held, Windows
    // gives Backspace as DEL and Enter as line feed.
    case Qt::Key_Backspace:
      return {static_cast<std::int16_t>(control ? 127 : kBackspaceChar)};
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return {static_cast<std::int16_t>(control ? 10 : kEnterChar)};
    case Qt::Key_Escape:
      return {kEscapeChar};
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return {9};
    default:
      break;
  }
  // Arrows, Insert, Delete (whose text on X11 is DEL), function keys, modifiers: no character.
  if (key >= kFirstNonCharacterKey && key != Qt::Key_unknown) return {};
  if (control && !alt) {
    // Ctrl with a letter or one of [ \ ] ^ _ types a control code; with anything else, nothing.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return {static_cast<std::int16_t>(key - 0x40)};
    switch (key) {
      case Qt::Key_BracketLeft:
        return {kEscapeChar};
      case Qt::Key_Backslash:
        return {28};
      case Qt::Key_BracketRight:
        return {29};
      case Qt::Key_AsciiCircum:
        return {30};
      case Qt::Key_Underscore:
        return {31};
      case Qt::Key_Space:
        return {32};
      default:
        return {};
    }
  }
  std::vector<std::int16_t> codes;
  codes.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) {
    const char16_t unit = c.unicode();
    // Control characters come only from the keys above, never from a platform's text.
    if (unit < 32 || unit == 127) continue;
    codes.push_back(static_cast<std::int16_t>(unit));
  }
  return codes;
}

std::vector<std::int16_t> CharacterCodes(const QKeyEvent& event) {
  return CharacterCodes(event.key(), event.modifiers(), event.text());
}

KeyModifiers HeldModifiers(Qt::KeyboardModifiers modifiers) {
  return {.shift = (modifiers & Qt::ShiftModifier) != 0,
          .control = (modifiers & Qt::ControlModifier) != 0,
          .alt = (modifiers & (Qt::AltModifier | Qt::GroupSwitchModifier)) != 0,
          .windows = (modifiers & Qt::MetaModifier) != 0};
}

}  // namespace kalvoro
