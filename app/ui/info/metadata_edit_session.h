#pragma once

#include "app/ui/fx/models/edit_target.h"
#include "app/ui/info/pending_picture.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/metadata_field.h"

#include <QByteArray>
#include "app/ui/info/artwork_picker_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class ArtistBackgrounds;
class CombinedBackend;
class RatingsStore;

// What the metadata editor holds while it is open on one track, album or artist: the texts of
// its fields against the values they started from, the rating, the compilation flag, a pending
// picture and artist background, and the save that writes them (picture, background, rating,
// fields, in that order) and then takes the saved values as the new starting point. The dialog
// binds to it; the session outlives nothing, and a save it started completes after it is gone.
class MetadataEditSession {
public:
    struct Services {
        CombinedBackend* library = nullptr; // must outlive every save
        RatingsStore* ratings = nullptr;
        ArtistBackgrounds* backgrounds = nullptr; // none: an artist's background is not edited
        // Tells every view that these items changed (the app's tracksEdited).
        std::function<void(const QSet<QString>&)> announce;
        // Asks a question with "Cancel" and a primary button: true when the primary was pressed.
        std::function<QCoro::Task<bool>(QString title, QString text, QString primary)> ask;
        QSet<QString> bookLibraries;
        // The artwork picker: the picture chosen online, or none; none: nothing is found online.
        std::function<QCoro::Task<std::optional<PickedArtwork>>(ArtworkPickRequest)> pickArtwork;
    };

    // `tracks`: an album's tracks, when an album is edited.
    MetadataEditSession(Services services, EditTarget target, QList<EditTarget> tracks = {});
    ~MetadataEditSession();
    MetadataEditSession(const MetadataEditSession&) = delete;
    MetadataEditSession& operator=(const MetadataEditSession&) = delete;

    ks::ItemKind kind() const { return target_.kind; }
    const EditTarget& target() const { return target_; }
    CombinedBackend* library() const { return services_.library; }
    const QList<EditTarget>& tracks() const { return tracks_; }
    bool book() const { return book_; }
    const QList<ks::MetadataField>& editable() const { return editable_; }
    bool hasCompilation() const { return hasCompilation_; }
    QString label(ks::MetadataField field) const;

    QString text(ks::MetadataField field) const { return texts_.value(field); }
    // A title typed carries along a sort title that was empty or equal to the title before.
    void setText(ks::MetadataField field, const QString& text);
    // The text the field started from.
    QString startText(ks::MetadataField field) const;
    bool changed(ks::MetadataField field) const;
    int changeCount() const;

    double rating() const { return rating_.value_or(ratingInitial_); }
    void setRating(double rating);
    bool ratingChanged() const { return rating_ && *rating_ != ratingInitial_; }
    double ratingInitial() const { return ratingInitial_; }
    void revertRating();
    bool compilation() const { return compilation_.value_or(compilationInitial_); }
    void setCompilation(bool on);
    bool compilationChanged() const { return compilation_ && *compilation_ != compilationInitial_; }
    bool compilationInitial() const { return compilationInitial_; }
    void revertCompilation();

    // A picture for the cover (a track's album) or the artist's photo, already normalised.
    void setNewArt(QByteArray bytes, std::optional<QString> credit = std::nullopt);
    void removeArt();
    void revertArt();
    bool artChanged() const { return art_.pending(); }
    const std::optional<QByteArray>& newArt() const { return art_.bytes; }
    const PendingPicture& art() const { return art_; }
    // The cover is a track's album's, or the item's own; the source decides what may change.
    bool canSetArt() const { return canSetArt_; }
    bool canRemoveArt() const { return canRemoveArt_; }
    // A chosen or dropped file taken as the new picture, read and normalised on a worker; a
    // file that is no JPG, PNG or WebP, or no picture, leaves the pending change as it was and
    // says why in the error line.
    QCoro::Task<void> useArtFile(QString path);
    // Whether the picker may be opened for the picture (and for an artist's background).
    bool findsOnline() const { return bool(services_.pickArtwork); }
    // Opens the picker for the cover or photo, with what is typed; the picked picture becomes
    // the pending one with its credit.
    QCoro::Task<void> findArt();
    QCoro::Task<void> findBackground();
    // What the picker is given for the cover or photo.
    ArtworkPickRequest artRequest() const;
    // Asks, then marks the picture to be removed when saving: "Remove the artwork?".
    QCoro::Task<void> confirmRemoveArt();
    // "It comes out of <where> when you save."
    QString artRemovalText() const;
    // The address of the picture shown now: the pending or saved bytes, else the source's
    // picture at 400 pixels; empty when there is none or its removal is pending.
    QString currentArt() const;
    // The display name of the item's source; empty for an item no source owns.
    QString ownerName() const;

