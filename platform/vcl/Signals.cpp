/*
 * Turns signals into a call on the event loop by way of a pipe: WakeLoop writes a byte, and a
 * notifier reads it and runs the callback. The application object must exist before EndOnSignals
 * is called, as it owns the notifier.
 */
#include "Signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

int endPipe[2] = {-1, -1};

// Keeps to write(), which is allowed in a signal handler, and restores errno for the code it
// interrupted.
void WakeLoop(int) {
  const int saved = errno;
  const char byte = 0;
  // A full pipe already holds a request.
  [[maybe_unused]] const ssize_t written = write(endPipe[1], &byte, 1);
  errno = saved;
}

} // namespace

void EndOnSignals(std::function<void()> end) {
  if (endPipe[0] < 0 && pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return; // no pipe: the signals keep their default, ending at once
  auto *notifier = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [end = std::move(end)] {
                     char bytes[64];
                     // Empties the pipe, so signals that piled up give one call; the non-blocking
                     // read fails once nothing is left.
                     while (read(endPipe[0], bytes, sizeof bytes) > 0) {
                     }
                     end();
                   });
  struct sigaction action = {};
  action.sa_handler = WakeLoop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    sigaction(signal, &action, nullptr);
  }
}
