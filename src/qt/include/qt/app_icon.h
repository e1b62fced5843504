// The calculator window's icon: a small calculator with a character screen, 32 x 32 pixels in
// the sixteen colours of the classic palette, drawn here rather than loaded from a file.
#pragma once

#include <QIcon>
#include <QImage>

namespace kalvoro {

// The icon's picture: 32 x 32, indexed, sixteen colours, opaque.
QImage AppIconImage();
// The picture with the pixels around the calculator's body transparent.
QIcon AppIcon();

}  // namespace kalvoro
