/*
 * Holds the list of openable extensions in a function-local static, built on the first call and
 * returned by reference, so all callers share one list.
 */
#include "ks_core/scanner/audio_extensions.h"

namespace ks {

const QStringList& openableAudioExtensions() {
    static const QStringList extensions{
        QStringLiteral(".flac"), QStringLiteral(".mp3"),  QStringLiteral(".m4a"), QStringLiteral(".mp4"),
        QStringLiteral(".aac"),  QStringLiteral(".ogg"),  QStringLiteral(".oga"), QStringLiteral(".opus"),
        QStringLiteral(".wav"),  QStringLiteral(".aiff"), QStringLiteral(".aif"), QStringLiteral(".ape"),
        QStringLiteral(".wma")};
    return extensions;
}

} // namespace ks
