#include "qt/headless_host.h"

#include <QLine>

#include <algorithm>

namespace kalvoro {

HeadlessWindowHost::HeadlessWindowHost(int clientWidth, int clientHeight)
    : clientWidth_(clientWidth), clientHeight_(clientHeight) {
  canvas_.Resize(clientWidth, clientHeight);
}

void HeadlessWindowHost::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  canvas_.Resize(width, height);
}

void HeadlessWindowHost::SetOuterWidthTwips(int twips) {
  SetClientSize(std::clamp(twips / kTwipsPerPixel, 0, kMaxClientSide), clientHeight_);
  if (resizeHandler_) resizeHandler_();
}

void HeadlessWindowHost::SetOuterHeightTwips(int twips) {
  SetClientSize(clientWidth_, std::clamp(twips / kTwipsPerPixel, 0, kMaxClientSide));
  if (resizeHandler_) resizeHandler_();
}

void HeadlessWindowHost::FillBox(int left, int top, int width, int height) {
  canvas_.FillBox(left, top, width, height);
}

void HeadlessWindowHost::DrawText(int x, int y, const std::u16string& text) {
  canvas_.DrawText(x, y, text);
}

void HeadlessWindowHost::SetBorderLines(int line1X1, int line1Y1, int line1X2, int line1Y2,
                                        int line2X1, int line2Y1, int line2X2, int line2Y2) {
  canvas_.SetBorderLines(QLine(line1X1, line1Y1, line1X2, line1Y2),
                         QLine(line2X1, line2Y1, line2X2, line2Y2));
}

void HeadlessWindowHost::SetCursorBlockSize(int width, int height) {
  canvas_.SetCursorBlockSize(width, height);
}

}  // namespace kalvoro
