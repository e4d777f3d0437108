#pragma once

#include <QStringList>

namespace app {

// The audio files named by a list of arguments (the command line, or a batch handed over by a
// later launch): at most 500 existing files with an audio extension, in argument order; "file:"
// addresses become paths, arguments beginning with "-" are skipped, and each path is made whole
// (against the current folder) and normalised, so that what the player and the saved queue keep
// still names the file after the folder changes. A path named twice (in any letter case) is
// listed once, as at its first naming.
QStringList audioFilesFromArgs(const QStringList& arguments);

} // namespace app
