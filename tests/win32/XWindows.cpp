/*
 * Makes hidden, titled windows on a connection separate from the code under test and waits for
 * close requests to reach them. The object holds that connection for its whole life, since the
 * windows vanish with it; its methods use the connection unchecked, so isOpen() has to be asked
 * first. WindowPid opens and closes a connection of its own and needs no object.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <poll.h>
#include <thread>

namespace {

// As in the layer: Xvfb at times drops a new connection at once.
Display *OpenDisplay() {
  // At most five tries with a pause of 5 ms after each, so a display that is not there costs about
  // 25 ms.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Display *dpy = XOpenDisplay(nullptr))
      return dpy;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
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
  // An empty but non-null name sets an empty property, which is a different case from no property.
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
    // The queue is emptied before poll, which does not wake for events Xlib has already read.
    // Events that do not match are dropped, so a later wait cannot find them.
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
  Display *dpy = OpenDisplay();
  if (!dpy)
    return -1;
  long pid = -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // One item of format 32 is asked for, and Xlib stores it as a long whatever the size of a long.
  // A property of another type or format leaves pid at -1.
  if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), 0,
                         1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1)
    pid = *reinterpret_cast<long *>(data);
  if (data)
    XFree(data);
  XCloseDisplay(dpy);
  return pid;
}
