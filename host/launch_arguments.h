#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace host {

// The file name endings that make an argument an audio file, compared without regard to case.
const QStringList& audioExtensions();

// The arguments of the process without the program itself; one that is not valid UTF-8 becomes
// an empty argument.
QStringList commandLineArguments(int argc, char** argv);

// The absolute paths of the arguments that name audio files, in argument order. Whether the
// files exist is left to the app.
QStringList filterAudioArguments(const QStringList& arguments, const QString& currentFolder);

// The first argument that is an app link ("kestrand:" in any case, followed by something, at
// most 4,096 bytes), or none.
std::optional<QString> linkFromArguments(const QStringList& arguments);

// The first argument that begins like an app link but is longer than 4,096 bytes, or none.
std::optional<QString> overlongLinkFromArguments(const QStringList& arguments);

} // namespace host
