// SIGTERM, SIGINT and SIGHUP as requests to end the program, so that a
// logout, a service manager or `kill` end it as a close of its main window
// does.
#pragma once

#include <functional>

// From now on each of the three signals runs `end` on the event loop: the
// handler only writes to a pipe that the loop watches. A signal that the
// program was started with ignored (nohup, a background job) stays ignored.
void EndOnSignals(std::function<void()> end);
