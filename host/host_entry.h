#pragma once

#include "host/host_window.h"

namespace host {

// The program: answers "--help" and "--version" (exit code 0) and refuses an option it does not
// know (2) before anything starts; hands audio files, links and a bare start to an instance that
// already runs and ends; or takes the profile's lock and runs this instance with the main window
// and the app until the window goes. Returns the exit code: 0 after a hand-over or a normal end,
// 1 when the window or the app cannot be started or another copy holds the profile.
int runHost(int argc, char** argv, const AppStarter& startApp, const QString& version);

} // namespace host
