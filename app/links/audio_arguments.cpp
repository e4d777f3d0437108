/*
 * Reduces a list of arguments to audio files that exist. audioFilesFromArgs takes the operands,
 * turns "file:" addresses into paths with pathOfUri, and tests the extension before it asks the
 * disk. The list of extensions comes from ks_core, and fileManagerExtensions is derived from it.
 */
#include "app/links/audio_arguments.h"
#include "ks_core/base/command_line_operands.h"
#include "ks_core/scanner/audio_extensions.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace app {
namespace {

constexpr qsizetype mostOpenedFiles = 500;

bool hasOpenableAudioExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName().toLower();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at 0 is refused, so a file named just ".flac" does not count; "a.b.flac" is judged by
    // ".flac".
    return dot > 0 && audioExtensions().contains(name.mid(dot));
}

} // namespace

const QStringList& audioExtensions() { return ks::openableAudioExtensions(); }

const QStringList& fileManagerExtensions() {
    static const QStringList extensions = [] {
        QStringList bare;
        for (const QString& extension : audioExtensions()) bare.append(extension.mid(1));
        return bare;
    }();
    return extensions;
}

std::optional<QString> pathOfUri(const QString& text) {
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || !address.isLocalFile()) return std::nullopt;
    const QString path = address.toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QStringList audioFilesFromArgs(const QStringList& arguments) {
    QStringList files;
    QSet<QString> seen;
    for (const QString& argument : ks::CommandLineOperands(QDir::currentPath()).of(arguments)) {
        // The limit counts the files taken, not the arguments read, so skipped arguments use none
        // of it.
        if (files.size() >= mostOpenedFiles) break;
        if (argument.isEmpty()) continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const std::optional<QString> local = pathOfUri(argument);
            if (!local) continue;
            path = *local;
        }
        if (!hasOpenableAudioExtension(path)) continue;
        const QFileInfo file(path);
        if (!file.isFile()) continue;
        // Keyed as written: on this platform two names that differ only in case are two files.
        const QString whole = QDir::cleanPath(file.absoluteFilePath());
        if (seen.contains(whole)) continue;
        seen.insert(whole);
        files.append(whole);
    }
    return files;
}

} // namespace app
