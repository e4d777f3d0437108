#pragma once

#include "host/host_window.h"

namespace host {

// The program: hands audio files and links to an instance that already runs and ends, or runs
// this instance with the main window and the app until the window goes. Returns the exit code:
// 0 after a hand-over or a normal end, 1 when the window or the app cannot be started.
int runHost(int argc, char** argv, const AppStarter& startApp);

} // namespace host
