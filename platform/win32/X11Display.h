// The X display as the window calls and the stand-in server program use it:
// opening a connection, the windows that count as top level and their
// titles, and the close request (the WM_DELETE_WINDOW client message, X11's
// form of WM_CLOSE). Xlib's header stays out of this one: its macros (None,
// Bool, Status) clash with Qt's headers.
#pragma once

#include <functional>
#include <string>

struct _XDisplay;
union _XEvent;

namespace x11 {

using WindowId = unsigned long;

// A new connection to the display called name, or to $DISPLAY for nullptr;
// nullptr when there is none. Closed with XCloseDisplay.
_XDisplay *OpenDisplay(const char *name = nullptr);

// The search and the close request below share one connection, opened on
// first use and kept while $DISPLAY names the same display. Without
// $DISPLAY, or without an X server there, nothing is found and nothing is
// sent. An X server that goes away does not end the program: its connection
// is given up, and the next call opens a new one.

// The first top-level window, shown or hidden, bottom of the stacking order
// first, whose title (_NET_WM_NAME, else WM_NAME, as UTF-8) matches; 0 for
// none. Top level are the root's children; under a window manager, the
// client window inside a frame (the one holding WM_STATE) stands for the
// frame.
WindowId FindTopLevelWindow(
    const std::function<bool(const std::string &title)> &matches);

// Sends the close request to the window's own program without waiting for
// it. False when the window does not exist or there is no display.
bool SendCloseRequest(WindowId window);

// True when event is a close request; *time (if given) gets its time stamp.
bool IsCloseRequest(_XDisplay *dpy, const _XEvent &event,
                    unsigned long *time = nullptr);

} // namespace x11
