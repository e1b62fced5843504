// damage_counter: what a window repaints, seen from outside it through the X DAMAGE extension,
// for window_repaint_bench.py. It stays up for the whole bench and answers one request a line on
// standard input, on standard output:
//   watch WINDOW-ID          starts counting what is drawn on the window; answers "ok"
//   drop                     forgets what was drawn so far; answers "ok"
//   collect FIRST-MS QUIET-MS
//                            waits up to FIRST-MS for the window to be drawn on, then until
//                            QUIET-MS pass with nothing drawn; answers "ok PIXELS RECTANGLES",
//                            the area of every rectangle drawn since the last drop or collect
//   digest WINDOW-ID         "ok DIGEST" of the window's pixels as they are now on the screen
// Anything else, or a request that fails, answers "error" and a reason.
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Counted {
  long long pixels = 0;
  long long rectangles = 0;
};

class DamageCounter {
 public:
  explicit DamageCounter(xcb_connection_t* connection) : connection_(connection) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection_, &xcb_damage_id);
    present_ = extension != nullptr && extension->present != 0;
    if (!present_) return;
    firstEvent_ = extension->first_event;
    // The server hands out damage objects only to a client that has said which version it
    // speaks.
    std::free(xcb_damage_query_version_reply(
        connection_,
        xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
  }

  [[nodiscard]] bool Present() const { return present_; }

  bool Watch(xcb_window_t window) {
    if (damage_ != XCB_NONE) xcb_damage_destroy(connection_, damage_);
    damage_ = xcb_generate_id(connection_);
    // Raw rectangles: every drawing request reports its own area, so repeated repaints of one
    // place all count, as they all cost the window.
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_damage_create_checked(connection_, damage_, window,
                                               XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES));
    std::free(error);
    counted_ = {};
    return error == nullptr;
  }

  void Drop() {
    Sync();
    Drain();
    counted_ = {};
  }

  // What was drawn until the window has been quiet for a while after its first drawing.
  Counted Collect(int firstMs, int quietMs) {
    Clock::time_point until = Clock::now() + std::chrono::milliseconds(firstMs);
    for (;;) {
      if (Drain()) until = Clock::now() + std::chrono::milliseconds(quietMs);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0 || xcb_connection_has_error(connection_)) break;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
    const Counted counted = counted_;
    counted_ = {};
    return counted;
  }

 private:
  // A round trip, so that every event the server sent before it has arrived.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  // Counts the events that have arrived; true when there were any for the watched window.
  bool Drain() {
    bool drawn = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7f) == firstEvent_ + XCB_DAMAGE_NOTIFY) {
        const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        if (notify->damage == damage_) {
          counted_.pixels += static_cast<long long>(notify->area.width) * notify->area.height;
          ++counted_.rectangles;
          drawn = true;
        }
      }
      std::free(event);
    }
    return drawn;
  }

  xcb_connection_t* connection_;
  bool present_ = false;
  std::uint8_t firstEvent_ = 0;
  xcb_damage_damage_t damage_ = XCB_NONE;
  Counted counted_;
};

// FNV-1a over the window's pixels, enough to tell two screens apart.
bool Digest(xcb_connection_t* connection, xcb_window_t window, std::uint64_t& digest) {
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (geometry == nullptr) return false;
  xcb_get_image_reply_t* image =
      xcb_get_image_reply(connection,
                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                        geometry->width, geometry->height, ~0U),
                          nullptr);
  std::free(geometry);
  if (image == nullptr) return false;
  const std::uint8_t* data = xcb_get_image_data(image);
  const int length = xcb_get_image_data_length(image);
  digest = 14695981039346656037ULL;
  for (int i = 0; i < length; ++i) {
    digest = (digest ^ data[i]) * 1099511628211ULL;
  }
  std::free(image);
  return true;
}

}  // namespace

int main() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "damage_counter: no X display\n");
    return 1;
  }
  DamageCounter counter(connection);
  if (!counter.Present()) {
    std::fprintf(stderr, "damage_counter: the X server has no DAMAGE extension\n");
    return 1;
  }
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string request;
    words >> request;
    if (request == "watch") {
      xcb_window_t window = 0;
      words >> window;
      std::cout << (counter.Watch(window) ? "ok" : "error cannot watch the window") << std::endl;
    } else if (request == "drop") {
      counter.Drop();
      std::cout << "ok" << std::endl;
    } else if (request == "collect") {
      int firstMs = 0;
      int quietMs = 0;
      words >> firstMs >> quietMs;
      const Counted counted = counter.Collect(firstMs, quietMs);
      std::cout << "ok " << counted.pixels << ' ' << counted.rectangles << std::endl;
    } else if (request == "digest") {
      xcb_window_t window = 0;
      words >> window;
      std::uint64_t digest = 0;
      if (Digest(connection, window, digest)) {
        std::cout << "ok " << std::hex << digest << std::dec << std::endl;
      } else {
        std::cout << "error cannot read the window" << std::endl;
      }
    } else {
      std::cout << "error unknown request" << std::endl;
    }
    if (xcb_connection_has_error(connection)) {
      std::fprintf(stderr, "damage_counter: the X connection broke\n");
      return 1;
    }
  }
  xcb_disconnect(connection);
  return 0;
}
