// grab_window: the real-window test's eyes on the X display. It stays up for the whole run, so
// polling a window costs no program start, and watches the display from before the program
// starts, so a window shown or a maximise asked for between two looks is seen all the same.
// One request a line on standard input, answered on standard output:
//   grab WINDOW-ID FILE  the X window's pixels, written to FILE as a PNG picture
//   digest FILE          a PNG picture's pixels
//     both answer "ok WIDTH HEIGHT DIGEST" (a digest of the RGB pixels alone, so pictures
//     written by different programs compare equal exactly when their pixels do), else "error"
//   window WINDOW-ID     "ok X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM ATOM...": the window's place
//                        on the screen and size, the frame a window manager put around it
//                        (_NET_FRAME_EXTENTS, zeros without one) and its _NET_WM_STATE atoms
//   close WINDOW-ID      asks the window to close, as a window manager's close button does;
//                        answers "ok"
//   events               what happened on the display since the last "events", one line each,
//                        then "end":
//     map WINDOW-ID TITLE                 a top-level window was mapped
//     configure WINDOW-ID X Y WIDTH HEIGHT  a top-level window was placed or sized
//     state WINDOW-ID ACTION ATOM...      a _NET_WM_STATE request (ACTION 0 remove, 1 add,
//                                         2 toggle), or the state a window was mapped with
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QString>

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

QByteArray PixelDigest(const QImage& image) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Rows are padded to whole words; only the pixels count.
  const auto rowBytes = static_cast<qsizetype>(image.width()) * 3;
  for (int y = 0; y < image.height(); ++y) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes));
  }
  return hash.result().toHex();
}

void AnswerPicture(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB888);
  std::cout << "ok " << image.width() << ' ' << image.height() << ' '
            << PixelDigest(image).constData() << std::endl;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

std::string AtomName(xcb_connection_t* connection, xcb_atom_t atom) {
  xcb_get_atom_name_reply_t* reply =
      xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
  std::string name = std::to_string(atom);
  if (reply != nullptr) {
    name.assign(xcb_get_atom_name_name(reply),
                static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
  }
  std::free(reply);
  return name;
}

class DisplayWatch : public QAbstractNativeEventFilter {
 public:
  explicit DisplayWatch(xcb_connection_t* connection)
      : connection_(connection),
        root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
        netWmState_(Atom(connection, "_NET_WM_STATE")),
        netWmName_(Atom(connection, "_NET_WM_NAME")),
        netFrameExtents_(Atom(connection, "_NET_FRAME_EXTENTS")),
        wmProtocols_(Atom(connection, "WM_PROTOCOLS")),
        wmDeleteWindow_(Atom(connection, "WM_DELETE_WINDOW")),
        utf8String_(Atom(connection, "UTF8_STRING")) {}

  // Adds the root's children to what this client hears of, keeping what Qt asked for.
  bool Start() {
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, root_), nullptr);
    if (attributes == nullptr) return false;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_generic_error_t* error = xcb_request_check(
        connection_,
        xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
    std::free(error);
    return error == nullptr;
  }

  // Everything the server did before this call has been seen once it returns.
  void CatchUp() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    QCoreApplication::processEvents();
  }

  std::vector<std::string> TakeEvents() { return std::exchange(events_, {}); }

  void Close(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = wmProtocols_;
    message.data.data32[0] = wmDeleteWindow_;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }

  // The "window" answer, or an empty text when the window is gone.
  std::string Describe(xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    std::ostringstream line;
    if (geometry != nullptr && place != nullptr) {
      line << "ok " << place->dst_x << ' ' << place->dst_y << ' ' << geometry->width << ' '
           << geometry->height;
      const std::vector<uint32_t> extents = Words(window, netFrameExtents_);
      for (std::size_t i = 0; i < 4; ++i)
        line << ' ' << (i < extents.size() ? extents[i] : 0);
      line << States(window);
    }
    std::free(geometry);
    std::free(place);
    return line.str();
  }

  // The "hints" answer: the words of the window's WM_NORMAL_HINTS.
  std::string NormalHints(xcb_window_t window) {
    std::ostringstream line;
    line << "ok";
    for (const uint32_t word : Words(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18))
      line << ' ' << word;
    return line.str();
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    std::ostringstream line;
    switch (event->response_type & 0x7F) {
      case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (map->event != root_) return false;
        // A state set before mapping is a property, not a request: it is reported as added.
        if (const std::string states = States(map->window); !states.empty()) {
          events_.push_back("state " + std::to_string(map->window) + " 1" + states);
        }
        line << "map " << map->window << ' ' << Title(map->window);
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->event != root_ || configure->window == root_) return false;
        line << "configure " << configure->window << ' ' << configure->x << ' ' << configure->y
             << ' ' << configure->width << ' ' << configure->height;
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->type != netWmState_ || client->format != 32) return false;
        line << "state " << client->window << ' ' << client->data.data32[0];
        for (int i = 1; i <= 2; ++i) {
          if (client->data.data32[i] != XCB_ATOM_NONE) {
            line << ' ' << AtomName(connection_, client->data.data32[i]);
          }
        }
        break;
      }
      default:
        return false;
    }
    events_.push_back(line.str());
    return false;
  }

 private:
  // The window's _NET_WM_STATE atoms, each after a space.
  std::string States(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, netWmState_, XCB_ATOM_ATOM, 0, 64),
        nullptr);
    std::string states;
    if (reply != nullptr && reply->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
        states += ' ' + AtomName(connection_, atoms[i]);
    }
    std::free(reply);
    return states;
  }

  std::vector<uint32_t> Words(xcb_window_t window, xcb_atom_t property,
                              xcb_atom_t type = XCB_ATOM_CARDINAL, uint32_t count = 16) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, count), nullptr);
    std::vector<uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
      const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }

  std::string Title(xcb_window_t window) {
    const std::string title = PropertyText(window, netWmName_, utf8String_);
    return title.empty() ? PropertyText(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY) : title;
  }

  std::string PropertyText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr);
    std::string text;
    if (reply != nullptr) {
      text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return text;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t netWmState_;
  xcb_atom_t netWmName_;
  xcb_atom_t netFrameExtents_;
  xcb_atom_t wmProtocols_;
  xcb_atom_t wmDeleteWindow_;
  xcb_atom_t utf8String_;
  std::vector<std::string> events_;
};

