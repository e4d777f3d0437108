/*
 * Turns the raw command line into text and picks out of it the audio files and app links that a
 * launch opens or hands over. Both pickers skip what doesn't fit without reporting it, and neither
 * checks that a file exists.
 */
#include "host/launch_arguments.h"
#include "ks_core/scanner/audio_extensions.h"

#include "host/hand_over.h"
#include "ks_core/base/utf8_text.h"

#include <QDir>

namespace host {
namespace {

// Paths longer than this many UTF-16 units are not taken as files.
constexpr qsizetype pathLimit = 32'767;

// Must stay in lower case, since firstLink lowers the argument's start before comparing.
const QByteArray linkPrefix = QByteArrayLiteral("kestrand:");

} // namespace

const QStringList& audioExtensions() { return ks::openableAudioExtensions(); }

QStringList commandLineArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(ks::strictUtf8Text(QByteArray(argv[i])).value_or(QString()));
    return arguments;
}

QStringList filterAudioArguments(const QStringList& arguments, const QString& currentFolder) {
    QStringList paths;
    const QDir folder(currentFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(u'-')) continue;
        const qsizetype dot = argument.lastIndexOf(u'.');
        if (dot < 0) continue;
        // The ending runs from the last dot to the end: "a.b/song" gives ".b/song", which is no
        // file ending.
        const QStringView ending = QStringView(argument).mid(dot);
        // A separator after the dot makes it part of a folder's name.
        if (ending.contains(u'/') || ending.contains(u'\\')) continue;
        const bool audio = std::any_of(audioExtensions().cbegin(), audioExtensions().cend(), [&](const QString& extension) {
            return ending.compare(extension, Qt::CaseInsensitive) == 0;
        });
        if (!audio) continue;
        const QString absolute = QDir::cleanPath(folder.absoluteFilePath(argument));
        // Measured on the absolute path, so a short relative argument can fail in a deep folder.
        if (absolute.size() > pathLimit) continue;
        paths.append(absolute);
    }
    return paths;
}

namespace {

std::optional<QString> firstLink(const QStringList& arguments, bool overlong) {
    for (const QString& argument : arguments) {
        const QByteArray bytes = argument.toUtf8();
        // Counts UTF-8 bytes, not characters: 4,096 bytes still make a normal link, 4,097 an
        // overlong one. The second test drops a bare prefix of 9 bytes and keeps the cut below
        // within the array.
        if ((bytes.size() > linkLimit) != overlong || bytes.size() <= linkPrefix.size()) continue;
        if (!bytes.first(linkPrefix.size()).toLower().startsWith(linkPrefix)) continue;
        return argument;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> linkFromArguments(const QStringList& arguments) { return firstLink(arguments, false); }

std::optional<QString> overlongLinkFromArguments(const QStringList& arguments) { return firstLink(arguments, true); }

} // namespace host
