/*
 * Acts as a second X client beside the code under test: it makes titled windows, searches the
 * window tree, sends close requests and fakes input. TestWindows keeps one connection for its
 * whole life, because its windows and the requests sent to them belong to that connection.
 * Searches and single requests open a short-lived Connection, while clicks and plain keys share
 * one that stays open. Xlib buffers requests, so an XSync stands where the server must have
 * handled them before the code goes on.
 */
#include "XDisplay.h"

// Qt's headers before Xlib's, whose macros they refuse.
#include <QElapsedTimer>
#include <QtTest>

#include "win32/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <poll.h>
#include <vector>

namespace {

// Windows may vanish while we look at them.
int IgnoreXError(Display *, XErrorEvent *) { return 0; }

// The X error handler belongs to the whole process, not to one connection, so overlapping objects
// of this class have to end in reverse order of their making, or the wrong handler is put back.
// Without a display the handler is left alone.
class Connection {
public:
  Connection() {
    dpy_ = x11::OpenDisplay();
    if (dpy_)
      old_ = XSetErrorHandler(IgnoreXError);
  }
  ~Connection() {
    if (!dpy_)
      return;
    // Errors from requests still under way arrive here, while they are still ignored; the old
    // handler returns after the connection is closed.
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

// The property's bytes, or a null QByteArray when the window has no 8-bit
// property of that name.
QByteArray Text(Display *dpy, Window w, Atom prop) {
  if (prop == 0)
    return {};
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  QByteArray text;
  // The length is in units of four bytes, so at most 16384 bytes of a title are read. Any type is
  // accepted and the bytes are not converted. For a missing property the call succeeds too, with
  // type 0.
  if (XGetWindowProperty(dpy, w, prop, 0, 4096, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      type != 0 && format == 8)
    text = count ? QByteArray(reinterpret_cast<const char *>(data),
                              static_cast<qsizetype>(count))
                 : QByteArray(""); // present, though empty: not null
  if (data)
    XFree(data);
  return text;
}

bool HasTitle(Display *dpy, Window w, const QByteArray &title) {
  const QByteArray net = Text(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False));
  // WM_NAME counts where _NET_WM_NAME is absent; a present but empty _NET_WM_NAME is an empty
  // title and hides WM_NAME.
  return (net.isNull() ? Text(dpy, w, XA_WM_NAME) : net) == title;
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
  // Xlib hands out items of format 32 as longs, even where a long has 64 bits, hence the cast to
  // long below.
  if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1)
    pid = *reinterpret_cast<long *>(data);
  if (data)
    XFree(data);
  return pid;
}

// Every window on the display, the root's children first, at any depth.
std::vector<Window> AllWindows(Display *dpy) {
  std::vector<Window> all;
  std::vector<Window> pending{DefaultRootWindow(dpy)};
  while (!pending.empty()) {
    // The newest entry is taken first: if the root has children 1 and 2, with children 11 and 21
    // of their own, the result is 1, 2, 21, 11, without the root. A window that vanished adds
    // nothing and the walk goes on.
    const Window w = pending.back();
    pending.pop_back();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n) && children) {
      all.insert(all.end(), children, children + n);
      pending.insert(pending.end(), children, children + n);
    }
    if (children)
      XFree(children);
  }
  return all;
}

bool Viewable(Display *dpy, Window w) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(dpy, w, &attributes) &&
         attributes.map_state == IsViewable;
}

std::vector<Window> Matching(Display *dpy, const QByteArray &title,
                             bool shownOnly, long pid) {
  std::vector<Window> found;
  // A window without a process id reads as -1 and so matches no pid of 0 or more; a negative pid
  // turns that test off.
  for (Window w : AllWindows(dpy))
    if (HasTitle(dpy, w, title) && (!shownOnly || Viewable(dpy, w)) &&
        (pid < 0 || ReadPid(dpy, w) == pid))
      found.push_back(w);
  return found;
}

XEvent CloseRequest(Display *dpy, Window w, unsigned long time) {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] =
      static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = static_cast<long>(time);
  return ev;
}

// Reads our connection's events until stop says so (true) or timeoutMs have
// passed (false).
bool ReadEvents(Display *dpy, int timeoutMs,
                const std::function<bool(const XEvent &)> &stop) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Events that Xlib has already read into its queue do not wake poll, so the queue is emptied
    // before waiting. Those that stop turns down are gone for later calls on this connection.
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (stop(ev))
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0)
      return false;
    pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&pfd, 1, static_cast<int>(left));
  }
}

} // namespace

TestWindows::TestWindows() : dpy_(x11::OpenDisplay()) {}

TestWindows::~TestWindows() {
  if (dpy_)
    XCloseDisplay(dpy_);
}

unsigned long TestWindows::create(const QByteArray &netWmName,
                                  const QByteArray &wmName,
                                  unsigned long parent,
                                  const char *wmNameType) {
  // The window is not mapped, which keeps it hidden. It belongs to this connection, so events sent
  // to it without an event mask arrive here.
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
    set(XA_WM_NAME, XInternAtom(dpy_, wmNameType, False), wmName);
  XSync(dpy_, False);
  return w;
}

void TestWindows::destroy(unsigned long window) {
  XDestroyWindow(dpy_, window);
  XSync(dpy_, False);
}

