#pragma once

#include "ks_core/models/artist_ref.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace app {

class FoundInModel;

// What the playlist picker answered: nothing (dismissed), "New playlist…", or a playlist.
struct PlaylistPick {
    enum class Kind { none, newPlaylist, playlist };
    Kind kind = Kind::none;
    ks::Playlist playlist;

    static PlaylistPick none() { return {}; }
    static PlaylistPick newPlaylist() { return {Kind::newPlaylist, {}}; }
    static PlaylistPick of(const ks::Playlist& playlist) { return {Kind::playlist, playlist}; }
};

// One offered playlist of the picker, as the dialog shows it.
struct PickerRow {
    ks::Playlist playlist;
    QString picture; // the cover's address at 64 px, or "" for the list-with-note icon
    QString countText; // "<n> tracks"
};

// A source a new playlist can be saved in, with the text of its chip.
struct PlaylistHome {
    QString tag;
    QString label;
};

// The text of a two-button confirmation.
struct Confirmation {
    QString title;
    QString text;
    QString cancel;
    QString confirm;
    QString confirmId; // the primary button's object name
    QString cancelId = QStringLiteral("confirmCancel");
};

// The dialogs the play actions open. The screens give one that shows them in their window; every
// answer is "nothing" when the user dismissed the dialog.
class LibraryDialogs {
public:
    virtual ~LibraryDialogs() = default;

    virtual QCoro::Task<PlaylistPick> pickPlaylist(QString label, QList<PickerRow> rows) = 0;
    // The text as typed, untrimmed.
    virtual QCoro::Task<std::optional<QString>> askName(QString title, QString initial, QString label) = 0;
    // The entered name (untrimmed) and the tag of the chosen home (empty when there is none).
    virtual QCoro::Task<std::optional<std::pair<QString, QString>>> askNewPlaylist(QList<PlaylistHome> homes) = 0;
    virtual QCoro::Task<bool> confirm(Confirmation confirmation) = 0;
    // "Found in" over the model (the dialog takes it over).
    virtual void showFoundIn(FoundInModel* model) = 0;
    // The track's credits; a credited name calls `open` after the dialog closed, unless the
    // names are plain (a track of the opened files).
    virtual void showCredits(ks::Track track, std::function<void(const ks::ArtistRef&)> open) = 0;
};

} // namespace app
