#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The 13 audio extensions that the program opens from outside, with their dot, in lower case:
// ".flac" ... ".wma". The host program's list is the same.
const QStringList& audioExtensions();
// The same extensions without their dot, in the same order.
const QStringList& fileManagerExtensions();

// The path of a "file:" address, or nothing when the text is not a valid address or names no
// local file.
std::optional<QString> pathOfUri(const QString& text);

// The audio files named by a list of arguments (the command line, or a batch handed over by a
// later launch): at most 500 existing files with an audio extension, in argument order; "file:"
// addresses become paths, options are skipped (see ks::CommandLineOperands), and each path is made whole
// (against the current folder) and normalised, so that what the player and the saved queue keep
// still names the file after the folder changes. A path named twice is listed once; names that
// differ only in letter case are two files here and both are kept.
QStringList audioFilesFromArgs(const QStringList& arguments);

} // namespace app