    // The background of the artist; only when an artist is edited and backgrounds are kept.
    bool editsBackground() const { return background_.has_value(); }
    void setNewBackground(QByteArray bytes, std::optional<QString> credit = std::nullopt);
    void removeBackground();
    void revertBackground();
    bool backgroundChanged() const { return backgroundPicture_.pending(); }
    const PendingPicture& background() const { return backgroundPicture_; }
    QCoro::Task<void> useBackgroundFile(QString path);
    // A pending new background is only dropped; the artist's own is removed after asking.
    QCoro::Task<void> confirmRemoveBackground();
    // Looks up the artist's current background once: its address and whether it can go.
    QCoro::Task<void> readBackground();
    const std::optional<QUrl>& backgroundAddress() const { return backgroundAddress_; }
    bool backgroundRead() const { return backgroundRead_; }
    bool backgroundRemovable() const { return backgroundRemovable_; }

    // Under a changed album of a Plex track: renaming it renames the album for all its tracks.
    std::optional<QString> albumNote() const;

    // The fields whose values Kestrand keeps for the item because its source cannot store them.
    const ks::MetadataFieldSet& keptShown() const { return keptShown_; }
    // "Kept by Kestrand" shows under a kept field while it is not changed.
    bool showsKeptNote(ks::MetadataField field) const;
    // "Use <source>’s", or "Use the sources’" for an item that no source owns.
    QString useLabel() const;
    // Drops the kept value so that the source's own shows again, and reads the item anew; every
    // other edit stays. True when the editor should close: a track or an album that can no longer
    // be read. An artist that cannot be read keeps the editor open and shows why.
    QCoro::Task<bool> useSource(ks::MetadataField field);

    bool saving() const { return saving_; }
    const std::optional<QString>& error() const { return error_; }
    void setError(std::optional<QString> error);
    // Every field saved while the editor was open; none when nothing was.
    const std::optional<ks::MetadataValues>& savedChanges() const { return savedChanges_; }

    // Saves what changed; true when the editor should close now (the item's identity changed).
    // A bad number, a declined join or nothing to save saves nothing. A failure keeps every
    // change pending and shows "Save failed: <error>".
    QCoro::Task<bool> save();
    // Drops every pending change and the error.
    void revertAll();

    // Runs after every change of what the editor shows.
    std::function<void()> onChanged;

private:
    struct Pending {
        ks::MetadataValues changes;
        bool art = false;
        bool background = false;
        bool rating = false;
        bool compilation = false;
    };

    QCoro::Task<bool> mayJoin(ks::MetadataValues changes);
    bool writesName() const;
    QCoro::Task<void> write(const Pending& pending); // `pending` lives in the awaiting save
    QSet<QString> savedOnSource(const Pending& pending) const;
    void rebase(const Pending& pending);
    void readKept();
    QCoro::Task<std::optional<EditTarget>> readAgain(EditTarget target);
    // Reads and normalises a picture file into the art or the background.
    QCoro::Task<void> usePictureFile(QString path, bool forBackground);
    // Normalises what `load` gives and makes it the pending picture, or says why not.
    QCoro::Task<void> usePicture(std::function<QCoro::Task<QByteArray>()> load, std::optional<QString> credit,
                                 bool forBackground);
    void notify();

    Services services_;
    EditTarget target_;
    QList<EditTarget> tracks_;
    bool book_ = false;
    ks::MetadataFieldSet offered_;
    ks::MetadataFieldSet keptShown_;
    QList<ks::MetadataField> editable_;
    bool hasCompilation_ = false;
    QHash<ks::MetadataField, QString> texts_;
    double ratingInitial_ = 0;
    std::optional<double> rating_;
    bool compilationInitial_ = false;
    std::optional<bool> compilation_;
    std::optional<std::pair<QString, ks::Library>> artItem_; // the cover's album, or the item itself
    std::optional<ks::Artist> background_;
    bool canSetArt_ = false;
    bool canRemoveArt_ = false;
    PendingPicture art_;
    PendingPicture backgroundPicture_;
    std::optional<QUrl> backgroundAddress_;
    bool backgroundRead_ = false;
    bool backgroundRemovable_ = false;
    bool saving_ = false;
    std::optional<QString> error_;
    std::optional<ks::MetadataValues> savedChanges_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
