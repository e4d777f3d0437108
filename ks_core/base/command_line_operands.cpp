/*
 * Sorts a command line into options and operands, looking at the disk only for arguments that
 * begin with "-".
 */
#include "ks_core/base/command_line_operands.h"

#include <QDir>
#include <QFileInfo>

namespace ks {

CommandLineOperands::CommandLineOperands(QString currentFolder) : currentFolder_(std::move(currentFolder)) {}

QStringList CommandLineOperands::of(const QStringList& arguments) const {
    QStringList operands;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // Only the first "--" is dropped: "a -- -- -b" gives "a", "--" and "-b".
        if (!optionsEnded && argument == endOfOptions) {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !isOption(argument)) operands.append(argument);
    }
    return operands;
}

bool CommandLineOperands::isOption(const QString& argument) const {
    if (!argument.startsWith(u'-') || argument == endOfOptions) return false;
    // A folder does not count as a file, so its name stays an option.
    return !QFileInfo(QDir(currentFolder_), argument).isFile();
}

} // namespace ks
