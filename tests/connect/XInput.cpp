/*
 * Looks for windows by title, and types keys into one, through a short-lived X connection that
 * each public function opens for itself. The searches walk two levels, the root's children and
 * then their children, and test titles byte for byte. A window id found by one call can be passed
 * to a later one, but the window may be gone by then. Without a display the answers are 0 or
 * false.
 */
#include "XInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Windows may vanish while we look at them.
int IgnoreXError(Display *, XErrorEvent *) { return 0; }

// The error handler is process-wide, and Xlib's default one ends the process on a protocol error,
// so it is replaced for as long as the connection lives. Connections must therefore end in reverse
// order of their making.
class Connection {
public:
  Connection() {
    const char *name = std::getenv("DISPLAY");
    if (name && *name)
      dpy_ = XOpenDisplay(name);
    if (dpy_)
      old_ = XSetErrorHandler(IgnoreXError);
  }
  ~Connection() {
    if (!dpy_)
      return;
    // Errors of requests still under way arrive here, while they are still ignored.
    XSync(dpy_, False);
    XCloseDisplay(dpy_);
    XSetErrorHandler(old_);
  }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;
  Display *get() const { return dpy_; }

private:
  Display *dpy_ = nullptr;
  XErrorHandler old_ = nullptr;
};

// 1 equal, 0 different, -1 no such 8-bit text property.
int CompareTitle(Display *dpy, Window w, Atom prop, const QByteArray &title) {
  if (prop == 0)
    return -1;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  int result = -1;
  // The length is in 4-byte units and leaves room past the title. For 8 bytes it asks for 4 units,
  // 16 bytes: a 10-byte property fails on count, a 20-byte one leaves after at 4.
  if (XGetWindowProperty(dpy, w, prop, 0, title.size() / 4 + 2, False,
                         AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      type != 0 && format == 8)
    result = after == 0 && count == static_cast<unsigned long>(title.size()) &&
             std::memcmp(data, title.constData(), count) == 0;
  if (data)
    XFree(data);
  return result;
}

bool HasTitle(Display *dpy, Window w, Atom netWmName, const QByteArray &title) {
  // WM_NAME is consulted only on -1; a _NET_WM_NAME that differs settles the matter.
  const int net = CompareTitle(dpy, w, netWmName, title);
  return net >= 0 ? net == 1 : CompareTitle(dpy, w, XA_WM_NAME, title) == 1;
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

} // namespace

int CountWindows(const QByteArray &title, bool shownOnly) {
  Connection c;
  Display *dpy = c.get();
  if (!dpy)
    return 0;
  // True creates no atom: when the name is unknown to the server this is 0, which CompareTitle
  // answers with -1.
  const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", True);
  auto counts = [&](Window w) {
    XWindowAttributes attributes;
    return HasTitle(dpy, w, netWmName, title) &&
           (!shownOnly || (XGetWindowAttributes(dpy, w, &attributes) &&
                           attributes.map_state == IsViewable));
  };
  int count = 0;
  for (Window top : Children(dpy, DefaultRootWindow(dpy))) {
    if (counts(top)) {
      ++count;
      // A frame that bears its client's title counts once with it.
      continue;
    }
    for (Window inner : Children(dpy, top))
      count += counts(inner);
  }
  return count;
}

unsigned long FindWindowOfProcess(const QByteArray &title, long pid) {
  Connection c;
  Display *dpy = c.get();
  if (!dpy)
    return 0;
  const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", True);
  const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", True);
  auto matches = [&](Window w) {
    if (!HasTitle(dpy, w, netWmName, title) || netWmPid == 0)
      return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool same = false;
    if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        format == 32 && count == 1)
      same = *reinterpret_cast<long *>(data) == pid;
    if (data)
      XFree(data);
    return same;
  };
  for (Window top : Children(dpy, DefaultRootWindow(dpy))) {
    if (matches(top))
      return top;
    for (Window inner : Children(dpy, top))
      if (matches(inner))
        return inner;
  }
  return 0;
}

bool WindowIsViewable(unsigned long window) {
  Connection c;
  XWindowAttributes attributes;
  return c.get() && XGetWindowAttributes(c.get(), window, &attributes) &&
         attributes.map_state == IsViewable;
}

bool TypeAltKey(unsigned long window, const char *key) {
  Connection c;
  Display *dpy = c.get();
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!dpy || !XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor))
    return false;
  const KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L);
  const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(key));
  // An unknown key name ends here too, as NoSymbol has no key code.
  if (alt == 0 || code == 0)
    return false;
  XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
  XSync(dpy, False);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  // Focusing a window that is not viewable is an error the handler swallows, so only reading the
  // focus back shows it. The fake keys go to whichever window has the focus.
  if (focus != window)
    return false;
  // The focus change reaches the program before the keys: the X server
  // delivers its events in order.
  XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
  // The server has handled the keys before the connection closes.
  XSync(dpy, False);
  return true;
}
