#pragma once

#include "app/ui/info/info_location.h"
#include "app/ui/info/info_lyrics_model.h"
#include "app/ui/info/inspector_editing.h"
#include "app/ui/info/metadata_edit_session.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace platform {
class FileReveal;
}

namespace app {

// What the metadata editor dialog shows over its session: the frame title, the header (which
// follows what is typed), the details grid as column groups of titled sections whose rows are
// the fields the source takes, the rating and the compilation flag, the wide field under them,
// and the footer. Field texts are read through `textOf` and follow `revision`, so that a typed
// title carries its sort title along without rebuilding the rows. `finished` asks the dialog to
// close; the saved fields stay readable after.
class MetadataEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The metadata editor makes its model.")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString kindLabel READ kindLabel CONSTANT)
    Q_PROPERTY(QString frameTitle READ frameTitle CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
    Q_PROPERTY(QString headerMeta READ headerMeta NOTIFY changed)
    Q_PROPERTY(QVariantList headerChips READ headerChips NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    Q_PROPERTY(bool stacked READ stacked CONSTANT)
    Q_PROPERTY(QVariantMap wide READ wide CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(double rating READ rating NOTIFY changed)
    Q_PROPERTY(bool ratingChanged READ ratingChanged NOTIFY changed)
    Q_PROPERTY(QString ratingRevertTip READ ratingRevertTip NOTIFY changed)
    Q_PROPERTY(bool compilationChanged READ compilationChanged NOTIFY changed)
    Q_PROPERTY(QString compilationRevertTip READ compilationRevertTip NOTIFY changed)
    Q_PROPERTY(bool hasCompilation READ hasCompilation CONSTANT)
    Q_PROPERTY(bool compilation READ compilation NOTIFY changed)
    Q_PROPERTY(QString albumNote READ albumNote NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QStringList pages READ pages CONSTANT)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY changed)
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(QString artAddress READ artAddress NOTIFY changed)
    Q_PROPERTY(QString artTitle READ artTitle CONSTANT)
    Q_PROPERTY(QString artDetail READ artDetail NOTIFY changed)
    Q_PROPERTY(QString artNote READ artNote NOTIFY changed)
    Q_PROPERTY(bool artPending READ artPending NOTIFY changed)
    Q_PROPERTY(bool artBusy READ artBusy NOTIFY changed)
    Q_PROPERTY(bool canSetArt READ canSetArt NOTIFY changed)
    Q_PROPERTY(bool canRemoveArt READ canRemoveArt NOTIFY changed)
    Q_PROPERTY(bool findsOnline READ findsOnline CONSTANT)
    Q_PROPERTY(bool editsBackground READ editsBackground CONSTANT)
    Q_PROPERTY(QString backgroundAddress READ backgroundAddress NOTIFY changed)
    Q_PROPERTY(bool backgroundBusy READ backgroundBusy NOTIFY changed)
    Q_PROPERTY(bool canRemoveBackground READ canRemoveBackground NOTIFY changed)
    Q_PROPERTY(QString pictureNotes READ pictureNotes NOTIFY changed)
    Q_PROPERTY(QVariantList fileSections READ fileSections CONSTANT)
    Q_PROPERTY(QVariantList locationRows READ locationRows CONSTANT)
    Q_PROPERTY(QString copyTip READ copyTip CONSTANT)
    Q_PROPERTY(QVariantList albumFiles READ albumFiles CONSTANT)
    Q_PROPERTY(InfoLyricsModel* lyrics READ lyrics CONSTANT)
    Q_PROPERTY(InspectorEditing* editing READ editing CONSTANT)
    // The suggestions of the tag rows; empty until read.
    Q_PROPERTY(QStringList knownGenres READ knownGenres NOTIFY knownChanged)
    Q_PROPERTY(QStringList knownArtists READ knownArtists NOTIFY knownChanged)
    Q_PROPERTY(QStringList knownMoods READ knownMoods NOTIFY knownChanged)

public:
    // `lyrics`: the lyrics page's services; without a lyrics service a track has no lyrics page.
    explicit MetadataEditorModel(std::unique_ptr<MetadataEditSession> session, QString heading,
                                 InfoLyricsModel::Services lyrics = {}, QObject* parent = nullptr);
    ~MetadataEditorModel() override;

    MetadataEditSession& session() { return *session_; }

    QString heading() const { return heading_; }
    // "Track", "Album", "Audiobook" or "Artist".
    QString kindLabel() const;
    // "Track info", "Album info" or "Artist info".
    QString frameTitle() const;
    // The title as typed, else the stored name ("Untitled", "Unknown artist" for none).
    QString headerTitle() const;
    // The artist line as typed, its names joined "A, B & C"; "Various artists" for a compilation.
    QString headerSubtitle() const;
    // A track's album and year, an album's year and original year.
    QString headerMeta() const;
    // {text, mono}: a track's format, duration and source; an album's release type and label.
    QVariantList headerChips() const;
    // Column groups of sections {title, rows: [{kind: "field" | "rating" | "compilation", key,
    // label, hint}]}; sections without a row shown and groups without a section are left out.
    QVariantList groups() const;
    // An artist's rows are stacked across the whole width, without columns.
    bool stacked() const { return session_->kind() == ks::ItemKind::artist; }
    // The row of the wide field across the grid's width (comment, or summary); empty when none.
    QVariantMap wide() const;
    // The editable fields in the order the keyboard moves through them.
    QStringList order() const;
    // Which field is edited in place; Tab moves along `order` while the details are shown.
    InspectorEditing* editing() const { return editing_; }
    // "A, B & C" of the names of a text split at ";".
    static QString credit(const QString& text);
    int revision() const { return revision_; }
    double rating() const { return session_->rating(); }
    bool ratingChanged() const { return session_->ratingChanged(); }
    bool hasCompilation() const { return session_->hasCompilation(); }
    bool compilation() const { return session_->compilation(); }
    bool compilationChanged() const { return session_->compilationChanged(); }
    // "Back to <stars>" ("no rating"), "Back to a compilation" / "not a compilation".
    QString ratingRevertTip() const;
    QString compilationRevertTip() const;
    Q_INVOKABLE void revertRating() { session_->revertRating(); }
    Q_INVOKABLE void revertCompilation() { session_->revertCompilation(); }
    QString albumNote() const { return session_->albumNote().value_or(QString()); }
    QString error() const { return session_->error().value_or(QString()); }
    bool saving() const { return session_->saving(); }
    // Every changed field, the rating, the flag and each picture count once.
    int changeCount() const;
    bool canSave() const { return !saving() && changeCount() > 0; }
    // "Save", or "Saving…".
    QString saveLabel() const;
    // "Close" with nothing changed, "Cancel" otherwise.
    QString closeLabel() const { return changeCount() == 0 ? QStringLiteral("Close") : QStringLiteral("Cancel"); }
    // "1 change", "3 changes", or "" with none.
    QString countText() const;

    // The tabs: "Details", "Artwork", then for a track "Lyrics" (with a lyrics service) and
    // "File", for an album "Files" when it has files or tracks; an artist has its details only.
    QStringList pages() const;
    int pageIndex() const { return pageIndex_; }
    // "details", "artwork", "lyrics", "file" or "files".
    QString page() const;
    Q_INVOKABLE void goTo(int index);

    QString artAddress() const { return session_->currentArt(); }
    // "Album cover" for a track (its album's), "Front cover" for an album, "Photo" for an artist.
    QString artTitle() const;
    // The new picture's size and format, while one is pending.
    QString artDetail() const;
    // What a pending change does, or for a track whose cover can change, whose cover it is.
    QString artNote() const;
    bool artPending() const { return session_->artChanged(); }
    bool artBusy() const { return session_->art().busy; }
    bool canSetArt() const { return session_->canSetArt() && !saving(); }
    bool canRemoveArt() const { return session_->canRemoveArt() && !artAddress().isEmpty() && !saving(); }
    Q_INVOKABLE void useArtFile(const QUrl& file);
    // Whether pictures may be looked for online (the artwork picker is there).
    bool findsOnline() const { return session_->findsOnline(); }
    Q_INVOKABLE void findArt();
    Q_INVOKABLE void findBackground();
    Q_INVOKABLE void removeArt();
    Q_INVOKABLE void revertArt();

    bool editsBackground() const { return session_->editsBackground(); }
    // The pending or saved background, else the artist's own; empty while none.
    QString backgroundAddress() const;
    bool backgroundBusy() const { return session_->background().busy; }
    bool canRemoveBackground() const;
    // The artist's second header line: what happens to the photo and the background on saving.
    QString pictureNotes() const;
    Q_INVOKABLE void useBackgroundFile(const QUrl& file);
    Q_INVOKABLE void removeBackground();

    // A track's "Audio" and "File" sections: {title, rows: [{label, value, mono}]}.
    QVariantList fileSections() const;
    // Where the files lie: {label, lines, strong, copy, reveal} rows.
    QVariantList locationRows() const;
    QString copyTip() const { return location_.copyTip; }
    // An album's files: {name, number}.
    QVariantList albumFiles() const;
    // The track's lyrics page; none without one.
    InfoLyricsModel* lyrics() const { return lyrics_; }
    Q_INVOKABLE void copyLocation() const;
    Q_INVOKABLE void revealLocation() const;
    // The file manager that shows a location; the desktop's when none is given.
    void setReveal(platform::FileReveal* reveal) { reveal_ = reveal; }

    Q_INVOKABLE QString textOf(const QString& key, int revision = 0) const;
    Q_INVOKABLE bool changedOf(const QString& key, int revision = 0) const;
    // "Kept by Kestrand" under a kept field while it is not changed, else "".
    Q_INVOKABLE QString noteOf(const QString& key, int revision = 0) const;
    // "Back to <the text the field started from>", "(empty)" for none.
    Q_INVOKABLE QString revertTipOf(const QString& key, int revision = 0) const;
    Q_INVOKABLE void revertField(const QString& key);
    // The choices of a field of fixed options (the release type); empty for other fields.
    static QStringList optionsOf(ks::MetadataField field);
    // The option menu of such a field: "None", a divider, then each choice, the one set checked.
    Q_INVOKABLE QJSValue optionMenu(const QString& key);
    Q_INVOKABLE void setText(const QString& key, const QString& text);
    Q_INVOKABLE void setRating(double rating);
    Q_INVOKABLE void setCompilation(bool on);
    Q_INVOKABLE void revertAll();
    // Saves what changed; `finished` follows when the editor should close.
    Q_INVOKABLE void save();

    QStringList knownGenres() const { return knownGenres_; }
    QStringList knownArtists() const { return knownArtists_; }
    QStringList knownMoods() const { return knownMoods_; }
    void setKnownGenres(QStringList genres);
    void setKnownArtists(QStringList artists);
    // The moods offered: the item's own, then those of the tracks already read and the kept ones,
    // each name once, sorted.
    void setKnownMoods(const QStringList& loaded, const QStringList& kept);

Q_SIGNALS:
    void changed();
    void finished();
    void knownChanged();

private:
    QCoro::Task<void> saving(std::shared_ptr<bool> alive);
    // The trimmed text typed in the field, else the fallback.
    QString now(ks::MetadataField field, const QString& fallback) const;
    QVariantMap rowOf(ks::MetadataField field) const;
    // The name of the item's server, for where pasted lyrics are kept; none for the local folders.
    std::optional<QString> sourceNameOf(const QString& id) const;

    std::unique_ptr<MetadataEditSession> session_;
    QString heading_;
    QStringList knownGenres_;
    QStringList knownArtists_;
    QStringList knownMoods_;
    QStringList pageKeys_;
    int pageIndex_ = 0;
    QStringList files_;
    InfoLocation location_;
    platform::FileReveal* reveal_ = nullptr;
    InfoLyricsModel* lyrics_ = nullptr;
    InspectorEditing* editing_ = nullptr;
    int revision_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
