// What a test does on the X display as another program or a user would: count
// windows by title and type keys into another program's window. Kept apart
// from the test code because Xlib's macros (None, Bool, Status) clash with
// Qt's headers.
#pragma once

#include <QByteArray>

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
