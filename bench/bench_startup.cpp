// Times the start-up of the built program against a bare Qt Widgets program
// with the same controls (bare_window), on a demo drive C made in a
// temporary folder.
//
//   xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bench_startup [runs]
//       runs: default 25, at least 21, of each program
//   bench_startup --once PROGRAM
//       one start of PROGRAM, to be timed from outside; prints its figures
//       and ends once PROGRAM, its window mapped, has ended on the close
//       request
//
// A run lasts from just before the process is spawned until the X server
// reports its top-level window mapped: the bench watches the root window
// for MapNotify on its own connection and takes the window whose
// _NET_WM_PID is the child's. The bench then sends the window the close
// request, and the peak memory is the ended child's ru_maxrss: the peak of
// its whole run, the first drawing of the window included (the bare window
// draws its texts only then, the program partly before the map). Printed
// too: the time on a processor until the map (which a busy machine does
// not stretch) and the VmHWM at the map. The two programs
// alternate, and which goes first alternates too, so that a drift of the
// machine touches both alike; one unrecorded run of each warms the caches.
//
// Exit code 0 when both ratios are within 1.10, 1 when not, 2 when it
// cannot run.
#include "win32/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr double kTarget = 1.10;
constexpr int kMinRuns = 21;
constexpr int kTimeoutMs = 20000;

using Clock = std::chrono::steady_clock;

struct Run {
  double ms = 0;
  double cpuMs = 0;  // on a processor until the map, all threads
  long mappedKb = 0; // VmHWM when the window was mapped
  long peakKb = 0;   // the peak of the whole run, drawing and end included
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long WindowPid(Display *dpy, Window w) {
  Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 1)
    pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
  if (data)
    XFree(data);
  return pid;
}

// The window itself, or under a reparenting window manager a window right
// inside the frame that was mapped.
bool IsWindowOf(Display *dpy, Window w, pid_t pid) {
  if (WindowPid(dpy, w) == pid)
    return true;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  bool found = false;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i)
      found = WindowPid(dpy, children[i]) == pid;
    if (children)
      XFree(children);
  }
  return found;
}

// The time the process's threads have spent on a processor, from the
// scheduler's own count: unlike the wall time, it does not grow while other
// programs hold the processors.
double CpuMs(pid_t pid) {
  namespace fs = std::filesystem;
  std::error_code ec;
  double ns = 0;
  for (const auto &task :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream stat(task.path() / "schedstat");
    double onCpu = 0;
    if (stat >> onCpu)
      ns += onCpu;
  }
  return ns / 1e6;
}

long VmHwmKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return -1;
}

// A window that vanished under XGetWindowProperty is no fault of ours.
int IgnoreXError(Display *, XErrorEvent *) { return 0; }

// The child's end within timeoutMs, with its peak memory; SIGKILL after.
long WaitPeakKb(pid_t pid, int timeoutMs) {
  rusage usage{};
  int status = 0;
  const Clock::time_point start = Clock::now();
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      return -1;
    }
    usleep(500);
  }
  return usage.ru_maxrss;
}

// Starts program, waits for its window to be mapped, then closes it.
std::optional<Run> TimeStart(Display *dpy, const std::string &program) {
  XSync(dpy, True); // drop the events of earlier runs
  char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
  // What the programs print goes nowhere, alike for both.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const Clock::time_point start = Clock::now();
  const int failed =
      posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (failed) {
    std::fprintf(stderr, "bench_startup: cannot start %s\n", program.c_str());
    return std::nullopt;
  }
  std::optional<Run> run;
  Window window = 0;
  const int fd = ConnectionNumber(dpy);
  while (!run) {
    while (!run && XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && IsWindowOf(dpy, ev.xmap.window, pid)) {
        const Clock::time_point mapped = Clock::now();
        run = Run{};
        run->ms =
            std::chrono::duration<double, std::milli>(mapped - start).count();
        run->cpuMs = CpuMs(pid);
        run->mappedKb = VmHwmKb(pid);
        window = ev.xmap.window;
      }
    }
    if (run)
      break;
    const double waited =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    int status = 0;
    if (waited > kTimeoutMs || waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "bench_startup: %s showed no window\n",
                   program.c_str());
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 50);
  }
  // The close request comes after the window's first expose, so the
  // program has drawn the window once when it ends; its peak covers that.
  x11::SendCloseRequest(window);
  run->peakKb = WaitPeakKb(pid, kTimeoutMs);
  if (run->peakKb < 0) {
    std::fprintf(stderr,
                 "bench_startup: %s did not end on the close "
                 "request\n",
                 program.c_str());
    return std::nullopt;
  }
  return run;
}

Display *WatchRoot() {
  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "bench_startup: no X display (run it under "
                         "xvfb-run)\n");
    return nullptr;
  }
  XSetErrorHandler(IgnoreXError);
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  return dpy;
}

