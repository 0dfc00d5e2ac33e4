// The few Windows calls the program makes to find, close and start the local
// server program. On Linux a window is an X11 top-level window and the close
// request is X11's WM_DELETE_WINDOW client message.
#pragma once

// An X11 window id; 0 means no window.
using HWND = unsigned long;

constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned SW_HIDE = 0;

// The first top-level window, shown or hidden, whose title (_NET_WM_NAME,
// else WM_NAME) equals windowName, an ANSI text, with letter case ignored by
// the code page's rules, as the system compares titles. Top level are the
// root window's children; under a window manager the client window inside
// its frame counts instead of the frame; windows inside an application's
// window do not count. Class names are not supported: a className other than
// nullptr finds nothing. Without an X display nothing is found (0).
HWND FindWindowA(const char *className, const char *windowName);

// Posts the message without waiting for the window's program. Only WM_CLOSE
// is known. False for window 0, a window that does not exist, another message
// or when there is no X display.
bool PostMessageA(HWND wnd, unsigned msg, unsigned long wParam, long lParam);

void Sleep(unsigned milliseconds);

// Starts the program at cmdLine (a program path such as
// "C:\Brenix\Servidor.exe", mapped to its local path) with no arguments,
// detached, its standard streams on /dev/null. Returns a value above 31 when
// it started, else a Windows error code (0 out of resources, 2 file not
// found, 3 path not found, 5 access denied, 11 not a program). showMode is
// accepted as the program passes it; the program decides how it shows.
unsigned WinExec(const char *cmdLine, unsigned showMode);
