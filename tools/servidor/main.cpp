// Stand-in for the local server program: a top-level window titled
// "Servidor" that starts hidden and ends when it is asked to close.
//
//   Servidor [--title T]   T: another title, for tests
//
// Exit code 0 after the close request, 1 without an X display or when the
// X server goes away, 2 for a wrong argument.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Xlib's own handler prints a complaint first; losing the server is just the
// end here.
int OnConnectionLost(Display *) { _exit(1); }

// A new connection is at times dropped at once by the X server (seen with
// Xvfb, under load); a second try gets through.
Display *OpenDisplay() {
  const char *name = std::getenv("DISPLAY");
  if (!name || !*name)
    return nullptr;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Display *dpy = XOpenDisplay(name))
      return dpy;
    usleep(5000);
  }
  return nullptr;
}

void SetText(Display *dpy, Window w, Atom prop, Atom type,
             const std::string &text) {
  XChangeProperty(dpy, w, prop, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(text.data()),
                  static_cast<int>(text.size()));
}

} // namespace

int main(int argc, char **argv) {
  std::string title = "Servidor";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--title T]\n", argv[0]);
      return 2;
    }
  }

  Display *dpy = OpenDisplay();
  if (!dpy)
    return 1;
  XSetIOErrorHandler(OnConnectionLost);

  const int screen = DefaultScreen(dpy);
  const Window w =
      XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 320, 120, 0,
                          BlackPixel(dpy, screen), WhitePixel(dpy, screen));

  Atom wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  const Atom wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  XSetWMProtocols(dpy, w, &wmDelete, 1);

  XClassHint classHint;
  char resName[] = "servidor", resClass[] = "Servidor";
  classHint.res_name = resName;
  classHint.res_class = resClass;
  XSetClassHint(dpy, w, &classHint);

  long pid = static_cast<long>(getpid());
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<unsigned char *>(&pid),
                  1);

  // The titles last: once the window can be found, it is complete.
  SetText(dpy, w, XA_WM_NAME, XA_STRING, title);
  SetText(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False),
          XInternAtom(dpy, "UTF8_STRING", False), title);

  // Not mapped: the server runs hidden.
  XFlush(dpy);

  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == ClientMessage && ev.xclient.message_type == wmProtocols &&
        ev.xclient.format == 32 &&
        static_cast<Atom>(ev.xclient.data.l[0]) == wmDelete)
      break;
  }
  XDestroyWindow(dpy, w);
  XCloseDisplay(dpy);
  return 0;
}
