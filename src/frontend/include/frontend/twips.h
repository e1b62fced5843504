// The one conversion between the settings file's twips and a front end's pixels. A window's
// pixels at a scale are logical pixels: 15 twips each at 96 dots an inch, whatever the device
// pixel ratio. Every host converts here, so a stored size gives the same window everywhere.
#pragma once

namespace kalvoro {

// Twips in one logical pixel at the design resolution.
inline constexpr double kTwipsPerPixel = 15;

// Pixels for `twips`, rounded to the nearest (halves away from zero), within +-`limit`.
[[nodiscard]] int PixelsFromTwips(int twips, int limit);
// Twips for `pixels`, rounded to the nearest.
[[nodiscard]] int TwipsFromPixels(int pixels);

}  // namespace kalvoro
