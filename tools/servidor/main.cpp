// Stand-in for the local server program: a top-level window titled
// "Servidor" that starts hidden and ends when it is asked to close.
//
//   Servidor [--title T]   T: another title, for tests
//
// When SERVIDOR_LOG names a file, each start and close is appended to it,
// one line each, so that a test can see them without waiting blindly:
// "start <pid>" once the window can be found, "close <pid> <time>" once the
// close request with that time stamp has come and the window is gone.
//
// Exit code 0 after the close request, 1 without an X display or when the
// X server goes away, 2 for a wrong argument.
#include "win32/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Xlib's own handler prints a complaint first; losing the server is just the
// end here.
int OnConnectionLost(Display *) { _exit(1); }

// One line, in one write, so that lines of several programs do not mix.
void Record(const std::string &line) {
  const char *path = std::getenv("SERVIDOR_LOG");
  if (!path || !*path)
    return;
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  const std::string text = line + '\n';
  if (fd < 0 || ::write(fd, text.data(), text.size()) !=
                    static_cast<ssize_t>(text.size()))
    std::fprintf(stderr, "Servidor: cannot write to %s\n", path);
  if (fd >= 0)
    ::close(fd);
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

  Display *dpy = x11::OpenDisplay();
  if (!dpy)
    return 1;
  XSetIOErrorHandler(OnConnectionLost);

  const int screen = DefaultScreen(dpy);
  const Window w =
      XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 320, 120, 0,
                          BlackPixel(dpy, screen), WhitePixel(dpy, screen));

  Atom wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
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
  XSync(dpy, False);
  Record("start " + std::to_string(pid));

  unsigned long time = 0;
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (x11::IsCloseRequest(dpy, ev, &time))
      break;
  }
  XDestroyWindow(dpy, w);
  XSync(dpy, False);
  Record("close " + std::to_string(pid) + ' ' + std::to_string(time));
  XCloseDisplay(dpy);
  return 0;
}
