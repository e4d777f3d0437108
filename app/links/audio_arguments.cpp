#include "app/links/audio_arguments.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace app {
namespace {

const QStringList audioExtensions = {QStringLiteral(".flac"), QStringLiteral(".mp3"), QStringLiteral(".m4a"),
                                     QStringLiteral(".mp4"),  QStringLiteral(".aac"), QStringLiteral(".ogg"),
                                     QStringLiteral(".oga"),  QStringLiteral(".opus"), QStringLiteral(".wav"),
                                     QStringLiteral(".aiff"), QStringLiteral(".aif"), QStringLiteral(".ape"),
                                     QStringLiteral(".wma")};
constexpr qsizetype mostFiles = 500;

} // namespace

QStringList audioFilesFromArgs(const QStringList& arguments) {
    QStringList files;
    QSet<QString> seen;
    for (const QString& argument : arguments) {
        if (files.size() >= mostFiles) break;
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) continue;
        QString path = argument;
        if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) path = QUrl(argument).toLocalFile();
        if (path.isEmpty()) continue;
        const QString lower = path.toLower();
        if (!std::any_of(audioExtensions.begin(), audioExtensions.end(), [&](const QString& e) { return lower.endsWith(e); }))
            continue;
        const QFileInfo file(path);
        if (!file.isFile()) continue;
        // Compared as they are: on this platform two names that differ only in case are two files.
        const QString whole = QDir::cleanPath(file.absoluteFilePath());
        if (seen.contains(whole)) continue;
        seen.insert(whole);
        files.append(whole);
    }
    return files;
}

} // namespace app
