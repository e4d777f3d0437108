#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace host {

// What the command line asks of the program itself, answered before anything starts.
struct OptionsAnswer {
    QString text;                 // printed as it stands, with its line feeds
    bool toStandardError = false; // else standard output
    int exitCode = 0;
};

// The answer to the arguments of the process (without the program): the help for "--help" or
// "-h", the version for "--version", one line naming an option the program does not know (exit
// code 2); none when the program starts. Qt's own options are left to Qt. The first of these
// arguments decides.
std::optional<OptionsAnswer> answerOptions(const QStringList& arguments, const QString& version);

// The help printed for "--help".
QString helpText();

} // namespace host
