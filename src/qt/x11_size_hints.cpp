/*
 * Turns the resize step in a window's X11 size hints into one pixel, once Qt has written them. A
 * guard grabs the X server for its lifetime, so other clients, the window manager included, see
 * the property only after its correction. The destructor reads the hints back over Qt's own
 * connection, rewrites them through WithUnitStep and then releases the server. Without XCB support
 * the guard does nothing.
 */
#include "qt/x11_size_hints.h"

#include <QtGui/qtgui-config.h>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(KALVORO_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define KALVORO_X11_SIZE_HINTS 1
#endif

namespace kalvoro {

// The base size follows the minimum: a step of 8 by 16 with a minimum of 200 by 100 becomes a step
// of 1 by 1 with a base of 200 by 100. With no minimum the base is dropped, and hints without a
// step come back unchanged.
SizeHints SizeHints::WithUnitStep() const {
  SizeHints fixed = *this;
  std::uint32_t& flags = fixed.words[kFlags];
  if (!(flags & kResizeIncrementFlag)) return fixed;
  fixed.words[kWidthIncrement] = 1;
  fixed.words[kHeightIncrement] = 1;
  if (flags & kMinSizeFlag) {
    flags |= kBaseSizeFlag;
    fixed.words[kBaseWidth] = fixed.words[kMinWidth];
    fixed.words[kBaseHeight] = fixed.words[kMinHeight];
  } else {
    flags &= ~kBaseSizeFlag;
    fixed.words[kBaseWidth] = 0;
    fixed.words[kBaseHeight] = 0;
  }
  return fixed;
}

#ifdef KALVORO_X11_SIZE_HINTS

namespace {

// Guards alive now; only the outermost holds and lets go of the server.
int guardDepth = 0;

xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Rewrites the hints Qt wrote on `window`, if they hold a step; a window without them is left.
void CorrectHints(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0,
                       SizeHints::kWordCount);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return;
  SizeHints hints;
  // A window without the property still gets a reply, with type and format zero, so this test
  // rejects it as well as a shorter property.
  const bool whole = reply->format == 32 && reply->type == XCB_ATOM_WM_SIZE_HINTS &&
                     xcb_get_property_value_length(reply) == static_cast<int>(sizeof(hints.words));
  if (whole) std::memcpy(hints.words.data(), xcb_get_property_value(reply), sizeof(hints.words));
  std::free(reply);
  if (!whole) return;
  const SizeHints fixed = hints.WithUnitStep();
  if (fixed.words == hints.words) return;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, SizeHints::kWordCount, fixed.words.data());
}

}  // namespace

SizeHintsGuard::SizeHintsGuard(const QWidget& window) : window_(window) {
  if (guardDepth++ > 0) return;
  if (xcb_connection_t* connection = X11Connection()) {
    xcb_grab_server(connection);
    holding_ = true;
  }
}

SizeHintsGuard::~SizeHintsGuard() {
  // Counted down before any return, since nested guards and those off X11 were counted too.
  --guardDepth;
  if (!holding_) return;
  xcb_connection_t* connection = X11Connection();
  if (!connection) return;
  // The window may have been made inside the guard; internalWinId() makes none.
  if (const WId id = window_.internalWinId()) {
    CorrectHints(connection, static_cast<xcb_window_t>(id));
  }
  // Queued after the correction; until the flush sends it, other clients stay blocked.
  xcb_ungrab_server(connection);
  xcb_flush(connection);
}

#else

SizeHintsGuard::SizeHintsGuard(const QWidget& window) : window_(window) {}

SizeHintsGuard::~SizeHintsGuard() = default;

#endif

}  // namespace kalvoro
