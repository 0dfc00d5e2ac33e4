#include "Windows.h"

#include "X11Display.h"
#include "rtl/CodePage.h"
#include "rtl/Files.h"
#include "rtl/SysUtils.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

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
  const AnsiString wanted(windowName);
  return x11::FindTopLevelWindow([&](const std::string &title) {
    const QString text = QString::fromUtf8(title);
    const AnsiString ansi = UnicodeToAnsi(text);
    // A title with a character outside the code page equals no ANSI text.
    return AnsiToUnicode(ansi) == text && AnsiSameText(ansi, wanted);
  });
}

bool PostMessageA(HWND wnd, unsigned msg, unsigned long, long) {
  if (wnd == 0 || msg != WM_CLOSE)
    return false;
  return x11::SendCloseRequest(wnd);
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
