/*
 * Copies one picture out of a window property over an X connection of its own, so the caller sees
 * no X type. A display, property or size it cannot use ends in the same empty image.
 */
#include "WindowIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

WindowIconImage ReadWindowIcon(unsigned long window) {
  WindowIconImage icon;
  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy)
    return icon;
  const Atom prop = XInternAtom(dpy, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // Width, height, then the pixels; Xlib hands 32-bit items as longs.
  if (XGetWindowProperty(dpy, window, prop, 0, 1 << 20, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 2) {
    const auto *items = reinterpret_cast<const unsigned long *>(data);
    const unsigned long w = items[0], h = items[1];
    // Capping both sides first keeps the sum from overflowing; a 32x32 icon needs 2 + 1024 = 1026
    // items.
    if (w > 0 && h > 0 && w <= 1024 && h <= 1024 && count >= 2 + w * h) {
      icon.width = static_cast<int>(w);
      icon.height = static_cast<int>(h);
      for (unsigned long i = 0; i < w * h; ++i)
        icon.argb.push_back(static_cast<uint32_t>(items[2 + i]));
    }
  }
  if (data)
    XFree(data);
  XCloseDisplay(dpy);
  return icon;
}
