#pragma once

#include <QString>
#include <QStringList>

namespace ks {

// How a command line is read: an argument beginning with "-" is an option, unless it comes after
// a "--" or names a file that exists, so that a file called "-x.flac" still opens. The "--"
// itself is neither.
class CommandLineOperands {
public:
    static constexpr QStringView endOfOptions = u"--";

    // Relative file names are looked for in `currentFolder`.
    explicit CommandLineOperands(QString currentFolder);

    // The arguments that are not options, in order, without the "--".
    QStringList of(const QStringList& arguments) const;
    // Whether `argument`, before any "--", is an option.
    bool isOption(const QString& argument) const;

private:
    QString currentFolder_;
};

} // namespace ks