void Serve(const std::string& line, QScreen& screen, DisplayWatch& watch) {
  std::istringstream fields(line);
  std::string command;
  std::string path;
  unsigned long long window = 0;
  fields >> command;
  // A file is the rest of the line, spaces and all.
  if (command == "grab" && fields >> window && std::getline(fields >> std::ws, path)) {
    const QImage image = screen.grabWindow(static_cast<WId>(window)).toImage();
    if (image.isNull()) {
      std::cout << "error window " << window << " could not be grabbed" << std::endl;
    } else if (!image.save(QString::fromLocal8Bit(path.c_str()), "PNG")) {
      std::cout << "error cannot write " << path << std::endl;
    } else {
      AnswerPicture(image);
    }
  } else if (command == "digest" && std::getline(fields >> std::ws, path)) {
    const QImage image(QString::fromLocal8Bit(path.c_str()));
    if (image.isNull()) {
      std::cout << "error cannot read " << path << std::endl;
    } else {
      AnswerPicture(image);
    }
  } else if (command == "window" && fields >> window) {
    const std::string answer = watch.Describe(static_cast<xcb_window_t>(window));
    std::cout << (answer.empty() ? "error no window " + std::to_string(window) : answer)
              << std::endl;
  } else if (command == "hints" && fields >> window) {
    std::cout << watch.NormalHints(static_cast<xcb_window_t>(window)) << std::endl;
  } else if (command == "close" && fields >> window) {
    watch.Close(static_cast<xcb_window_t>(window));
    std::cout << "ok" << std::endl;
  } else if (command == "events") {
    watch.CatchUp();
    for (const std::string& event : watch.TakeEvents())
      std::cout << event << '\n';
    std::cout << "end" << std::endl;
  } else {
    std::cout << "error malformed request" << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Only an X display has other programs' windows to grab.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
  if (screen == nullptr || x11 == nullptr) {
    std::cerr << "grab_window: no X display\n";
    return 1;
  }
  DisplayWatch watch(x11->connection());
  if (!watch.Start()) {
    std::cerr << "grab_window: cannot watch the display\n";
    return 1;
  }
  application.installNativeEventFilter(&watch);

  // Requests are read as they come while the event loop hears the display.
  std::string pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending.append(chunk, static_cast<std::size_t>(got));
    // "events" runs the event loop; this must not come back in meanwhile.
    input.setEnabled(false);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      Serve(line, *screen, watch);
    }
    input.setEnabled(true);
  });
  // Ready: the watch is on before anything is asked of this helper.
  std::cout << "ready" << std::endl;
  return QGuiApplication::exec();
}
