// The calculator's icon: a small calculator with a character screen in the sixteen colours of the
// classic palette, drawn here rather than loaded from a file. The drawing is a list of rectangles
// on a 32 x 32 grid; every size is drawn from that list at its own size, so each one has crisp
// edges. packaging/ holds the same rectangles as a scalable SVG.
#pragma once

#include <QIcon>
#include <QImage>

#include <array>

namespace kalvoro {

// The sizes the icon is drawn in: the window's icon holds each, and the install lays each down.
inline constexpr std::array<int, 8> kAppIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// The window's own icon: 32 x 32, indexed, sixteen colours, opaque (a teal background).
QImage AppIconImage();
// The drawing at SIZE x SIZE pixels (ARGB32), transparent around the calculator's body.
QImage AppIconPicture(int size);
// The drawing in every one of kAppIconSizes up to `largest` pixels.
QIcon AppIcon(int largest = kAppIconSizes.back());

}  // namespace kalvoro
