#pragma once

#include "app/backends/local/sidecar_files.h"
#include "app/core/lyrics/lyrics_key.h"
#include "app/core/lyrics/user_lyrics_store.h"
#include "ks_core/models/lyrics.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

// Where lyrics the user added went.
enum class AddedTo {
    folder,         // a sidecar file beside the audio file
    device,         // the track has no audio file of the local folders: the user's lyrics file
    unwritable,     // the sidecar could not be planned or written: the user's lyrics file
    outranked,      // plain lyrics, while the file's own tags hold synced ones: the user's lyrics file
    tagsUnreadable, // the file's tags could not be read for that check: the user's lyrics file
};

struct AddedLyrics {
    AddedTo addedTo = AddedTo::device;
    std::optional<QString> sidecarName; // only for folder
    QStringList sharedPaths;            // the other audio files that read the same sidecar
};

struct RemovedLyrics {
    bool removed = false;                // an entry of the lyrics file or a sidecar went
    std::optional<QString> keptSidecar;  // a sidecar that stays because other audio files read it
    QStringList keptFor;                 // the file names of those audio files
    std::optional<QString> leftInPlace;  // a sidecar left because its folder could not be listed
    QStringList sharedPaths;             // the full paths of the audio files that read it
};

// Asks the user whether an existing sidecar may be replaced, given its file name and the file
// names of the other audio files that read it; true goes on.
using ConfirmReplace = std::function<QCoro::Task<bool>(QString sidecarName, QStringList otherAudioNames)>;

// Decides where lyrics the user adds go: for a track of the local folders, whenever possible a
// sidecar ".lrc" file beside the audio file; otherwise the user's lyrics file. Takes them off
// again, deleting a sidecar only while it is exactly what the program wrote and no other audio
// file reads it. Used on the UI thread only.
class UserLyrics {
public:
    UserLyrics(UserLyricsStore& store, SidecarFiles& files);

    // The audio file of a track of the local folders (its media key), else none.
    static std::optional<QString> audioOf(const ks::Track& track);
    // The name a sidecar of the track would have, for the views to say where lyrics go.
    static std::optional<QString> sidecarNameOf(const ks::Track& track);

    QCoro::Task<std::optional<ks::Lyrics>> lyrics(LyricsKey key);
    // None when the user declined to replace an existing sidecar.
    QCoro::Task<std::optional<AddedLyrics>> add(LyricsKey key, ks::Track track, QString text, UserLyricsFrom from,
                                                ConfirmReplace replace);
    QCoro::Task<bool> canRemove(LyricsKey key, ks::Track track);
    QCoro::Task<RemovedLyrics> remove(LyricsKey key, ks::Track track);

    UserLyricsStore& store() { return store_; }

private:
    enum class Tags { fine, outranked, unreadable };
    struct Plan {
        std::optional<QString> path; // none when planning failed
        QStringList shared;
        QStringList storeUsers;
    };

    QCoro::Task<Tags> tags(QString audioPath, QString text);
    QCoro::Task<std::optional<Plan>> plan(QString audioPath, ConfirmReplace replace);
    QCoro::Task<bool> writeBeside(LyricsKey key, QString audioPath, Plan plan, QString text);
    QCoro::Task<std::optional<SidecarRecord>> written(ks::Track track);
    QCoro::Task<std::optional<QStringList>> siblingsOf(QString audioPath);

    UserLyricsStore& store_;
    SidecarFiles& files_;
};

} // namespace app