// A drive C with a station list and a saved host, as an installation has.
bool MakeDemoDrive(std::string &folder) {
  char pattern[] = "/tmp/bench_startup.XXXXXX";
  if (!mkdtemp(pattern))
    return false;
  folder = pattern;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directory(folder + "/Brenix", ec);
  if (ec)
    return false;
  std::ofstream radios(folder + "/Brenix/Radios.txt", std::ios::binary);
  radios << "R\xE1"
            "dio Central-127.0.0.1\r\n"
         << "Litoral FM-radio.litoral.example\r\n"
         << "Serra AM-192.0.2.17\r\n";
  std::ofstream base(folder + "/Brenix/Base.ini", std::ios::binary);
  base << "127.0.0.1:\\Brenix\\Brenixdb\\Brenixdb.gdb\r\n";
  return radios.good() && base.good();
}

struct Figures {
  double ms, cpuMs, mappedKb, peakKb;
};

Figures Medians(const std::vector<Run> &runs) {
  std::vector<double> ms, cpu, mapped, peak;
  for (const Run &r : runs) {
    ms.push_back(r.ms);
    cpu.push_back(r.cpuMs);
    mapped.push_back(static_cast<double>(r.mappedKb));
    peak.push_back(static_cast<double>(r.peakKb));
  }
  return {Median(ms), Median(cpu), Median(mapped), Median(peak)};
}

int Once(const std::string &program) {
  Display *dpy = WatchRoot();
  if (!dpy)
    return 2;
  std::optional<Run> run = TimeStart(dpy, program);
  XCloseDisplay(dpy);
  if (!run)
    return 2;
  std::printf("%.1f ms, on a processor %.1f ms, peak %ld kB, VmHWM at the "
              "map %ld kB\n",
              run->ms, run->cpuMs, run->peakKb, run->mappedKb);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const std::string orvalex = ORVALEX_BINARY;
  const std::string bare = BARE_WINDOW_BINARY;
  std::string drive;
  if (!MakeDemoDrive(drive)) {
    std::fprintf(stderr, "bench_startup: cannot make a demo drive C\n");
    return 2;
  }
  setenv("ORVALEX_DRIVE_C", drive.c_str(), 1);
  struct RemoveDrive {
    std::string path;
    ~RemoveDrive() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } removeDrive{drive};

  if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
    return Once(argv[2]);
  int runs = 25;
  if (argc == 2 && std::atoi(argv[1]) > 0)
    runs = std::max(std::atoi(argv[1]), kMinRuns);
  else if (argc != 1) {
    std::fprintf(stderr, "usage: bench_startup [runs] | --once PROGRAM\n");
    return 2;
  }

  Display *dpy = WatchRoot();
  if (!dpy)
    return 2;
  std::vector<Run> program, yardstick;
  for (int i = -1; i < runs; ++i) {
    const bool programFirst = i % 2 == 0;
    std::optional<Run> a, b;
    if (programFirst) {
      a = TimeStart(dpy, orvalex);
      b = TimeStart(dpy, bare);
    } else {
      b = TimeStart(dpy, bare);
      a = TimeStart(dpy, orvalex);
    }
    if (!a || !b) {
      XCloseDisplay(dpy);
      return 2;
    }
    if (i < 0)
      continue; // warm-up
    program.push_back(*a);
    yardstick.push_back(*b);
  }
  XCloseDisplay(dpy);

  const Figures p = Medians(program);
  const Figures y = Medians(yardstick);
  const double timeRatio = p.ms / y.ms;
  const double memoryRatio = p.peakKb / y.peakKb;
  std::printf("runs: %d of each, alternating; medians\n", runs);
  std::printf("             start to map   peak memory   (on a processor "
              "until the map, VmHWM at the map)\n");
  std::printf("Orvalex:     %9.1f ms   %8.0f kB   (%6.1f ms, %8.0f kB)\n", p.ms,
              p.peakKb, p.cpuMs, p.mappedKb);
  std::printf("bare window: %9.1f ms   %8.0f kB   (%6.1f ms, %8.0f kB)\n", y.ms,
              y.peakKb, y.cpuMs, y.mappedKb);
  std::printf("ratio start-up time Orvalex / bare: %.2f (target <= %.2f)\n",
              timeRatio, kTarget);
  std::printf("ratio peak memory Orvalex / bare:   %.2f (target <= %.2f)\n",
              memoryRatio, kTarget);
  std::printf("(ratios on a processor until the map: %.2f, VmHWM at the "
              "map: %.2f)\n",
              p.cpuMs / y.cpuMs, p.mappedKb / y.mappedKb);
  return timeRatio <= kTarget && memoryRatio <= kTarget ? 0 : 1;
}
