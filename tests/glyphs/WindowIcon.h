// The icon a window gives the window manager (_NET_WM_ICON), read on
// $DISPLAY. Apart from the test because Xlib's macros clash with Qt's
// headers.
#pragma once

#include <cstdint>
#include <vector>

struct WindowIconImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb; // rows top-down, not premultiplied
};

// The window's first icon; empty when it has none.
WindowIconImage ReadWindowIcon(unsigned long window);
