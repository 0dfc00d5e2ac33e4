// Windows a test makes on its own X connection: windows for FindWindowA to
// find and to receive PostMessageA's close request. Kept apart from the test
// code because Xlib's macros (None, Bool, Status) clash with Qt's headers.
#pragma once

#include <QByteArray>

struct _XDisplay;

class TestWindows {
public:
  TestWindows();  // on $DISPLAY
  ~TestWindows(); // closing the connection destroys every window it made
  TestWindows(const TestWindows &) = delete;
  TestWindows &operator=(const TestWindows &) = delete;

  bool isOpen() const { return dpy_ != nullptr; }

  // A hidden window under parent (0: the root window) with these titles;
  // a null QByteArray leaves that property out. The X server has it when
  // this returns.
  unsigned long create(const QByteArray &netWmName, const QByteArray &wmName,
                       unsigned long parent = 0);
  void destroy(unsigned long window);

  // True when a WM_PROTOCOLS / WM_DELETE_WINDOW client message for window
  // arrives within timeoutMs.
  bool waitForCloseRequest(unsigned long window, int timeoutMs);

private:
  _XDisplay *dpy_ = nullptr;
};

// The _NET_WM_PID of a window (on $DISPLAY), or -1.
long WindowPid(unsigned long window);
