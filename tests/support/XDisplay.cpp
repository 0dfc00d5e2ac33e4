#include "XDisplay.h"

// Qt's headers before Xlib's, whose macros they refuse.
#include <QElapsedTimer>
#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

// As in the layer: Xvfb at times drops a new connection at once.
Display *OpenDisplay() {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Display *dpy = XOpenDisplay(nullptr))
      return dpy;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

// Windows may vanish while we look at them.
int IgnoreXError(Display *, XErrorEvent *) { return 0; }

class Connection {
public:
  Connection() {
    dpy_ = OpenDisplay();
    if (dpy_)
      old_ = XSetErrorHandler(IgnoreXError);
  }
  ~Connection() {
    if (!dpy_)
      return;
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

// The _NET_WM_PID of a window, or -1.
long ReadPid(Display *dpy, Window w) {
  const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", True);
  if (netWmPid == 0)
    return -1;
  long pid = -1;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1)
    pid = *reinterpret_cast<long *>(data);
  if (data)
    XFree(data);
  return pid;
}

} // namespace

TestWindows::TestWindows() : dpy_(OpenDisplay()) {}

TestWindows::~TestWindows() {
  if (dpy_)
    XCloseDisplay(dpy_);
}

unsigned long TestWindows::create(const QByteArray &netWmName,
                                  const QByteArray &wmName,
                                  unsigned long parent) {
  const Window w = XCreateSimpleWindow(
      dpy_, parent ? parent : DefaultRootWindow(dpy_), 0, 0, 100, 50, 0, 0, 0);
  auto set = [&](Atom prop, Atom type, const QByteArray &text) {
    XChangeProperty(dpy_, w, prop, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(text.constData()),
                    static_cast<int>(text.size()));
  };
  if (!netWmName.isNull())
    set(XInternAtom(dpy_, "_NET_WM_NAME", False),
        XInternAtom(dpy_, "UTF8_STRING", False), netWmName);
  if (!wmName.isNull())
    set(XA_WM_NAME, XA_STRING, wmName);
  XSync(dpy_, False);
  return w;
}

void TestWindows::destroy(unsigned long window) {
  XDestroyWindow(dpy_, window);
  XSync(dpy_, False);
}

bool TestWindows::waitForCloseRequest(unsigned long window, int timeoutMs) {
  const Atom protocols = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (XPending(dpy_) > 0) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type == ClientMessage && ev.xclient.window == window &&
          ev.xclient.message_type == protocols && ev.xclient.format == 32 &&
          static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow)
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0)
      return false;
    pollfd pfd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&pfd, 1, static_cast<int>(left));
  }
}

long WindowPid(unsigned long window) {
  Connection c;
  return c.get() ? ReadPid(c.get(), window) : -1;
}

int CountWindows(const QByteArray &title, bool shownOnly) {
  Connection c;
  Display *dpy = c.get();
  if (!dpy)
    return 0;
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
  auto matches = [&](Window w) {
    return HasTitle(dpy, w, netWmName, title) && ReadPid(dpy, w) == pid;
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
  if (alt == 0 || code == 0)
    return false;
  XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
  XSync(dpy, False);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  if (focus != window)
    return false;
  // The focus change reaches the program before the keys: the X server
  // delivers its events in order.
  XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
  XSync(dpy, False);
  return true;
}

namespace {

bool HasXTest(Display *dpy) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  return dpy &&
         XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor);
}

// Presses the modifiers, then the key, and lets all go in reverse order.
bool SendKey(Display *dpy, KeySym sym, unsigned modifiers) {
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  if (code == 0)
    return false;
  // A character on the key's second level needs Shift.
  if (XkbKeycodeToKeysym(dpy, code, 0, 0) != sym &&
      XkbKeycodeToKeysym(dpy, code, 0, 1) == sym)
    modifiers |= kShift;
  std::vector<KeyCode> held;
  const std::pair<unsigned, KeySym> mods[] = {
      {kControl, XK_Control_L}, {kAlt, XK_Alt_L}, {kShift, XK_Shift_L}};
  for (const auto &[bit, modSym] : mods)
    if (modifiers & bit) {
      const KeyCode m = XKeysymToKeycode(dpy, modSym);
      if (m == 0)
        return false;
      held.push_back(m);
    }
  for (KeyCode m : held)
    XTestFakeKeyEvent(dpy, m, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  for (auto m = held.rbegin(); m != held.rend(); ++m)
    XTestFakeKeyEvent(dpy, *m, False, CurrentTime);
  return true;
}

// One connection for all the input a test sends, rather than one per key.
Display *InputDisplay() {
  static Display *const dpy = [] {
    Display *d = OpenDisplay();
    return HasXTest(d) ? d : nullptr;
  }();
  return dpy;
}

} // namespace

bool ClickScreenPoint(int x, int y) {
  Display *dpy = InputDisplay();
  if (!dpy)
    return false;
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
  return true;
}

bool PressKey(const char *keysym, unsigned modifiers) {
  Display *dpy = InputDisplay();
  const KeySym sym = XStringToKeysym(keysym);
  if (!dpy || sym == NoSymbol || !SendKey(dpy, sym, modifiers))
    return false;
  XSync(dpy, False);
  return true;
}

bool TypeText(const QByteArray &text) {
  Display *dpy = InputDisplay();
  if (!dpy)
    return false;
  for (char ch : text) {
    // Latin-1 keysyms are the characters' own codes.
    const auto sym = static_cast<KeySym>(static_cast<unsigned char>(ch));
    if (ch < 32 || ch > 126 || !SendKey(dpy, sym, kNoModifier))
      return false;
  }
  XSync(dpy, False);
  return true;
}

HWND WaitForWindow(const char *title, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  do {
    if (HWND w = FindWindowA(nullptr, title))
      return w;
    QTest::qWait(20);
  } while (clock.elapsed() < timeoutMs);
  return 0;
}
