/*
 * Decides from the command line whether the program starts or prints a text and ends.
 * answerOptions walks the arguments in order and stops at the first that calls for an answer; an
 * argument without a leading dash, a program option or one of Qt's is passed over. qtOption looks
 * Qt's options up in the two tables, so that the walk knows whether the next argument is a value
 * to skip, and shown makes an unknown argument fit to print. No state is kept between calls.
 */
#include "host/launch_options.h"

#include "host/launch_arguments.h"

#include <array>

namespace host {
namespace {

// The options the host and the app read.
const std::array<QString, 1> programOptions{QStringLiteral("--at-login")};

// Qt's own options: those that take a value (as the next argument or after "="), then the others.
const std::array<QString, 12> qtOptionsWithValue{
    QStringLiteral("platform"),   QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),     QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),          QStringLiteral("display"),
    QStringLiteral("style"),      QStringLiteral("stylesheet"),         QStringLiteral("qmljsdebugger")};
const std::array<QString, 5> qtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                     QStringLiteral("dograb"), QStringLiteral("sync")};

// Which of Qt's options the argument is, one or two dashes before it.
enum class QtOption { none, flag, withValue, withValueGiven };

// The dashes and a "=value" part are cut off, then the name is compared whole and with its case:
// "-style" and "--style" give withValue, "-style=fusion" gives withValueGiven, "-Style" and a lone
// "-" give none.
QtOption qtOption(const QString& argument) {
    QStringView name(argument);
    name = name.mid(name.startsWith(u"--") ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    const QStringView bare = equals < 0 ? name : name.left(equals);
    for (const QString& option : qtOptionsWithValue)
        if (bare == option) return equals < 0 ? QtOption::withValue : QtOption::withValueGiven;
    // A flag takes no value, so "-sync=1" matches nothing here and is reported as unknown.
    for (const QString& option : qtFlags)
        if (equals < 0 && bare == option) return QtOption::flag;
    return QtOption::none;
}

// The argument as it may stand in one line of a terminal: no control characters, not too long.
QString shown(const QString& argument) {
    constexpr qsizetype longest = 200;
    QString text = argument.left(longest);
    // An escape character could steer the terminal and a format character could reorder the line;
    // each becomes "?".
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = u'?';
    // The argument's own length decides, since text is already cut: 250 characters print as 200
    // and three dots, exactly 200 print without dots.
    return argument.size() > longest ? text + QStringLiteral("...") : text;
}

} // namespace

QString helpText() {
    QStringList extensions;
    for (const QString& extension : audioExtensions()) extensions.append(extension);
    return QStringLiteral(
               "Usage: kestrand [--at-login] [FILE...] [kestrand:LINK]\n"
               "\n"
               "Kestrand plays music from folders and media servers. A later start hands its files or\n"
               "link to the player that already runs, and brings its window forward.\n"
               "\n"
               "  FILE            an audio file to play (%1)\n"
               "  kestrand:LINK   a link to open, such as a server's pairing link\n"
               "  --at-login      start as the desktop starts the program at login: the window stays\n"
               "                  away when \"Start minimized\" is on\n"
               "  -h, --help      print this help and exit\n"
               "  --version       print the version and exit\n"
               "\n"
               "Qt's own options, such as -platform and -style, are passed on to Qt.\n")
        .arg(extensions.join(QStringLiteral(", ")));
}

std::optional<OptionsAnswer> answerOptions(const QStringList& arguments, const QString& version) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(u'-')) continue;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) return OptionsAnswer{helpText()};
        if (argument == QLatin1String("--version")) return OptionsAnswer{QStringLiteral("kestrand %1\n").arg(version)};
        // The whole argument has to match: "--at-login=1" goes on to qtOption and ends as unknown.
        if (std::find(programOptions.cbegin(), programOptions.cend(), argument) != programOptions.cend()) continue;
        switch (qtOption(argument)) {
        // In "-platform --help" the second argument is the value, so no help is printed. When the
        // option comes last, the extra step just ends the loop.
        case QtOption::withValue:
            ++i; // its value is Qt's too
            continue;
        case QtOption::flag:
        case QtOption::withValueGiven:
            continue;
        case QtOption::none:
            break;
        }
        return OptionsAnswer{QStringLiteral("kestrand: unknown option %1 (kestrand --help lists the options)\n").arg(shown(argument)),
                             true, 2};
    }
    return std::nullopt;
}

} // namespace host
