// What a test does on the X display as another program or a user would:
// make windows for FindWindowA to find and to receive PostMessageA's close
// request, look for windows by title, and type keys into another program's
// window. Kept apart from the test code because Xlib's macros (None, Bool,
// Status) clash with Qt's headers.
#pragma once

#include "win32/Windows.h"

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

// The top-level windows (and the windows right inside them, as a window
// manager frames them) whose _NET_WM_NAME, else WM_NAME, is exactly title;
// with shownOnly, only those mapped on the screen (Qt keeps a hidden client
// leader window titled with the application's name).
int CountWindows(const QByteArray &title, bool shownOnly = false);

// The first such window that the program with process id pid made
// (_NET_WM_PID); 0 for none. Other tests may run the same program at once.
unsigned long FindWindowOfProcess(const QByteArray &title, long pid);

// True when the window is mapped and can take the input focus.
bool WindowIsViewable(unsigned long window);

// Gives window the input focus and types key (an X keysym name such as "c")
// with Alt held, through the XTest extension, as a keyboard would. False
// when the display, the extension or the keys are not there.
bool TypeAltKey(unsigned long window, const char *key);

// Keys held with a key or a click sent by the functions below.
enum XModifier : unsigned {
  kNoModifier = 0,
  kShift = 1,
  kControl = 2,
  kAlt = 4
};

// A click of the left mouse button at a point of the screen, through the
// XTest extension, as a mouse would: the window under the point gets it.
bool ClickScreenPoint(int x, int y);

// One key (an X keysym name such as "Tab", "Down" or "v") with modifiers
// held, through XTest, to the window that has the X input focus.
bool PressKey(const char *keysym, unsigned modifiers = kNoModifier);

// Printable ASCII text key by key as PressKey sends keys, with Shift where
// the character needs it.
bool TypeText(const QByteArray &text);

// FindWindowA until it finds a window of that title, for at most timeoutMs;
// 0 when none came. Qt's events go on meanwhile.
HWND WaitForWindow(const char *title, int timeoutMs);
