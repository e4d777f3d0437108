#include "platform/linux/desktop_entry_text.h"

#include "platform/linux/shipped_desktop_entry.h"

#include <QStringList>

namespace platform {

QString shippedDesktopEntry() { return QString::fromUtf8(shippedDesktopEntryText); }

QString execArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 8);
    for (const QChar c : argument) {
        switch (c.unicode()) {
        // Reserved inside double quotes: a backslash before each, and that backslash (like a
        // backslash of the text) is itself escaped for the string value.
        case u'"':
        case u'`':
        case u'$':
            quoted += QLatin1String("\\\\");
            quoted += c;
            break;
        case u'\\':
            quoted += QLatin1String("\\\\\\\\");
            break;
        case u'%':
            quoted += QLatin1String("%%");
            break;
        // A string value cannot hold these as they are.
        case u'\n':
            quoted += QLatin1String("\\n");
            break;
        case u'\t':
            quoted += QLatin1String("\\t");
            break;
        case u'\r':
            quoted += QLatin1String("\\r");
            break;
        default:
            quoted += c;
        }
    }
    return u'"' + quoted + u'"';
}

QString desktopEntryWith(const QString& entry, const QString& exec, bool offerForFiles) {
    QStringList lines;
    bool inMainGroup = false;
    for (const QString& line : entry.split(u'\n')) {
        if (line.startsWith(u'[')) inMainGroup = line == QLatin1String("[Desktop Entry]");
        if (inMainGroup && line.startsWith(QLatin1String("Exec="))) {
            lines.append(QStringLiteral("Exec=") + exec);
            continue;
        }
        if (inMainGroup && !offerForFiles && line.startsWith(QLatin1String("MimeType="))) continue;
        lines.append(line);
    }
    return lines.join(u'\n');
}

} // namespace platform
