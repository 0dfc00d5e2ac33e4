#include "Windows.h"

#include "rtl/Files.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Set by IgnoreXError. Xlib calls the handler from inside our own calls on
// our own connection, so one flag for the open connection is enough.
bool xErrorSeen = false;

// Windows may vanish while we look at them; that must not end the program,
// which is what Xlib's default handler does.
int IgnoreXError(Display *, XErrorEvent *) {
  xErrorSeen = true;
  return 0;
}

// A new connection is at times dropped at once by the X server (seen with
// Xvfb, under load from other clients); a second try gets through. Without
// a server all tries fail within a few milliseconds.
Display *OpenDisplay(const char *name) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Display *dpy = XOpenDisplay(name))
      return dpy;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

// One short-lived connection per call: window ids are the server's, so an id
// found on one connection is valid on the next.
class Connection {
public:
  Connection() {
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
      return;
    dpy_ = OpenDisplay(name);
    if (dpy_) {
      oldHandler_ = XSetErrorHandler(IgnoreXError);
      xErrorSeen = false;
    }
  }
  ~Connection() {
    if (!dpy_)
      return;
    XSync(dpy_, False); // errors still on the way arrive while ours is set
    XCloseDisplay(dpy_);
    XSetErrorHandler(oldHandler_);
  }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  Display *get() const { return dpy_; }

private:
  Display *dpy_ = nullptr;
  XErrorHandler oldHandler_ = nullptr;
};

// True when the window's property `prop` exists as 8-bit text (`has`), and
// whether it equals `title` exactly (`equal`).
struct TitleMatch {
  bool has = false;
  bool equal = false;
};

TitleMatch MatchTitle(Display *dpy, Window w, Atom prop,
                      const std::string &title) {
  TitleMatch m;
  if (prop == None)
    return m;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // Read one long more than the title needs: anything left over means a
  // longer title.
  const long longs = static_cast<long>(title.size() / 4 + 2);
  if (XGetWindowProperty(dpy, w, prop, 0, longs, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success)
    return m;
  if (type != None && format == 8) {
    m.has = true;
    m.equal = after == 0 && count == title.size() &&
              std::memcmp(data, title.data(), count) == 0;
  }
  if (data)
    XFree(data);
  return m;
}

bool HasTitle(Display *dpy, Window w, Atom netWmName,
              const std::string &title) {
  TitleMatch net = MatchTitle(dpy, w, netWmName, title);
  if (net.has)
    return net.equal;
  return MatchTitle(dpy, w, XA_WM_NAME, title).equal;
}

std::vector<Window> Children(Display *dpy, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  std::vector<Window> result;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n) && children)
    result.assign(children, children + n);
  if (children)
    XFree(children);
  return result;
}

// WinExec's answer for a failed start.
unsigned WinExecError(int err, const std::string &path) {
  switch (err) {
  case ENOENT:
    return ParentFolderExists(path) ? 2 : 3;
  case ENOTDIR:
  case ELOOP:
    return 3;
  case ENOEXEC:
    return 11;
  case ENOMEM:
  case EAGAIN:
    return 0;
  case ENAMETOOLONG:
    return 206;
  case ETXTBSY:
    return 32;
  default:
    return 5;
  }
}

} // namespace

HWND FindWindowA(const char *className, const char *windowName) {
  if (className || !windowName)
    return 0;
  Connection c;
  Display *dpy = c.get();
  if (!dpy)
    return 0;
  const std::string title(windowName);
  const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", True);
  // Two levels: a reparenting window manager puts each shown client window
  // inside a frame of its own; hidden ones stay children of the root.
  for (Window top : Children(dpy, DefaultRootWindow(dpy))) {
    if (HasTitle(dpy, top, netWmName, title))
      return top;
    for (Window inner : Children(dpy, top))
      if (HasTitle(dpy, inner, netWmName, title))
        return inner;
  }
  return 0;
}

bool PostMessageA(HWND wnd, unsigned msg, unsigned long, long) {
  if (wnd == 0 || msg != WM_CLOSE)
    return false;
  Connection c;
  Display *dpy = c.get();
  if (!dpy)
    return false;
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = wnd;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] =
      static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the window's own program.
  Status sent = XSendEvent(dpy, wnd, False, NoEventMask, &ev);
  XSync(dpy, False); // waits for the X server only, not for the program
  return sent != 0 && !xErrorSeen;
}

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

unsigned WinExec(const char *cmdLine, unsigned) {
  std::string path = MapPath(cmdLine ? cmdLine : "");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  // The program starts clean: no blocked or ignored signals of ours, and a
  // session of its own, so that our terminal's signals do not reach it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF |
                                      POSIX_SPAWN_SETSID);

  char *argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const int err =
      posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0)
    return WinExecError(err, path);

  // Nobody waits for the program; this thread takes its exit status so that
  // it does not stay behind as a zombie.
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error &) {
    // Without a thread the program still runs; only its exit status waits.
  }
  return 33;
}
