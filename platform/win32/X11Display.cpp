#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace x11 {

namespace {

// Set by IgnoreXError while an ErrorTrap is in place.
bool xErrorSeen = false;

int IgnoreXError(Display *, XErrorEvent *) {
  xErrorSeen = true;
  return 0;
}

// Xlib's default handler for a lost connection ends the process. Ours
// returns, and the shared connection's exit handler (OnSharedLost) lets it
// live on; the connection is then given up and opened anew next time.
int IgnoreIOError(Display *) { return 0; }

// Xlib's handlers are the whole process's, so they are ours only while we
// make our calls: the program's own connections keep theirs.
class IOErrorGuard {
public:
  IOErrorGuard() : old_(XSetIOErrorHandler(IgnoreIOError)) {}
  ~IOErrorGuard() { XSetIOErrorHandler(old_); }
  IOErrorGuard(const IOErrorGuard &) = delete;
  IOErrorGuard &operator=(const IOErrorGuard &) = delete;

private:
  XIOErrorHandler old_;
};

// Windows may vanish while we look at them; that must not end the program,
// which is what Xlib's default error handler does.
class ErrorTrap {
public:
  explicit ErrorTrap(Display *dpy) : dpy_(dpy) {
    old_ = XSetErrorHandler(IgnoreXError);
    xErrorSeen = false;
  }
  ~ErrorTrap() {
    // Errors still on the way arrive while ours is set; events nobody asked
    // for (a keyboard mapping change goes to every client) are dropped.
    XSync(dpy_, True);
    XSetErrorHandler(old_);
  }
  ErrorTrap(const ErrorTrap &) = delete;
  ErrorTrap &operator=(const ErrorTrap &) = delete;

  bool failed() {
    XSync(dpy_, False);
    return xErrorSeen;
  }

private:
  IOErrorGuard ioGuard_;
  Display *dpy_;
  XErrorHandler old_ = nullptr;
};

std::mutex sharedMutex;
Display *shared = nullptr;
std::string sharedName;
bool sharedLost = false;

void OnSharedLost(Display *, void *) { sharedLost = true; }

// With sharedMutex held.
void CloseShared() {
  if (!shared)
    return;
  IOErrorGuard guard;
  XCloseDisplay(shared);
  shared = nullptr;
  sharedName.clear();
}

// With sharedMutex held. The connection is not closed at the program's end:
// the X server may be gone by then.
Display *SharedDisplay() {
  const char *name = std::getenv("DISPLAY");
  if (!name || !*name)
    return nullptr;
  if (shared && sharedName == name)
    return shared;
  CloseShared();
  shared = OpenDisplay(name);
  if (shared) {
    sharedName = name;
    sharedLost = false;
    XSetIOErrorExitHandler(shared, OnSharedLost, nullptr);
  }
  return shared;
}

// Runs use(dpy, trap) on the shared connection; fallback without one, or
// when the X server went away meanwhile.
template <class T, class Use> T OnSharedDisplay(T fallback, Use use) {
  std::lock_guard<std::mutex> lock(sharedMutex);
  Display *dpy = SharedDisplay();
  if (!dpy)
    return fallback;
  T result = fallback;
  {
    ErrorTrap trap(dpy);
    result = use(dpy, trap);
  }
  if (!sharedLost)
    return result;
  CloseShared();
  return fallback;
}

std::vector<Window> Children(Display *dpy, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  std::vector<Window> result;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n) && children)
    result.assign(children, children + n);
  if (children)
    XFree(children);
  return result;
}

bool HasProperty(Display *dpy, Window w, Atom prop) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  const bool has =
      XGetWindowProperty(dpy, w, prop, 0, 0, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      type != None;
  if (data)
    XFree(data);
  return has;
}

// The client windows a window manager put inside frame: the nearest ones
// below it that hold WM_STATE.
std::vector<Window> ClientsInside(Display *dpy, Window frame, Atom wmState) {
  std::vector<Window> clients;
  std::deque<Window> pending{frame};
  while (!pending.empty()) {
    const Window w = pending.front();
    pending.pop_front();
    for (Window child : Children(dpy, w)) {
      if (HasProperty(dpy, child, wmState))
        clients.push_back(child);
      else
        pending.push_back(child);
    }
  }
  return clients;
}

