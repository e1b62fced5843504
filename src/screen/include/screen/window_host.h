// What the calculator needs from the window it lives in. The core calls out only through this
// interface; the Qt window and the headless host implement it.
#pragma once

#include <cstdint>
#include <string>

namespace kalvoro {

enum class WindowState { Normal, Minimized, Maximized };

// Colours the core names when it draws text. Boxes and lines on the client image always come
// out black, whatever a caller would name.
enum class TextColor { Black, White };

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual void SetTitle(const std::u16string& title) = 0;

  // The client area in pixels.
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  virtual WindowState GetWindowState() const = 0;
  virtual void SetWindowState(WindowState state) = 0;

  // The outer window's size and place in twips (1/1440 inch). Setting one may deliver a size
  // notification at once; a place off every screen is brought onto the nearest one.
  virtual int OuterWidthTwips() const = 0;
  virtual int OuterHeightTwips() const = 0;
  virtual int LeftTwips() const = 0;
  virtual int TopTwips() const = 0;
  virtual void SetOuterWidthTwips(int twips) = 0;
  virtual void SetOuterHeightTwips(int twips) = 0;
  virtual void SetLeftTwips(int twips) = 0;
  virtual void SetTopTwips(int twips) = 0;

  // --- The persistent client image. ---
  // Fills a box of width x height pixels from (left, top) with black.
  virtual void FillBox(int left, int top, int width, int height) = 0;
  // Fills the whole client image black.
  virtual void FillClient() = 0;
  virtual void SetTextColor(TextColor color) = 0;
  // Draws text in the current text colour and the window's font, the top-left of the first glyph
  // at (x, y). Only glyph pixels are drawn; the background shows through.
  virtual void DrawText(int x, int y, const std::u16string& text) = 0;

  // --- Elements drawn above the image, never into it. ---
  // Line1 (the grid's right edge) and Line2 (its bottom edge), each from (x1, y1) to (x2, y2).
  virtual void SetBorderLines(int line1X1, int line1Y1, int line1X2, int line1Y2, int line2X1,
                              int line2Y1, int line2X2, int line2Y2) = 0;
  // Shape1, the cursor block, which inverts the pixels under it while visible.
  virtual void SetCursorBlockSize(int width, int height) = 0;
  virtual void MoveCursorBlock(int left, int top) = 0;
  virtual void SetCursorBlockVisible(bool visible) = 0;
  virtual bool CursorBlockVisible() const = 0;

  // Timer1, the 700 ms blink.
  virtual void SetTimerEnabled(bool enabled) = 0;
  virtual bool TimerEnabled() const = 0;

  // Lets the events already queued run once before returning.
  virtual void YieldToPendingEvents() = 0;
  // The input-method status: 2 while no input method is composing.
  virtual int InputMethodStatus() const = 0;
  // Ends the program at once; no further event reaches the calculator.
  virtual void EndProgram() = 0;
  // What the settings file holds has changed: the host calls the calculator's SaveSettingsNow
  // about a second later, once for any number of requests meanwhile.
  virtual void ScheduleSettingsSave() = 0;
};

}  // namespace kalvoro