void TestWindows::frame(unsigned long window, unsigned long frame) {
  XReparentWindow(dpy_, window, frame, 0, 0);
  const Atom wmState = XInternAtom(dpy_, "WM_STATE", False);
  // Data of format 32 is passed to Xlib as longs; the second one is the icon window, here none.
  const long state[2] = {NormalState, 0};
  XChangeProperty(dpy_, window, wmState, wmState, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(state), 2);
  XSync(dpy_, False);
}

bool TestWindows::waitForCloseRequest(unsigned long window, int timeoutMs) {
  const Atom protocols = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
  return ReadEvents(dpy_, timeoutMs, [&](const XEvent &ev) {
    return ev.type == ClientMessage && ev.xclient.window == window &&
           ev.xclient.message_type == protocols && ev.xclient.format == 32 &&
           static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow;
  });
}

int TestWindows::closeRequestsBeforeMark(unsigned long window, int timeoutMs) {
  // Sent without an event mask, the request goes to the client that made the window, so window
  // must come from create() on this object. With two requests of time stamp 0 ahead of ours, 2 is
  // returned. Requests read by an earlier wait are not counted, and any request bearing the mark
  // ends the count.
  XEvent mark = CloseRequest(dpy_, window, kMarkedCloseTime);
  XSendEvent(dpy_, window, False, NoEventMask, &mark);
  XFlush(dpy_);
  const Atom protocols = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
  int before = 0;
  const bool marked = ReadEvents(dpy_, timeoutMs, [&](const XEvent &ev) {
    if (ev.type != ClientMessage || ev.xclient.window != window ||
        ev.xclient.message_type != protocols || ev.xclient.format != 32 ||
        static_cast<Atom>(ev.xclient.data.l[0]) != deleteWindow)
      return false;
    if (static_cast<unsigned long>(ev.xclient.data.l[1]) == kMarkedCloseTime)
      return true;
    ++before;
    return false;
  });
  return marked ? before : -1;
}

long WindowPid(unsigned long window) {
  Connection c;
  return c.get() ? ReadPid(c.get(), window) : -1;
}

int CountWindows(const QByteArray &title, bool shownOnly, long pid) {
  Connection c;
  return c.get()
             ? static_cast<int>(Matching(c.get(), title, shownOnly, pid).size())
             : 0;
}

unsigned long FindWindowOfProcess(const QByteArray &title, long pid) {
  Connection c;
  if (!c.get())
    return 0;
  const std::vector<Window> found = Matching(c.get(), title, false, pid);
  return found.empty() ? 0 : found.front();
}

unsigned long WaitForWindow(const char *title, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  do {
    {
      // The inner block ends the connection before the pause, so the old error handler is back
      // while Qt's events run. The loop looks at least once, even with a timeout of 0.
      Connection c;
      if (c.get()) {
        const std::vector<Window> found = Matching(c.get(), title, false, -1);
        if (!found.empty())
          return found.front();
      }
    }
    QTest::qWait(20);
  } while (clock.elapsed() < timeoutMs);
  return 0;
}

bool SendMarkedCloseRequest(unsigned long window) {
  Connection c;
  if (!c.get())
    return false;
  XEvent ev = CloseRequest(c.get(), window, kMarkedCloseTime);
  // The request may still be in the buffer here; the XSync in Connection's destructor sends it.
  // True means that the event could be encoded, not that the window exists.
  return XSendEvent(c.get(), window, False, NoEventMask, &ev) != 0;
}

bool WindowIsViewable(unsigned long window) {
  Connection c;
  return c.get() && Viewable(c.get(), window);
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
  // Fake keys go to whatever has the focus, so it is read back before typing. A window that is not
  // viewable cannot take it: the server's error is ignored, and the mismatch shows here.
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
  // On a usual layout "a" and "A" share a keycode, with "a" on the first level and "A" on the
  // second, so the test below adds Shift for "A" alone. The caller has to sync afterwards.
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  if (code == 0)
    return false;
  // A character on the key's second level needs Shift.
  if (XkbKeycodeToKeysym(dpy, code, 0, 0) != sym &&
      XkbKeycodeToKeysym(dpy, code, 0, 1) == sym)
    modifiers |= kShift;
  // The modifier keycodes are looked up before anything is pressed, so a missing one returns false
  // with no key left down. Control with Shift goes down as Control, Shift, key and comes up as
  // key, Shift, Control.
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
  // Opened at the first use and kept to the end of the process; a first attempt that fails stays
  // null, so later clicks and keys return false.
  static Display *const dpy = [] {
    Display *d = x11::OpenDisplay();
    return HasXTest(d) ? d : nullptr;
  }();
  return dpy;
}

} // namespace

bool ClickScreenPoint(int x, int y) {
  Display *dpy = InputDisplay();
  if (!dpy)
    return false;
  // The pointer has to be moved first, for a button press lands where the pointer is; -1 means the
  // screen it is on.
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
    // Bytes above 127 fail the first test where char is signed and the second where it is not. The
    // characters before a refused one have already been queued.
    if (ch < 32 || ch > 126 || !SendKey(dpy, sym, kNoModifier))
      return false;
  }
  XSync(dpy, False);
  return true;
}