std::vector<Window> TopLevelWindows(Display *dpy) {
  // Without a window manager nobody sets WM_STATE, and the atom may not
  // even exist.
  const Atom wmState = XInternAtom(dpy, "WM_STATE", True);
  std::vector<Window> result;
  for (Window w : Children(dpy, DefaultRootWindow(dpy))) {
    if (wmState == None || HasProperty(dpy, w, wmState)) {
      result.push_back(w);
      continue;
    }
    // A frame stands back for its client; a window that frames nothing
    // (hidden, override-redirect, or no window manager) is top level itself.
    const std::vector<Window> clients = ClientsInside(dpy, w, wmState);
    if (clients.empty())
      result.push_back(w);
    else
      result.insert(result.end(), clients.begin(), clients.end());
  }
  return result;
}

std::string Latin1ToUtf8(const unsigned char *data, unsigned long count) {
  std::string out;
  out.reserve(count);
  for (unsigned long i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A text property as UTF-8, by its type: UTF8_STRING, COMPOUND_TEXT or, as
// X defines STRING, Latin-1. Nothing when the window has no such 8-bit text.
std::optional<std::string> TextProperty(Display *dpy, Window w, Atom prop) {
  if (prop == None)
    return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // 64 KiB: far more than any title.
  if (XGetWindowProperty(dpy, w, prop, 0, 16384, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success)
    return std::nullopt;
  std::optional<std::string> text;
  if (type != None && format == 8) {
    if (type == XInternAtom(dpy, "UTF8_STRING", False)) {
      text = std::string(reinterpret_cast<const char *>(data), count);
    } else if (type == XInternAtom(dpy, "COMPOUND_TEXT", False)) {
      XTextProperty property{data, type, format, count};
      char **list = nullptr;
      int n = 0;
      if (Xutf8TextPropertyToTextList(dpy, &property, &list, &n) >= 0 && list) {
        text.emplace();
        for (int i = 0; i < n; ++i)
          *text += list[i];
        XFreeStringList(list);
      }
    } else {
      text = Latin1ToUtf8(data, count);
    }
  }
  if (data)
    XFree(data);
  return text;
}

std::optional<std::string> Title(Display *dpy, Window w, Atom netWmName) {
  if (auto net = TextProperty(dpy, w, netWmName))
    return net;
  return TextProperty(dpy, w, XA_WM_NAME);
}

} // namespace

_XDisplay *OpenDisplay(const char *name) {
  if (!name)
    name = std::getenv("DISPLAY");
  if (!name || !*name)
    return nullptr;
  // A new connection is at times dropped at once by the X server (seen with
  // Xvfb, under load from other clients); a second try gets through.
  // Without a server all tries fail within a few milliseconds.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Display *dpy = XOpenDisplay(name))
      return dpy;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

WindowId FindTopLevelWindow(
    const std::function<bool(const std::string &title)> &matches) {
  return OnSharedDisplay<WindowId>(0, [&](Display *dpy, ErrorTrap &) {
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", True);
    for (Window w : TopLevelWindows(dpy)) {
      const std::optional<std::string> title = Title(dpy, w, netWmName);
      if (title && matches(*title))
        return static_cast<WindowId>(w);
    }
    return WindowId(0);
  });
}

bool SendCloseRequest(WindowId window) {
  if (window == 0)
    return false;
  return OnSharedDisplay(false, [&](Display *dpy, ErrorTrap &trap) {
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] =
        static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the window's own program.
    const Status sent = XSendEvent(dpy, window, False, NoEventMask, &ev);
    // Waits for the X server only, not for the program.
    return sent != 0 && !trap.failed();
  });
}

bool IsCloseRequest(_XDisplay *dpy, const _XEvent &event, unsigned long *time) {
  if (event.type != ClientMessage || event.xclient.format != 32 ||
      event.xclient.message_type != XInternAtom(dpy, "WM_PROTOCOLS", False) ||
      static_cast<Atom>(event.xclient.data.l[0]) !=
          XInternAtom(dpy, "WM_DELETE_WINDOW", False))
    return false;
  if (time)
    *time = static_cast<unsigned long>(event.xclient.data.l[1]);
  return true;
}

} // namespace x11
