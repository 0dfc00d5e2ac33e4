// What a test does on the X display as another program or a user would:
// make windows for FindWindowA to find and to receive PostMessageA's close
// request, look for windows by title and process id, and type keys into
// another program's window. The titles are compared here on their own terms
// (the exact bytes of _NET_WM_NAME, else WM_NAME, at any depth of the window
// tree), not by the layer's rule that the tests check. Kept apart from the
// test code because Xlib's macros (None, Bool, Status) clash with Qt's
// headers.
#pragma once

#include "win32/Windows.h"

#include <QByteArray>

struct _XDisplay;

// The time stamp a test puts on its own close requests, to tell them from
// the layer's (which carry none, 0).
constexpr unsigned long kMarkedCloseTime = 0x7E57;

class TestWindows {
public:
  TestWindows();  // on $DISPLAY
  ~TestWindows(); // closing the connection destroys every window it made
  TestWindows(const TestWindows &) = delete;
  TestWindows &operator=(const TestWindows &) = delete;

  bool isOpen() const { return dpy_ != nullptr; }

  // A hidden window under parent (0: the root window) with these titles:
  // _NET_WM_NAME as UTF8_STRING, WM_NAME as wmNameType ("STRING", bytes in
  // Latin-1, or "COMPOUND_TEXT"); a null QByteArray leaves that property
  // out. The X server has it when this returns.
  unsigned long create(const QByteArray &netWmName, const QByteArray &wmName,
                       unsigned long parent = 0,
                       const char *wmNameType = "STRING");
  void destroy(unsigned long window);
  // What a reparenting window manager does to a client window: puts it into
  // frame and gives it WM_STATE (normal).
  void frame(unsigned long window, unsigned long frame);

  // True when a close request for window arrives within timeoutMs.
  bool waitForCloseRequest(unsigned long window, int timeoutMs);
  // The close requests for window that came before now: sends one of our
  // own, marked with kMarkedCloseTime, through the X server, which delivers
  // in order, and counts the others that arrive before it; -1 when ours
  // does not come within timeoutMs.
  int closeRequestsBeforeMark(unsigned long window, int timeoutMs);

private:
  _XDisplay *dpy_ = nullptr;
};

// The _NET_WM_PID of a window (on $DISPLAY), or -1.
long WindowPid(unsigned long window);

// The windows titled title; with shownOnly, only those mapped on the screen
// (Qt keeps a hidden client leader window titled with the application's
// name); with pid, only those of that process (_NET_WM_PID).
int CountWindows(const QByteArray &title, bool shownOnly = false,
                 long pid = -1);

// The first window titled title that the program with process id pid made;
// 0 for none. Other tests may run the same program at once.
unsigned long FindWindowOfProcess(const QByteArray &title, long pid);

// The first window titled title, polled for at most timeoutMs; 0 when none
// came. Qt's events go on meanwhile.
unsigned long WaitForWindow(const char *title, int timeoutMs);

// Sends window's program a close request with our mark, as a user's window
// manager would. False without a display.
bool SendMarkedCloseRequest(unsigned long window);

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
