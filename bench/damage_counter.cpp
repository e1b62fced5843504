// damage_counter: what a window repaints, seen from outside it through the X DAMAGE extension,
// and keys typed at the pace the window draws them, through XTEST, for window_repaint_bench.py.
// It stays up for the whole bench and answers one request a line on standard input, on standard
// output:
//   watch WINDOW-ID          starts counting what is drawn on the window; answers "ok"
//   keys KEY...              types each key, with xdotool's names (one printable ASCII
//                            character, Return or BackSpace), and waits after each for the
//                            watched window to be drawn on, at most 5 seconds; answers
//                            "ok UNDRAWN", the number of keys after which nothing was drawn
//   drop                     forgets what was drawn so far; answers "ok"
//   collect FIRST-MS QUIET-MS
//                            waits up to FIRST-MS for the window to be drawn on (unless it was
//                            since the last drop), then until QUIET-MS pass with nothing drawn;
//                            answers "ok PIXELS RECTANGLES", the area of every rectangle drawn
//                            since the last drop or collect
//   digest WINDOW-ID         "ok DIGEST" of the window's pixels as they are now on the screen
// Anything else, or a request that fails, answers "error" and a reason.
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr xcb_keysym_t kBackSpace = 0xff08;
constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr int kKeyDrawnMs = 5000;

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

  // Waits until the watched window is drawn on; false when nothing came in time.
  bool WaitDrawn(int limitMs) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      if (Drain()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0 || xcb_connection_has_error(connection_)) return false;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
  }

  void Drop() {
    Sync();
    Drain();
    counted_ = {};
  }

  // What was drawn until the window has been quiet for a while after its first drawing.
  Counted Collect(int firstMs, int quietMs) {
    // Drawing already counted, as a paced key's, has come: only the quiet is waited for.
    const int waitMs = counted_.rectangles > 0 ? quietMs : firstMs;
    Clock::time_point until = Clock::now() + std::chrono::milliseconds(waitMs);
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

// Keys sent through XTEST, as a keyboard would send them: a key whose character is on a key's
// shifted level is typed with Shift held.
class Keyboard {
 public:
  explicit Keyboard(xcb_connection_t* connection) : connection_(connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    first_ = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first_, count), nullptr);
    if (mapping != nullptr) {
      perKeycode_ = mapping->keysyms_per_keycode;
      const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
      keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping));
    }
    std::free(mapping);
    std::free(
        xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr));
    root_ = xcb_setup_roots_iterator(setup).data->root;
    shift_ = Find(kShiftL).keycode;
  }

  // The keysym of one of xdotool's key names, or 0.
  static xcb_keysym_t Keysym(const std::string& name) {
    if (name == "Return") return kReturn;
    if (name == "BackSpace") return kBackSpace;
    if (name == "plus") return '+';
    const bool printable = name.size() == 1 && name[0] > ' ' && name[0] < 0x7f;
    return printable ? static_cast<xcb_keysym_t>(name[0]) : 0;
  }

  // Presses and releases the key; false when no key of the keyboard has the keysym.
  bool Type(xcb_keysym_t keysym) {
    const Place place = Find(keysym);
    if (place.keycode == 0 || (place.shifted && shift_ == 0)) return false;
    if (place.shifted) Send(XCB_KEY_PRESS, shift_);
    Send(XCB_KEY_PRESS, place.keycode);
    Send(XCB_KEY_RELEASE, place.keycode);
    if (place.shifted) Send(XCB_KEY_RELEASE, shift_);
    xcb_flush(connection_);
    return true;
  }

 private:
  struct Place {
    xcb_keycode_t keycode = 0;
    bool shifted = false;
  };

  // The first keycode with the keysym on its plain or shifted level.
  [[nodiscard]] Place Find(xcb_keysym_t keysym) const {
    if (perKeycode_ == 0) return {};
    for (std::size_t i = 0; i < keysyms_.size(); ++i) {
      const std::size_t level = i % perKeycode_;
      if (level < 2 && keysyms_[i] == keysym) {
        return {static_cast<xcb_keycode_t>(first_ + i / perKeycode_), level == 1};
      }
    }
    return {};
  }

  void Send(std::uint8_t type, xcb_keycode_t keycode) {
    xcb_test_fake_input(connection_, type, keycode, XCB_CURRENT_TIME, root_, 0, 0, 0);
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_NONE;
  xcb_keycode_t first_ = 0;
  std::size_t perKeycode_ = 0;
  std::vector<xcb_keysym_t> keysyms_;
  xcb_keycode_t shift_ = 0;
};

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
  Keyboard keyboard(connection);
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
    } else if (request == "keys") {
      int undrawn = 0;
      bool typed = true;
      std::string name;
      while (typed && words >> name) {
        typed = keyboard.Type(Keyboard::Keysym(name));
        if (typed && !counter.WaitDrawn(kKeyDrawnMs)) ++undrawn;
      }
      if (typed) {
        std::cout << "ok " << undrawn << std::endl;
      } else {
        std::cout << "error no key types " << name << std::endl;
      }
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
