#pragma once

#include "app/core/lyrics/support_folder.h"
#include "ks_core/models/lyrics.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace ks {
class MusicBackend;
}

namespace app {

class SendsSrt;

// Keeps a copy of synced lyrics from the online service as an SRT subtitle file: on the server of
// the track when it takes such files, else beside the audio file of a local or opened track, else
// in "lyrics/srt/" under the application-support folder. An existing file is never replaced.
// A save never fails; it gives where the file went, or none. Used on the UI thread only; it must
// outlive its saves.
class SrtLyricsFiles {
public:
    explicit SrtLyricsFiles(SupportFolder supportFolder);

    // The path of the written or existing file, or the server's name of it, or none. `owner` is
    // the source that owns the track, or none.
    QCoro::Task<std::optional<QString>> save(ks::Track track, ks::Lyrics lyrics, ks::MusicBackend* owner);

    // The SRT text of synced lyrics, or none when they give no cue.
    static std::optional<QString> toSrt(const ks::Lyrics& lyrics, std::optional<ks::Duration> trackDuration);
    // The file name used in "lyrics/srt/".
    static QString nameOf(const ks::Track& track);
    // The audio file of a local or opened track on this computer, or none. A server's track never
    // has one here, whatever path the server reports.
    static QCoro::Task<std::optional<QString>> audioOf(ks::Track track);

private:
    QCoro::Task<std::optional<QString>> send(SendsSrt& server, ks::Track track, QString text);
    QCoro::Task<bool> write(QString path, QString text);

    SupportFolder supportFolder_;
    QSet<QString> writing_; // paths being written, and "source:" marks of tracks being sent
    QHash<QString, QString> sent_; // tagged track id -> the server's name of its file
};

} // namespace app
