#pragma once

#include "app/ui/fx/models/library_services.h"
#include "app/ui/info/artwork_picker_model.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace app {

class AppSettings;
class ArtistBackgrounds;
class ArtistSplits;
class TurnedOff;
class CombinedBackend;
class LyricsService;
class RatingsStore;
class ToastHost;

// The editors the item menus and pages open, each a dialog in the window of the view that asked:
// the metadata editor for one track, one album or one artist, fixing an album's match, merging
// same-titled albums, separating an artist entry, and deleting files with an undo. Two or more
// tracks at once open the tag sheet.
class MetadataEditors : public ItemEditors {
public:
    struct Services {
        std::function<CombinedBackend*()> library; // none while no source is open
        RatingsStore* ratings = nullptr;
        ArtistBackgrounds* backgrounds = nullptr;
        // Tells every view that these items changed, or that anything may have (a merge, a match).
        std::function<void(const QSet<QString>&)> announce;
        std::function<void()> reloadAll;
        std::function<QSet<QString>()> bookLibraries;
        // Opens a dialog (a "qrc:" QML file whose root offers `open(anchor)`) with those
        // properties in the asking view's window; answers the value it closed with.
        std::function<QCoro::Task<QVariant>(QString file, QVariantMap properties)> show;
        // A question with "Cancel" and a primary button: true when the primary was pressed.
        std::function<QCoro::Task<bool>(QString title, QString text, QString primary)> ask;
        std::function<void(const QString&)> tell;
        // Shows the smart-playlist editor over a playlist and its rules: the playlist it saved.
        std::function<QCoro::Task<std::optional<ks::Playlist>>(ks::Playlist, SmartRules)> smartEditor;
        // The asking window's toast host, for the outcome of a deletion and its undo; none: no undo.
        std::function<ToastHost*()> toasts;
        // The separations kept on this device (none: no separation entries), the turned-off
        // items, and the app state's count of library changes.
        ArtistSplits* splits = nullptr;
        TurnedOff* turnedOff = nullptr;
        std::function<qint64()> libraryVersion;
        // The tag sheet's question before unsaved work goes: "Keep editing" or the primary.
        std::function<QCoro::Task<bool>(QString title, QString text, QString primary, QString cancel)> askWith;
        // The tag sheet's saved column choice ("tagSheet.columns"); none removes it.
        std::function<std::optional<QStringList>()> sheetColumns;
        std::function<void(std::optional<QStringList>)> saveSheetColumns;
        // Where the sheet's own window is wanted ("tagSheet.window") and left ("tagSheet.bounds").
        AppSettings* settings = nullptr;
        // The artwork picker (ArtworkPickerModel::show) shown through the given dialog opener (the
        // tag sheet's own window opens it inside itself); none: no picture is looked for online.
        std::function<QCoro::Task<std::optional<PickedArtwork>>(
            ArtworkPickRequest, std::function<QCoro::Task<QVariant>(QString, QVariantMap)>)>
            pickArtwork;
        // The shell's lyrics service (made on first use); none: a track's editor has no lyrics page.
        std::function<LyricsService*()> lyrics;
    };

    explicit MetadataEditors(Services services);
    ~MetadataEditors() override;

    static QString dialogFile();
    static QString sheetFile();

    void editMetadata(const QString& heading, ks::ItemKind kind, const QList<EditTarget>& targets) override;
    QCoro::Task<std::optional<ks::MetadataValues>> showEditMetadata(QString heading, ks::ItemKind kind,
                                                                    QList<EditTarget> targets,
                                                                    QList<EditTarget> tracks) override;
    void mergeAlbums(const ks::Album& album, const QList<ks::Album>& others, std::function<void(const QString&)> onMerged,
                     std::function<void(bool)> onMerging) override;
    void editAlbum(const ks::Album& album) override;
    void editAlbumTracks(const ks::Album& album) override;
    void fixMatch(const ks::Album& album) override;
    QList<FxMenuEntry> separateArtistEntries(const ks::Artist& artist, const SeparationSteps& steps = {}) override;
    QCoro::Task<std::optional<ks::Playlist>> editSmartRules(ks::Playlist playlist, SmartRules rules) override;
    void deleteFiles(const QList<ks::Track>& tracks, std::function<void()> onEdited) override;
    QCoro::Task<void> editArtistGenres(QList<ks::Album> albums, QString artist, QStringList known) override;

private:
    QCoro::Task<void> openAlbum(ks::Album album, bool tracksOnly);
    QCoro::Task<std::optional<ks::MetadataValues>> showTagSheet(QString heading, QList<EditTarget> targets);

    Services services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
